// Calls from a worker thread into the UI thread: they run on the UI thread
// in order, a call's caller waits for its answer (also while the UI thread
// sits in a modal box), what it throws comes back to the caller, and a
// worker's progress reaches the UI thread coalesced, its newest state last.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "win32/ui/dialogs.h"
#include "win32/ui/timer.h"
#include "win32/ui/ui_calls.h"

namespace pellmark::test {
namespace {

// The UI thread's loop while the worker runs: messages are dispatched until
// it is done (a generous limit: a worker that never ends fails the test).
void PumpUntil(const std::atomic<bool>& done) {
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (!done && GetTickCount64() < giveUp) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    ASSERT_TRUE(done) << "the worker did not finish";
}

// Runs work on a worker thread while this (UI) thread pumps; joins it.
template <class Work>
void OnWorker(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    PumpUntil(done);
    worker.join();
}

TEST(UiCalls, CallsRunOnTheUiThreadInOrderAndTheCallerGetsTheAnswer) {
    ui::UiCalls calls;
    const DWORD uiThread = GetCurrentThreadId();
    std::vector<int> order;
    std::vector<DWORD> threads;
    int answer = 0;
    DWORD workerThread = 0;
    OnWorker([&] {
        workerThread = GetCurrentThreadId();
        for (int i = 0; i < 3; ++i)
            calls.Post([&, i] {
                order.push_back(i);
                threads.push_back(GetCurrentThreadId());
            });
        // The answer is there when Call returns: every earlier Post has run too.
        answer = calls.Call([&] {
            threads.push_back(GetCurrentThreadId());
            return static_cast<int>(order.size()) * 10 + 7;
        });
    });
    EXPECT_NE(workerThread, uiThread);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(answer, 37);
    for (DWORD thread : threads) EXPECT_EQ(thread, uiThread);
}

TEST(UiCalls, WhatTheUiSideThrowsReachesTheCaller) {
    ui::UiCalls calls;
    std::string caught;
    OnWorker([&] {
        try {
            calls.Call([]() -> int { throw std::runtime_error("no answer"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    EXPECT_EQ(caught, "no answer");
}

// The answer may come later than the call, from a handler of the UI thread
// (the person's press): the caller waits until it does.
TEST(UiCalls, AnAskIsAnsweredWhenTheUiThreadRepliesLater) {
    ui::UiCalls calls;
    ui::OneShotTimer press;
    std::function<void(std::string)> pending;
    bool askedOnUiThread = false;
    std::string answer;
    OnWorker([&] {
        answer = calls.Ask<std::string>([&](std::function<void(std::string)> reply) {
            askedOnUiThread = calls.OnUiThread();
            pending = std::move(reply);
            press.onTimer = [&] { pending("C:\\Chosen"); };
            press.Start(50);
        });
    });
    EXPECT_TRUE(askedOnUiThread);
    EXPECT_EQ(answer, "C:\\Chosen");
}

TEST(UiCalls, OnTheUiThreadACallSimplyRuns) {
    ui::UiCalls calls;
    EXPECT_TRUE(calls.OnUiThread());
    EXPECT_EQ(calls.Call([] { return 5; }), 5);
}

// A question asked while the UI thread is inside a modal message box (an
// earlier question still open) is answered there: the box's own loop runs it.
TEST(UiCalls, ACallIsAnsweredWhileTheUiThreadShowsAModalBox) {
    ui::UiCalls calls;
    std::atomic<bool> boxShown{false};
    bool answeredInsideTheBox = false;
    bool boxOpenAfterwards = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        calls.Call([&] {
            boxShown = true;
            ui::MessageDialog("an earlier question", "UiCalls", MB_OK);
            boxShown = false;
            return 0;
        });
        done = true;
    });
    // A second worker asks while that box is up; its answer closes the box.
    std::thread asker([&] {
        while (!boxShown) Sleep(5);
        answeredInsideTheBox = calls.Call([&] { return boxShown.load(); });
        boxOpenAfterwards = boxShown;
        calls.Post([] {
            HWND box = FindWindowA("#32770", "UiCalls");
            if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
    });
    PumpUntil(done);
    worker.join();
    asker.join();
    EXPECT_TRUE(answeredInsideTheBox);
    EXPECT_TRUE(boxOpenAfterwards);
}

struct Progress {
    int position = 0;
    std::string text;
};

TEST(Coalesced, AFloodOfUpdatesArrivesAsFewDeliveriesEndingWithTheNewestState) {
    ui::UiCalls calls;
    std::vector<Progress> shown;
    ui::Coalesced<Progress> progress(calls, [&](const Progress& now) { shown.push_back(now); });
    constexpr int kUpdates = 20000;
    // The UI thread is not looking while the worker reports: one delivery
    // waits in the queue however many updates come.
    std::thread worker([&] {
        for (int i = 1; i <= kUpdates; ++i)
            progress.Update([i](Progress& state) {
                state.position = i;
                state.text = "file " + std::to_string(i);
            });
    });
    worker.join();
    std::atomic<bool> drained{false};
    calls.Post([&] { drained = true; });
    PumpUntil(drained);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back().position, kUpdates);
    EXPECT_EQ(shown.back().text, "file " + std::to_string(kUpdates));

    // While the UI thread keeps looking, deliveries follow the updates and
    // never go backwards; the last one shows the final state.
    shown.clear();
    OnWorker([&] {
        for (int i = 1; i <= kUpdates; ++i) progress.Update([i](Progress& state) { state.position = i; });
    });
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (!(!shown.empty() && shown.back().position == kUpdates) && GetTickCount64() < giveUp) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), static_cast<size_t>(kUpdates));
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].position, shown[i - 1].position);
    EXPECT_EQ(shown.back().position, kUpdates);
}

TEST(Coalesced, FlushShowsWhatIsPendingAtOnce) {
    ui::UiCalls calls;
    int shownPosition = -1;
    ui::Coalesced<Progress> progress(calls, [&](const Progress& now) { shownPosition = now.position; });
    std::thread worker([&] { progress.Update([](Progress& state) { state.position = 42; }); });
    worker.join();
    progress.Flush();
    EXPECT_EQ(shownPosition, 42);
    EXPECT_EQ(progress.Snapshot().position, 42);
}

TEST(Coalesced, ADeliveryQueuedWhenTheDisplayHasGoneShowsNothing) {
    ui::UiCalls calls;
    int shows = 0;
    {
        ui::Coalesced<Progress> progress(calls, [&](const Progress&) { ++shows; });
        std::thread worker([&] { progress.Update([](Progress& state) { state.position = 1; }); });
        worker.join();
    }
    std::atomic<bool> drained{false};
    calls.Post([&] { drained = true; });
    PumpUntil(drained);
    EXPECT_EQ(shows, 0);
}

}  // namespace
}  // namespace pellmark::test
