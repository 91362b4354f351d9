/*
 * Checks the owning handle wrapper in two ways. ScopedHandle is first run on made-up integer
 * handles, whose traits write each close to a shared list, so the tests can compare exactly which
 * handles were closed and in what order. The real kinds for events, file searches, registry keys
 * and brushes are then tried against Windows itself.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "win32/os/scoped_handle.h"

namespace pellmark::win32 {
namespace {

// A handle kind whose closes are recorded; a close of handle 13 fails, and
// every close sets the last error, as a real close may.
std::vector<int> closed;

struct CountedTraits {
    using Handle = int;
    static Handle Invalid() { return -1; }
    static bool Close(Handle handle) {
        closed.push_back(handle);
        SetLastError(handle == 13 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS);
        return handle != 13;
    }
};
using Counted = ScopedHandle<CountedTraits>;

class ScopedHandleTest : public ::testing::Test {
protected:
    // The list is shared by the whole file, so closes recorded by an earlier test must be cleared
    // out.
    void SetUp() override { closed.clear(); }
};

TEST_F(ScopedHandleTest, ClosesEachHandleOnceWhateverWayItLeaves) {
    {
        Counted a(1);
        Counted b(std::move(a));  // moved: only b closes
        Counted c(2);
        c = std::move(b);  // 2 closes now, 1 moves on
        EXPECT_FALSE(a.Valid());
        EXPECT_EQ(closed, std::vector<int>({2}));
        Counted d(3);
        *d.Out() = 4;  // Out closes 3 first
        EXPECT_EQ(closed, std::vector<int>({2, 3}));
        Counted e(5);
        EXPECT_EQ(e.Release(), 5);  // given up: never closed
        Counted none;
        EXPECT_FALSE(none);
    }
    // Locals are destroyed in reverse order: none and e hold nothing, d closes 4, c closes 1, and
    // the moved-from b and a add nothing.
    EXPECT_EQ(closed, std::vector<int>({2, 3, 4, 1}));
}

TEST_F(ScopedHandleTest, LeavingScopeKeepsTheLastError) {
    {
        Counted handle(7);
        // The recorded close of 7 sets ERROR_SUCCESS, so this error survives only if the
        // destructor saves it and puts it back.
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    Counted other(8);
    SetLastError(ERROR_ACCESS_DENIED);
    // Reset closes 8 before the check, and that close must not disturb the last error either.
    other.Reset(9);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ScopedHandleTest, CloseReportsAFailedClose) {
    Counted bad(13), good(14), none;
    // Unlike the destructor, an explicit Close lets the caller see both the failure and its error
    // code.
    EXPECT_FALSE(bad.Close());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(good.Close());
    EXPECT_TRUE(none.Close());
    // A failed close still gives the handle up, so it is not tried a second time.
    EXPECT_FALSE(bad.Valid());
    // none is missing from the list: closing an empty owner succeeds without reaching the traits.
    EXPECT_EQ(closed, std::vector<int>({13, 14}));
}

// The real kinds: the handle is gone once its owner is.
TEST(ScopedHandleKinds, RealHandlesAreClosed) {
    HANDLE raw = nullptr;
    {
        const UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event);
        raw = event.Get();
    }
    DWORD flags = 0;
    // GetHandleInformation fails for a handle that is no longer open, which is how the close is
    // seen from outside.
    EXPECT_FALSE(GetHandleInformation(raw, &flags));

    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    WIN32_FIND_DATAA found;
    const UniqueFind search(FindFirstFileA((std::string(temp) + "*").c_str(), &found));
    EXPECT_TRUE(search);
    // A failed search returns INVALID_HANDLE_VALUE, not null, so this kind has to treat that value
    // as empty.
    const UniqueFind missing(FindFirstFileA((std::string(temp) + "no such name\\*").c_str(), &found));
    EXPECT_FALSE(missing);

    RegistryKey key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Out()), ERROR_SUCCESS);
    EXPECT_TRUE(key);

    const GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_TRUE(brush);
}

}  // namespace
}  // namespace pellmark::win32
