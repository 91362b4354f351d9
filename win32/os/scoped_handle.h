// One move-only owner for every kind of Win32 handle: a traits struct names
// the handle type, its "no handle" value and how it is closed.
#pragma once

#include <windows.h>

#include <utility>

namespace pellmark::win32 {

template <typename Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    Handle Get() const { return handle_; }
    bool Valid() const { return handle_ != Traits::Invalid(); }
    explicit operator bool() const { return Valid(); }

    // Where a Win32 call that hands out a handle stores it; the one held
    // before is closed first.
    Handle* Out() {
        Reset();
        return &handle_;
    }

    // Gives the handle up without closing it.
    Handle Release() { return std::exchange(handle_, Traits::Invalid()); }

    // Closes the held handle and holds the given one. GetLastError() stays
    // what it was: a caller that reports the failure of an earlier call must
    // not see the close's own result.
    void Reset(Handle handle = Traits::Invalid()) {
        if (Valid()) {
            const DWORD error = GetLastError();
            Traits::Close(handle_);
            SetLastError(error);
        }
        handle_ = handle;
    }

    // Closes now; false when closing fails (GetLastError() says why), as it
    // can for a file whose last data the system could not write.
    bool Close() { return !Valid() || Traits::Close(Release()); }

private:
    Handle handle_ = Traits::Invalid();
};

// Processes, threads, tokens, events: no handle is nullptr.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle handle) { return CloseHandle(handle) != FALSE; }
};

// CreateFile's result: no handle is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(Handle handle) { return CloseHandle(handle) != FALSE; }
};

// FindFirstFile's result, closed with FindClose.
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool Close(Handle handle) { return FindClose(handle) != FALSE; }
};

struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle key) { return RegCloseKey(key) == ERROR_SUCCESS; }
};

// Pens, brushes, fonts, bitmaps, regions, each kept as its own type.
template <typename Object = HGDIOBJ>
struct GdiObjectTraits {
    using Handle = Object;
    static Handle Invalid() { return nullptr; }
    static bool Close(Handle object) { return DeleteObject(object) != FALSE; }
};

using UniqueHandle = ScopedHandle<KernelHandleTraits>;
using UniqueFile = ScopedHandle<FileHandleTraits>;
using UniqueFind = ScopedHandle<FindHandleTraits>;
using RegistryKey = ScopedHandle<RegistryKeyTraits>;
template <typename Object>
using GdiObject = ScopedHandle<GdiObjectTraits<Object>>;

}  // namespace pellmark::win32
