// Calls from a worker thread into the UI thread. Made on the UI thread, a
// hidden message-only window receives them as posted messages, so they run
// in whatever loop that thread is in (the main loop, a modal form, a message
// box): Post runs a call there later, Call runs it and waits for its result
// (a question's answer), and Coalesced keeps only the newest state of a
// progress display with at most one delivery waiting in the queue, so a run
// that reports per buffer never floods the queue. The object outlives every
// thread that uses it: join the worker before it goes.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "win32/ui/pace.h"
#include "win32/ui/timer.h"
#include "win32/ui/window.h"

namespace pellmark::ui {

class UiCalls : public CustomWindow {
public:
    UiCalls();  // on the UI thread
    ~UiCalls() override;

    // From any thread: runs call on the UI thread once its loop gets to it.
    // False when the call could not be queued (then it never runs).
    bool Post(std::function<void()> call);

    // From a thread other than the UI thread: runs call there and returns
    // its result once it has run; what it throws is thrown here. On the UI
    // thread itself it simply runs.
    template <class Function>
    auto Call(Function&& call) -> std::invoke_result_t<Function&> {
        using Result = std::invoke_result_t<Function&>;
        if (OnUiThread()) return call();
        std::packaged_task<Result()> task(std::forward<Function>(call));
        std::future<Result> answer = task.get_future();
        if (!Post([&task] { task(); })) throw std::runtime_error("the UI thread takes no more calls");
        return answer.get();
    }

    // From a thread other than the UI thread: runs ask on the UI thread,
    // which hands the answer to its reply (at once or later, from a handler
    // of the person's press), and waits for it. The reply is called once.
    template <class Answer>
    Answer Ask(std::function<void(std::function<void(Answer)> reply)> ask) {
        std::promise<Answer> promise;
        std::future<Answer> answer = promise.get_future();
        if (!Post([&promise, ask = std::move(ask)] {
                ask([&promise](Answer value) { promise.set_value(std::move(value)); });
            }))
            throw std::runtime_error("the UI thread takes no more calls");
        return answer.get();
    }

    bool OnUiThread() const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    DWORD uiThread_;
};

// The newest state of something the UI thread shows (a page's texts and
// bar), changed by a worker as often as it likes: show runs on the UI thread
// with the state as it is then, and a change made while a delivery waits
// joins it instead of queueing another. Deliveries come at most once per
// interval (a later one waits on a timer, not in the queue), so the loop
// still gets to the person's input and the repaints between them. Made and
// destroyed on the UI thread; a delivery still queued then shows nothing.
template <class State>
class Coalesced {
public:
    Coalesced(UiCalls& ui, std::function<void(const State&)> show, unsigned intervalMs = 40)
        : ui_(ui), shared_(std::make_shared<Shared>()), pace_(intervalMs) {
        shared_->show = std::move(show);
        timer_.onTimer = [this] { Deliver(); };
    }
    ~Coalesced() {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->show = nullptr;
    }
    Coalesced(const Coalesced&) = delete;
    Coalesced& operator=(const Coalesced&) = delete;

    // From the worker: changes the state and makes sure a delivery is on its way.
    template <class Change>
    void Update(Change&& change) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        change(shared_->state);
        if (shared_->waiting) return;
        shared_->waiting = ui_.Post([this, shared = shared_] {
            bool live;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                live = static_cast<bool>(shared->show);
            }
            if (live) Arrived();
        });
    }

    // On the UI thread: shows what is pending now (before a question is asked,
    // so the page is up to date behind the box).
    void Flush() {
        timer_.Stop();
        Deliver();
    }

    State Snapshot() const {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->state;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::function<void(const State&)> show;
        State state{};
        bool waiting = false;
    };

    // A delivery has come through the queue: shown now, or when the interval is over.
    void Arrived() {
        if (const ULONGLONG wait = pace_.Remaining()) {
            timer_.Start(static_cast<unsigned>(wait));
            return;
        }
        Deliver();
    }

    void Deliver() {
        State now;
        std::function<void(const State&)> show;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->waiting = false;
            now = shared_->state;
            show = shared_->show;
        }
        pace_.Due();  // the interval starts again now
        if (show) show(now);
    }

    UiCalls& ui_;
    std::shared_ptr<Shared> shared_;
    Pace pace_;
    OneShotTimer timer_;
};

}  // namespace pellmark::ui
