// A block of memory inside another process, for window messages whose
// parameters are pointers (they are not carried across processes).
#pragma once

#include <windows.h>

#include <cstddef>

namespace pellmark::e2e {

class RemoteMemory {
public:
    // Allocates size bytes in the process that owns window.
    RemoteMemory(HWND window, size_t size);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    LPARAM Address(size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset); }
    void Write(const void* data, size_t size, size_t offset = 0);
    void Read(void* data, size_t size, size_t offset = 0) const;

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    size_t size_ = 0;
};

}  // namespace pellmark::e2e
