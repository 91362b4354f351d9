/*
 * Owns a block of memory in the process behind a window, together with the process handle needed
 * to reach it. The constructor either acquires both or throws with nothing left open, and the
 * destructor releases both. Callers copy a structure in with Write, pass Address in a window
 * message and fetch the results with Read.
 */
#include "tests/win/driver/remote_memory.h"

#include <string>

#include "tests/win/driver/system_error.h"
#include "tests/win/driver/wait.h"

namespace pellmark::e2e {

RemoteMemory::RemoteMemory(HWND window, size_t size) : size_(size) {
    // Stays 0 when the window no longer exists. OpenProcess then fails and the constructor throws.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process_) throw DriverError("cannot open process " + std::to_string(processId) + ": " + LastErrorText());
    address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!address_) {
        // The error text is taken before CloseHandle, which may overwrite the last error. The
        // handle must be closed here because the destructor does not run for an object whose
        // constructor throws.
        const std::string error = LastErrorText();
        CloseHandle(process_);
        throw DriverError("cannot allocate memory in process " + std::to_string(processId) + ": " + error);
    }
}

RemoteMemory::~RemoteMemory() {
    // MEM_RELEASE frees the whole reservation and requires a size of 0. The handle is closed last
    // because the call needs it.
    VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    CloseHandle(process_);
}

void RemoteMemory::Write(const void* data, size_t size, size_t offset) {
    SIZE_T written = 0;
    // The range is checked against the requested size because the system allocates whole pages: a
    // write slightly past the block could otherwise succeed unnoticed. A partial transfer counts
    // as a failure too.
    if (offset + size > size_ ||
        !WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &written) || written != size)
        throw DriverError("cannot write " + std::to_string(size) + " bytes into the target: " + LastErrorText());
}

void RemoteMemory::Read(void* data, size_t size, size_t offset) const {
    SIZE_T got = 0;
    if (offset + size > size_ ||
        !ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &got) || got != size)
        throw DriverError("cannot read " + std::to_string(size) + " bytes from the target: " + LastErrorText());
}

}  // namespace pellmark::e2e
