// OrderedPool: runs independent jobs on a few threads and hands their results
// to the calling thread strictly in job order, with a bounded number (and
// weight) of jobs taken but not yet handed over. One worker runs everything
// on the calling thread, one job after another.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellmark {

template <class Result>
class OrderedPool {
public:
    struct Limits {
        size_t Workers = 1;        // 1 runs every job on the calling thread
        size_t Window = 2;         // jobs taken but not yet handed over, at most
        int64_t WeightCap = 0;     // their summed weight, at most (0: no cap);
                                   // the next job in order always may start
    };
    // Produce runs on a worker (worker is 0 .. Workers-1, one job at a time
    // per worker); Consume runs on the calling thread, in job order.
    using Produce = std::function<Result(size_t job, size_t worker)>;
    using Consume = std::function<void(size_t job, Result&& result)>;

    explicit OrderedPool(Limits limits) : limits_(limits) {
        limits_.Workers = std::max<size_t>(1, limits_.Workers);
        limits_.Window = std::max<size_t>(1, limits_.Window);
    }

    // True once a job or the consumer has failed: a long job may stop early,
    // its result is never consumed.
    bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

    // Runs one job per weight. The first exception raised by a job or by
    // Consume stops the pool (jobs under way finish, no new ones start, every
    // thread is joined) and is rethrown here as it was raised.
    void Run(const std::vector<int64_t>& weights, const Produce& produce, const Consume& consume) {
        const size_t jobs = weights.size();
        const size_t workers = std::min(limits_.Workers, jobs);
        if (workers <= 1) {
            for (size_t job = 0; job < jobs; ++job) consume(job, produce(job, 0));
            return;
        }
        Shared s(weights, std::min(limits_.Window, jobs), limits_.WeightCap);
        {
            Crew crew(*this, s);
            for (size_t w = 0; w < workers; ++w)
                crew.threads.emplace_back([this, &s, &produce, w] { Work(s, produce, w); });
            for (size_t job = 0; job < jobs; ++job) {
                Result result = Next(s, job);
                consume(job, std::move(result));
                Handed(s, job);
            }
        }
    }

private:
    struct Shared {
        Shared(const std::vector<int64_t>& w, size_t window, int64_t cap)
            : weights(w), slots(window), cap(cap) {}
        const std::vector<int64_t>& weights;
        std::vector<std::optional<Result>> slots;  // job % window
        const int64_t cap;
        std::mutex mutex;
        std::condition_variable mayTake;  // workers wait here
        std::condition_variable done;     // the consumer waits here
        size_t nextTake = 0;
        size_t nextHand = 0;
        int64_t weightInFlight = 0;
        std::exception_ptr error;
    };

    // Joins the workers whichever way Run leaves.
    struct Crew {
        OrderedPool& pool;
        Shared& s;
        std::vector<std::thread> threads;
        Crew(OrderedPool& p, Shared& sh) : pool(p), s(sh) {}
        ~Crew() {
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                pool.stopping_ = true;
            }
            s.mayTake.notify_all();
            for (auto& t : threads) t.join();
        }
    };

    bool MayTake(const Shared& s) const {
        if (s.nextTake - s.nextHand >= s.slots.size()) return false;
        return s.nextTake == s.nextHand || s.cap <= 0 ||
               s.weightInFlight + s.weights[s.nextTake] <= s.cap;
    }

    void Work(Shared& s, const Produce& produce, size_t worker) {
        for (;;) {
            size_t job;
            {
                std::unique_lock<std::mutex> lock(s.mutex);
                s.mayTake.wait(lock, [&] { return Stopping() || s.nextTake >= s.weights.size() || MayTake(s); });
                if (Stopping() || s.nextTake >= s.weights.size()) return;
                job = s.nextTake++;
                s.weightInFlight += s.weights[job];
            }
            try {
                Result result = produce(job, worker);
                std::lock_guard<std::mutex> lock(s.mutex);
                s.slots[job % s.slots.size()].emplace(std::move(result));
            } catch (...) {
                std::lock_guard<std::mutex> lock(s.mutex);
                if (!s.error) s.error = std::current_exception();
                stopping_ = true;
            }
            s.done.notify_all();
            if (Stopping()) s.mayTake.notify_all();
        }
    }

    Result Next(Shared& s, size_t job) {
        std::unique_lock<std::mutex> lock(s.mutex);
        auto& slot = s.slots[job % s.slots.size()];
        s.done.wait(lock, [&] { return s.error || slot.has_value(); });
        if (s.error) std::rethrow_exception(s.error);
        Result result = std::move(*slot);
        slot.reset();
        return result;
    }

    void Handed(Shared& s, size_t job) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.nextHand = job + 1;
            s.weightInFlight -= s.weights[job];
        }
        s.mayTake.notify_all();
    }

    Limits limits_;
    std::atomic<bool> stopping_{false};
};

}  // namespace pellmark
