// Read access to the registry as the configuration needs it: one value of
// one key. The Win32 side reads the real registry; tests use a table.
#pragma once

#include <string>

namespace pellmark::setup {

enum class RegistryRoot { LocalMachine, CurrentUser };

struct RegistryValue {
    enum class Kind {
        KeyMissing,    // the key cannot be opened
        ValueMissing,  // the key opens but has no such value
        String,        // a text value (REG_SZ, REG_EXPAND_SZ); `text` holds it
        NotString,     // a value of another type (a number, binary data ...)
    };
    Kind kind = Kind::KeyMissing;
    std::string text;
};

class RegistrySource {
public:
    virtual ~RegistrySource() = default;
    // subkey is a path below the root without a leading "\".
    virtual RegistryValue Read(RegistryRoot root, const std::string& subkey, const std::string& valueName) const = 0;
};

}  // namespace pellmark::setup
