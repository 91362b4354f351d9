// OrderedPool: results in job order, within its window and weight cap, and
// the first error out with its own type.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "engine/core/ordered_pool.h"

namespace pellmark {
namespace {

// Measures from outside how much work is open at once. A job counts from its start in a worker
// until the consumer gets its result, so finished results waiting for their turn count as well.
struct Bounds {
    std::atomic<int> inFlight{0}, mostInFlight{0};
    std::atomic<int64_t> weight{0}, mostWeight{0};
    void Take(int64_t w) {
        const int n = ++inFlight;
        int seen = mostInFlight;
        // A failed exchange reloads seen with the current maximum. The loop ends when this thread
        // has stored its value or another has stored one at least as high.
        while (n > seen && !mostInFlight.compare_exchange_weak(seen, n)) {}
        const int64_t total = weight += w;
        int64_t seenWeight = mostWeight;
        while (total > seenWeight && !mostWeight.compare_exchange_weak(seenWeight, total)) {}
    }
    void Hand(int64_t w) {
        --inFlight;
        weight -= w;
    }
};

TEST(OrderedPool, HandsResultsInOrderWithinWindowAndCap) {
    std::vector<int64_t> weights;
    // Every tenth job weighs 50, above the cap of 20 in the third case; the others weigh 1 to 7.
    for (int i = 0; i < 200; ++i) weights.push_back(i % 10 == 0 ? 50 : 1 + i % 7);
    struct Case {
        size_t workers, window;
        int64_t cap;
    } cases[] = {{1, 2, 0}, {3, 4, 0}, {4, 8, 20}, {8, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, window " + std::to_string(c.window));
        OrderedPool<size_t> pool({c.workers, c.window, c.cap});
        Bounds b;
        std::vector<size_t> handed;
        pool.Run(
            weights,
            [&](size_t job, size_t worker) {
                EXPECT_LT(worker, c.workers);
                b.Take(weights[job]);
                return job * 3;
            },
            [&](size_t job, size_t&& result) {
                EXPECT_EQ(result, job * 3);
                // A plain vector without a lock: this relies on consumer calls not overlapping.
                handed.push_back(job);
                b.Hand(weights[job]);
            });
        ASSERT_EQ(handed.size(), weights.size());
        for (size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], i);
        EXPECT_LE(b.mostInFlight, static_cast<int>(c.window));
        // A job heavier than the cap runs, but alone.
        if (c.cap > 0) {
            // The heaviest job weighs 50 by itself, so any other job open beside it would lift the
            // maximum to 51 or more.
            EXPECT_LE(b.mostWeight, 50);
        }
    }
}

TEST(OrderedPool, TheFirstErrorComesOutAsRaisedAndStopsTheRest) {
    // The first job, the last one of the first window of 8, and the last of all.
    for (size_t failing : {0u, 7u, 99u}) {
        SCOPED_TRACE(failing);
        OrderedPool<int> pool({4, 8, 0});
        std::atomic<size_t> started{0};
        size_t handed = 0;
        try {
            pool.Run(
                std::vector<int64_t>(100, 1),
                [&](size_t job, size_t) {
                    ++started;
                    if (job == failing) throw std::range_error("job " + std::to_string(job));
                    return 0;
                },
                [&](size_t, int&&) { ++handed; });
            ADD_FAILURE() << "no error";
        } catch (const std::range_error& e) {
            EXPECT_EQ(std::string(e.what()), "job " + std::to_string(failing));
        }
        // Results are handed over in order, so nothing from the failing job onwards can reach the
        // consumer.
        EXPECT_LE(handed, failing);
        // The failing job keeps its place in the window. With job 7 failing, jobs up to 14 may
        // start, which is 15; the bound of 16 leaves one spare.
        EXPECT_LE(started, failing + 8 + 1) << "no job starts once the pool stops";
    }
}

TEST(OrderedPool, AConsumerErrorStopsTheWorkers) {
    OrderedPool<int> pool({3, 6, 0});
    std::atomic<size_t> started{0};
    EXPECT_THROW(pool.Run(
                     std::vector<int64_t>(1000, 1), [&](size_t, size_t) { ++started; return 1; },
                     [&](size_t job, int&&) {
                         if (job == 10) throw std::logic_error("full");
                     }),
                 std::logic_error);
    // Job 10 is not fully consumed, so a window of 6 reaches job 15, or 16 starts. The bound
    // allows one more.
    EXPECT_LE(started, 10u + 6u + 1u);
}

}  // namespace
}  // namespace pellmark
