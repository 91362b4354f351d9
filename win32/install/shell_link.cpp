/*
 * Writes and reads .lnk files through the COM shell link object. Both public functions build a
 * LinkObject, which starts COM for the thread and fetches two interfaces of one object:
 * IShellLinkA holds the fields, IPersistFile moves them to or from disk. Saving therefore sets the
 * fields first and calls Save last, while reading calls Load before it asks for a field. Failed
 * COM calls become exceptions naming the link file, except that a field which cannot be read back
 * comes out empty.
 */
#include "win32/install/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "engine/core/exception.h"
#include "win32/os/system_error.h"

namespace pellmark::win32 {

namespace {

// COM for the calling thread while the object lives. A thread already in
// another apartment (RPC_E_CHANGED_MODE) can still use the link object, but
// must not uninitialise what it did not initialise.
class ComApartment {
public:
    ComApartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        initialised_ = SUCCEEDED(hr);  // S_OK and S_FALSE both need an uninitialise
        if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) failure_ = hr;
    }
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT Failure() const { return failure_; }

private:
    bool initialised_ = false;
    HRESULT failure_ = S_OK;
};

// One COM interface pointer, released once.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return p_; }
    Interface* Get() const { return p_; }
    // Call this only while p_ is null: the callee overwrites the pointer, and a reference already
    // held would not be released.
    void** Receive() { return reinterpret_cast<void**>(&p_); }

private:
    Interface* p_ = nullptr;
};

void Check(HRESULT hr, const char* message, const std::string& linkFile) {
    if (FAILED(hr)) throw WithContext(Exception(message), linkFile, HresultText(hr));
}

// IPersistFile takes only wide names, so the ANSI path is converted. The length n includes the
// terminating zero: "C:\a.lnk" has 8 characters, n is 9, and the final resize cuts the string back
// to 8. An empty result means that the conversion failed or the path was empty.
std::wstring WidePath(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return L"";
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

// The link object with both interfaces, inside its apartment (declared
// first, so it ends after the interfaces are released).
struct LinkObject {
    ComApartment apartment;
    ComPtr<IShellLinkA> link;
    ComPtr<IPersistFile> file;

    explicit LinkObject(const std::string& linkFile) {
        // A throw in this body still destroys the members built before it, so COM is closed again
        // and an interface already received is released.
        Check(apartment.Failure(), "Cannot start COM for the shortcut", linkFile);
        Check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.Receive()),
              "Cannot create the shell link object", linkFile);
        Check(link->QueryInterface(IID_IPersistFile, file.Receive()), "Cannot create the shell link object",
              linkFile);
    }
};

// A string the link hands out through a fixed buffer.
template <class Getter>
std::string LinkText(Getter get) {
    // The buffer holds 1040 characters, and its size is passed along so that the getter can limit
    // what it writes.
    std::vector<char> buffer(MAX_PATH * 4, '\0');
    if (FAILED(get(buffer.data(), static_cast<int>(buffer.size())))) return "";
    return std::string(buffer.data());
}

}  // namespace

void SaveShellLink(const install::ShortcutLink& shortcut, const std::string& linkFile) {
    LinkObject object(linkFile);
    Check(object.link->SetPath(shortcut.target.c_str()), "Cannot set the shortcut's target", linkFile);
    Check(object.link->SetWorkingDirectory(shortcut.workingFolder.c_str()),
          "Cannot set the shortcut's working folder", linkFile);
    if (!shortcut.iconFile.empty())
        Check(object.link->SetIconLocation(shortcut.iconFile.c_str(), 0), "Cannot set the shortcut's icon", linkFile);
    const std::wstring widePath = WidePath(linkFile);
    if (widePath.empty()) throw WithContext(Exception("Cannot save the shortcut"), linkFile, "");
    Check(object.file->Save(widePath.c_str(), TRUE), "Cannot save the shortcut", linkFile);
}

install::ShortcutLink ReadShellLink(const std::string& linkFile) {
    LinkObject object(linkFile);
    const std::wstring widePath = WidePath(linkFile);
    Check(object.file->Load(widePath.c_str(), STGM_READ), "Cannot read the shortcut", linkFile);
    // A borrowed pointer: object keeps the reference and must outlive the lambdas below.
    IShellLinkA* link = object.link.Get();
    install::ShortcutLink shortcut;
    // SLGP_RAWPATH asks for the path as stored, so environment variables in it are not expanded.
    shortcut.target = LinkText([&](char* text, int size) { return link->GetPath(text, size, nullptr, SLGP_RAWPATH); });
    shortcut.workingFolder = LinkText([&](char* text, int size) { return link->GetWorkingDirectory(text, size); });
    // GetIconLocation needs somewhere to put the index; ShortcutLink is not given it.
    int iconIndex = 0;
    shortcut.iconFile = LinkText([&](char* text, int size) { return link->GetIconLocation(text, size, &iconIndex); });
    return shortcut;
}

}  // namespace pellmark::win32
