/*
 * Reads the access list (DACL) of a file or folder and says in words why it is not private, with
 * an empty text meaning that it is. Descriptor fetches and owns the security data, and
 * CheckEntries compares its entries with the expected trustees: SYSTEM, the administrators and,
 * unless left out, the current user. How strict the check is depends on DescriptorsKept, which
 * finds out once per process whether the file system under Temp really stores descriptors.
 */
#include "tests/win/support/folder_dacl.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace pellmark::test {

namespace {

using Sid = std::vector<BYTE>;

// Starts with the largest size a SID can have and cuts the buffer to the size written. An empty
// result means failure, which CheckEntries reports.
Sid WellKnown(WELL_KNOWN_SID_TYPE type) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    Sid sid(size);
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

Sid CurrentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // This first call is meant to fail: it only reports the size of the buffer needed.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    Sid sid;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        const BYTE* bytes = static_cast<const BYTE*>(user);
        // The SID lies inside buffer, which goes away on return, so its bytes are copied out.
        sid.assign(bytes, bytes + GetLengthSid(user));
    }
    CloseHandle(token);
    return sid;
}

class Descriptor {
public:
    explicit Descriptor(const std::string& path) {
        // dacl_ points into the memory of descriptor_, so only descriptor_ is freed and dacl_ is
        // valid no longer than this object.
        error_ = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                       &dacl_, nullptr, &descriptor_);
    }
    ~Descriptor() {
        if (descriptor_) LocalFree(descriptor_);
    }
    // A copy would free the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool Read() const { return error_ == ERROR_SUCCESS; }
    DWORD Error() const { return error_; }
    PACL Dacl() const { return dacl_; }
    // Needs a descriptor that was read, so callers check Read() first.
    bool Protected() const {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        return GetSecurityDescriptorControl(descriptor_, &control, &revision) && (control & SE_DACL_PROTECTED);
    }
    // Gives a text in every case, even for an unreadable path, so it can go straight into a
    // failure message.
    std::string Text() const {
        if (!Read()) return "<unreadable: error " + std::to_string(error_) + ">";
        char* text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor_, SDDL_REVISION_1,
                                                                  DACL_SECURITY_INFORMATION, &text, nullptr))
            return "<no text>";
        std::string result(text);
        LocalFree(text);
        return result;
    }

private:
    DWORD error_ = ERROR_SUCCESS;
    PACL dacl_ = nullptr;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Empty when every entry grants full control to one of the three trustees,
// each trustee once, with the flags wanted; else what differs. With
// allMustBeThere false a missing trustee is no fault.
std::string CheckEntries(const Descriptor& read, BYTE wantedFlags, BYTE flagMask, bool allMustBeThere = true,
                         bool userToo = true) {
    // SYSTEM must stay first: userAt starts at 0 and relies on it.
    std::vector<Sid> trustees = {WellKnown(WinLocalSystemSid), WellKnown(WinBuiltinAdministratorsSid)};
    const Sid user = CurrentUser();
    if (user.empty() || trustees[0].empty() || trustees[1].empty()) return "the trustees cannot be named";
    // A run as SYSTEM is its own current user.
    size_t userAt = 0;
    // Adding SYSTEM a second time would make its one entry match two trustees, and the list could
    // then never pass. userAt stays 0 in that case, and also when the user is left out, so the
    // later check for the user looks for SYSTEM's entry instead.
    if (userToo && !EqualSid(const_cast<BYTE*>(user.data()), trustees[0].data())) {
        userAt = trustees.size();
        trustees.push_back(user);
    }
    std::vector<bool> seen(trustees.size(), false);
    // A missing DACL grants everything to everyone, unlike an empty one, which grants nothing.
    if (!read.Dacl()) return "no DACL (everyone has full access)";
    ACL_SIZE_INFORMATION info = {};
    if (!GetAclInformation(read.Dacl(), &info, sizeof info, AclSizeInformation)) return "unreadable ACL";
    for (DWORD i = 0; i < info.AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(read.Dacl(), i, &entry)) return "unreadable entry";
        const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return "an entry that is not an allowing one";
        PSID sid = const_cast<DWORD*>(&ace->SidStart);
        bool known = false;
        for (size_t t = 0; t < trustees.size(); ++t) {
            if (!EqualSid(sid, trustees[t].data())) continue;
            if (seen[t]) return "a trustee named twice";
            seen[t] = known = true;
        }
        if (!known) return "an entry for another trustee";
        // Full control may be written as the complete set of file rights or as the single generic
        // bit, and either is accepted.
        if ((ace->Mask & FILE_ALL_ACCESS) != FILE_ALL_ACCESS && !(ace->Mask & GENERIC_ALL))
            return "an entry without full control";
        // Only the bits in flagMask count. For a folder's own entries the mask is 0x1B and 0x03 is
        // wanted, so 0x03 passes while an inherited 0x13 fails. A mask and a wanted value of 0
        // accept any flags.
        if ((ace->Header.AceFlags & flagMask) != wantedFlags) return "an entry with other inheritance flags";
    }
    // Checked even when allMustBeThere is false, which excuses only the other trustees.
    if (!seen[userAt]) return "the current user is missing";
    for (bool s : seen)
        if (!s && allMustBeThere) return "a trustee is missing";
    return {};
}

bool ProbeDescriptorsKept() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    // The process id keeps test programs running at the same time from using the same probe
    // folder.
    const std::string probe = std::string(temp) + "pellmark_dacl_probe_" + std::to_string(GetCurrentProcessId());
    // Without a probe folder nothing can be learned, so the answer is the one that keeps the
    // strict checks on.
    if (!CreateDirectoryA(probe.c_str(), nullptr)) return true;
    PSECURITY_DESCRIPTOR wanted = nullptr;
    bool kept = false;
    // The text describes a protected DACL giving SYSTEM and the administrators full control,
    // inherited by files and folders inside.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                             &wanted, nullptr)) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted);
        if (SetNamedSecurityInfoA(const_cast<char*>(probe.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  dacl, nullptr) == ERROR_SUCCESS) {
            const Descriptor read(probe);
            // Success when setting the DACL is not enough: the protection and the administrators'
            // entry must also read back.
            kept = read.Read() && read.Protected() && read.Text().find(";BA)") != std::string::npos;
        }
        // dacl points into wanted, so this is freed only after the DACL has been set.
        LocalFree(wanted);
    }
    RemoveDirectoryA(probe.c_str());
    return kept;
}

}  // namespace

std::string NotPrivateBecause(const std::string& path, PrivateAcl how, bool userToo) {
    const Descriptor read(path);
    // Comes first because the checks below use the descriptor, which is not there after a failed
    // read.
    if (!read.Read()) return "the DACL of " + path + " cannot be read: error " + std::to_string(read.Error());
    std::string problem;
    constexpr BYTE kInheritable = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    if (!DescriptorsKept()) {
        // Only the Unix mode bits are kept: what can be read back is that no
        // one but the owner (and SYSTEM) has any access.
        problem = CheckEntries(read, 0, 0, false);
    } else if (how == PrivateAcl::Own) {
        // Without protection, entries from the parent could be added later, even if the present
        // ones are right.
        if (!read.Protected()) problem = "the DACL is not protected from the parent's";
        else problem = CheckEntries(read, kInheritable, kInheritable | INHERIT_ONLY_ACE | INHERITED_ACE, true, userToo);
    } else {
        // The mask is 0x18 and 0x10 is wanted: a file's 0x10 and a sub-folder's 0x13 both pass,
        // because the bits for passing entries on are not compared. An inherit-only entry fails,
        // as it gives no access to the object itself.
        problem = CheckEntries(read, INHERITED_ACE, INHERITED_ACE | INHERIT_ONLY_ACE, true, userToo);
    }
    return problem.empty() ? problem : path + ": " + problem + " in " + read.Text();
}

bool DescriptorsKept() {
    // A static local is set on the first call only, so the probe folder is made at most once per
    // process.
    static const bool kept = ProbeDescriptorsKept();
    return kept;
}

// Looks only at who has access, not at inheritance flags or protection, so private permissions are
// recognised whether set directly or inherited. An unreadable path gives false.
bool HasPrivateTrustees(const std::string& path) {
    const Descriptor read(path);
    return read.Read() && CheckEntries(read, 0, 0, DescriptorsKept()).empty();
}

std::string DaclText(const std::string& path) { return Descriptor(path).Text(); }

}  // namespace pellmark::test
