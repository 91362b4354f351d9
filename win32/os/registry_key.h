// A move-only owner of an open registry key: RegCloseKey exactly once.
#pragma once

#include <windows.h>

#include <utility>

namespace pellmark::win32 {

// Holds one key handle, with null meaning none, and closes it on destruction, Reset or move
// assignment. A move leaves null in the source, so two objects never close the same key. Get only
// lends the handle; the caller must not close it.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : key_(key) {}
    ~RegistryKey() { Reset(); }
    RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        // Without this test, moving an object onto itself would close its key and leave it empty.
        if (this != &other) {
            Reset();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    void Reset(HKEY key = nullptr) {
        if (key_) RegCloseKey(key_);
        key_ = key;
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace pellmark::win32
