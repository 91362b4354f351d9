// A registry key path below its root, as the runs name it, made into what
// the registry functions open: empty components dropped ("A\\B\" -> "A\B").
// A path that names no key at all ("", "\") stands for the root itself,
// which nothing here ever opens, writes into or deletes.
#pragma once

#include <string>
#include <vector>

namespace pellmark::install {

struct RegistryKeyPath {
    std::string text;               // the keys joined by "\", "" for the root
    std::vector<std::string> keys;  // outermost first
    bool NamesRoot() const { return keys.empty(); }
};

RegistryKeyPath NormalisedKeyPath(const std::string& keyPath);

}  // namespace pellmark::install
