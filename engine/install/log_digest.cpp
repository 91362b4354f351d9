/*
 * Recomputes the SHA-256 of each listed file and compares it with the text stored in the uninstall
 * entry. All stored values are read before any file, because whether at least one exists decides
 * between an entry without digests and a refusal. The first file that fails ends the check with a
 * message for the user. Nothing is changed here.
 */
#include "engine/install/log_digest.h"

#include <iterator>

#include "engine/core/sha256.h"
#include "engine/setup/product_title.h"

namespace pellmark::install {

// A missing file and an empty one get the same digest, so deleting a file that had content shows
// up as a mismatch.
std::string FileDigest(const std::optional<std::string>& bytes) { return Sha256Hex(bytes.value_or("")); }

DigestCheck CheckInstalledFiles(const std::string& installFolder, const std::string& title,
                                const setup::RegistrySource& registry,
                                const std::function<std::optional<std::string>(const std::string&)>& readFile) {
    using Kind = setup::RegistryValue::Kind;
    const auto root = setup::RegistryRoot::LocalMachine;
    const std::string key = std::string(setup::kUninstallKeyPath) + setup::UninstallKeyName(title);
    setup::RegistryValue stored[std::size(kDigestedFiles)];
    bool any = false;
    for (size_t i = 0; i < std::size(kDigestedFiles); ++i) {
        stored[i] = registry.Read(root, key, kDigestedFiles[i].valueName);
        any = any || (stored[i].kind != Kind::KeyMissing && stored[i].kind != Kind::ValueMissing);
    }
    // The default result is NoDigest with no message. One value of any type is enough to get past
    // this line.
    if (!any) return {};

    const std::string refused = "Setup will not uninstall " + title + ": ";
    const std::string nothing = " Nothing was removed.";
    for (size_t i = 0; i < std::size(kDigestedFiles); ++i) {
        // Joined without a separator, so installFolder has to end with "\".
        const std::string path = installFolder + kDigestedFiles[i].fileName;
        // A missing value lands here too when another one is present, so deleting one digest does
        // not switch the check off.
        if (stored[i].kind != Kind::String)
            return {DigestCheck::Outcome::Refused,
                    refused + "the uninstall entry holds no digest of " + path + "." + nothing};
        if (stored[i].text != FileDigest(readFile(path)))
            return {DigestCheck::Outcome::Refused,
                    refused + path +
                        " was changed after the installation (it does not match the digest in the uninstall entry)." +
                        nothing};
    }
    return {DigestCheck::Outcome::Matches, ""};
}

}  // namespace pellmark::install
