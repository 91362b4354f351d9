/*
 * Covers two helpers: NormalisedKeyPath, which turns a registry key path into cleaned text and a
 * list of its parts, and FailureOf, which runs a change and gives the reason as text if it throws,
 * or nothing if it does not.
 */
#include "engine/install/machine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/exception.h"
#include "engine/install/registry_key_path.h"

namespace pellmark::install {
namespace {

using Keys = std::vector<std::string>;

TEST(RegistryKeyPath, EmptyComponentsAreDroppedAndARootNamesNoKey) {
    const struct {
        const char* given;
        const char* text;
        Keys keys;
    } cases[] = {
        {"Software\\Acme", "Software\\Acme", {"Software", "Acme"}},
        {"Software\\\\Acme\\", "Software\\Acme", {"Software", "Acme"}},
        {"\\Software\\Acme", "Software\\Acme", {"Software", "Acme"}},
        {"Acme", "Acme", {"Acme"}},
        {"", "", {}},
        {"\\", "", {}},
        {"\\\\\\", "", {}},
        {"A B\\c.d", "A B\\c.d", {"A B", "c.d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const RegistryKeyPath path = NormalisedKeyPath(c.given);
        EXPECT_EQ(path.text, c.text);
        EXPECT_EQ(path.keys, c.keys);
        // A path of backslashes alone has no parts left and so names the root itself, just as the
        // empty path does.
        EXPECT_EQ(path.NamesRoot(), c.keys.empty());
    }
}

TEST(MachineFailure, AChangeThatThrowsGivesTheSystemsReasonElseItsWholeText) {
    EXPECT_EQ(FailureOf([] {}), std::nullopt);
    EXPECT_EQ(
        FailureOf([] { throw WithContext(Exception("Cannot remove the file"), "C:\\a.txt", "Access is denied."); }),
        "Access is denied.");
    // With no system reason the message and its context are joined, so the caller still gets a
    // text.
    EXPECT_EQ(FailureOf([] { throw WithContext(Exception("Cannot remove the file"), "C:\\a.txt", ""); }),
              "Cannot remove the file: C:\\a.txt");
    EXPECT_EQ(FailureOf([] { throw std::runtime_error("out of handles"); }), "out of handles");
}

}  // namespace
}  // namespace pellmark::install
