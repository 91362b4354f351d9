/*
 * Saves shortcut files through the Windows shell and reads them back, checking the fields,
 * replacement, errors and the thread's COM state. LinkTargets supplies a scratch folder with the
 * files that links point at, and SaveShellLink and ReadShellLink are used as a pair, so a field
 * counts as saved when it comes back equal. Failures are expected as exceptions that name the link
 * file. The COM test runs each case on a thread of its own, since COM is set up per thread.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>
#include <thread>

#include "engine/core/exception.h"
#include "tests/win/support/scratch.h"
#include "win32/install/shell_link.h"

namespace pellmark::win32 {
namespace {

using install::ShortcutLink;

// A program and an icon file in the scratch folder for links to point at.
struct LinkTargets {
    // Must stay the first member, because the two paths below are built from it.
    test::ScratchDir dir;
    std::string program = dir / "app.exe";
    std::string icon = dir / "app.ico";
    LinkTargets() {
        // The contents are mere filler: the tests need the files to exist and do not run or
        // display them.
        test::WriteFile(program, "MZ");
        test::WriteFile(icon, "icon");
    }
};

TEST(ShellLink, SavedLinksReadBackWithTargetWorkingFolderAndIcon) {
    LinkTargets files;
    // The backslash at the end is part of the value and has to come back with it.
    const std::string folder = files.dir.Path() + "\\";
    const ShortcutLink cases[] = {
        {files.program, folder, files.icon},
        {files.program, folder, ""},  // no icon: none is set
    };
    for (const ShortcutLink& link : cases) {
        // Both cases use the same file, so an icon left over from the first would show in the
        // second.
        const std::string linkFile = files.dir / "App.lnk";
        SaveShellLink(link, linkFile);
        const ShortcutLink read = ReadShellLink(linkFile);
        EXPECT_EQ(read.target, link.target) << link.iconFile;
        EXPECT_EQ(read.workingFolder, link.workingFolder) << link.iconFile;
        EXPECT_EQ(read.iconFile, link.iconFile);
    }
}

TEST(ShellLink, AnExistingLinkIsReplaced) {
    LinkTargets files;
    const std::string other = files.dir / "other.exe";
    test::WriteFile(other, "MZ");
    const std::string linkFile = files.dir / "App.lnk";
    SaveShellLink({files.program, files.dir.Path() + "\\", files.icon}, linkFile);
    // Differs in its target and has no icon, so the checks below tell a replaced link from one
    // merged with the old.
    SaveShellLink({other, files.dir.Path() + "\\", ""}, linkFile);
    const ShortcutLink read = ReadShellLink(linkFile);
    EXPECT_EQ(read.target, other);
    EXPECT_EQ(read.iconFile, "");
}

TEST(ShellLink, FailuresNameTheLinkFileAndTheCause) {
    LinkTargets files;
    const std::string missingFolderLink = files.dir / "missing\\App.lnk";
    try {
        SaveShellLink({files.program, files.dir.Path() + "\\", ""}, missingFolderLink);
        // FAIL leaves the test at once, unlike ADD_FAILURE.
        FAIL() << "saved into a missing folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Path(), missingFolderLink);
        EXPECT_FALSE(e.Cause().empty());
        EXPECT_NE(e.FullText().find(missingFolderLink), std::string::npos) << e.FullText();
    }
    EXPECT_FALSE(test::Exists(missingFolderLink));

    const std::string notALink = files.dir / "NotALink.lnk";
    test::WriteFile(notALink, "plain text");
    // A file that is not a link and a file that is missing both raise an Exception; neither gives
    // an empty link.
    EXPECT_THROW(ReadShellLink(notALink), Exception);
    EXPECT_THROW(ReadShellLink(files.dir / "Absent.lnk"), Exception);
}

// The link object works whatever the thread's COM state, and leaves that
// state as it found it: a thread without COM has none afterwards.
TEST(ShellLink, LeavesTheThreadsComStateAsItWas) {
    LinkTargets files;
    // A later CoInitializeEx reveals the state: S_OK means that the thread had no COM, S_FALSE
    // that it already had the same model, and RPC_E_CHANGED_MODE that it had the other one.
    const struct {
        const char* name;
        bool initialise;
        DWORD model;
        HRESULT afterwards;  // what a new apartment-threaded CoInitializeEx then returns
    } cases[] = {
        {"no COM", false, 0, S_OK},
        {"apartment", true, COINIT_APARTMENTTHREADED, S_FALSE},
        {"multithreaded", true, COINIT_MULTITHREADED, RPC_E_CHANGED_MODE},
    };
    for (const auto& c : cases) {
        const std::string linkFile = files.dir / (std::string(c.name) + ".lnk");
        bool saved = false;
        // E_FAIL is none of the expected results, so it cannot be mistaken for one if the call is
        // not reached.
        HRESULT afterwards = E_FAIL;
        std::thread([&] {
            if (c.initialise) CoInitializeEx(nullptr, c.model);
            // An exception that left the thread's function would end the whole test program, so it
            // is caught and passed on through "saved".
            try {
                SaveShellLink({files.program, files.dir.Path() + "\\", ""}, linkFile);
                saved = true;
            } catch (const Exception&) {
            }
            afterwards = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // S_FALSE counts as success too and needs its own CoUninitialize; RPC_E_CHANGED_MODE
            // added nothing that would have to be undone.
            if (SUCCEEDED(afterwards)) CoUninitialize();
            if (c.initialise) CoUninitialize();
        }).join();
        // The results are read after join, when the thread can no longer write to them.
        EXPECT_TRUE(saved) << c.name;
        EXPECT_EQ(afterwards, c.afterwards) << c.name;
        EXPECT_TRUE(test::Exists(linkFile)) << c.name;
    }
}

}  // namespace
}  // namespace pellmark::win32
