#include "win32/os/private_folder.h"

#include <windows.h>

#include <vector>

#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {

namespace {

using Sid = std::vector<BYTE>;

bool WellKnownSid(WELL_KNOWN_SID_TYPE type, Sid& sid) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    sid.assign(size, 0);
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return false;
    sid.resize(size);
    return true;
}

bool TokenUserSid(Sid& sid) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out())) return false;
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
    const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(user)) return false;
    const BYTE* bytes = static_cast<const BYTE*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
    return true;
}

// The trustees, each once (a run as SYSTEM is its own token user).
bool Trustees(PrivateTo to, std::vector<Sid>& trustees) {
    Sid system, administrators, user;
    if (!WellKnownSid(WinLocalSystemSid, system) || !WellKnownSid(WinBuiltinAdministratorsSid, administrators))
        return false;
    trustees = {system, administrators};
    if (to == PrivateTo::AdministratorsOnly) return true;
    if (!TokenUserSid(user)) return false;
    bool known = false;
    for (Sid& trustee : trustees) known = known || EqualSid(trustee.data(), user.data());
    if (!known) trustees.push_back(user);
    return true;
}

}  // namespace

bool CreatePrivateFolder(const std::string& path, PrivateTo to) {
    std::vector<Sid> trustees;
    if (!Trustees(to, trustees)) return false;
    DWORD aclSize = sizeof(ACL);
    for (const Sid& trustee : trustees)
        aclSize += static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + trustee.size());
    aclSize = (aclSize + sizeof(DWORD) - 1) & ~static_cast<DWORD>(sizeof(DWORD) - 1);
    std::vector<BYTE> aclBuffer(aclSize);
    ACL* acl = reinterpret_cast<ACL*>(aclBuffer.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION)) return false;
    for (Sid& trustee : trustees)
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                   trustee.data()))
            return false;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    attributes.bInheritHandle = FALSE;
    return CreateDirectoryA(path.c_str(), &attributes) != FALSE;
}

}  // namespace pellmark::win32
