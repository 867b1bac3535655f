/*
 * Exercises the futex calls with real threads around one atomic word. A waiter sleeps only while
 * the word holds the value it passed, so a waker stores the new value first and wakes second. A
 * lost wake would block a join for good, so the waits are bounded and threads still asleep are
 * woken again before the join.
 */
#include "platform/Futex.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace sennwick::platform;

namespace
{
/** Waits up to five seconds for done; false when the time ran out. */
bool within5s (const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! done())
    {
        // done is tried before the clock, so a condition that already holds passes without a
        // sleep.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace

TEST (Futex, WaitReturnsAtOnceWhenTheWordDiffers)
{
    std::atomic<std::uint32_t> word { 7 };
    std::atomic<bool> returned { false };
    std::thread waiter ([&] {
        futexWait (word, 6);
        returned = true;
    });
    const bool inTime = within5s ([&] { return returned.load(); });
    if (! inTime)
    {
        // The verdict is already taken; changing the word and waking only lets the join finish.
        word = 8;
        futexWakeAll (word);
    }
    waiter.join();
    EXPECT_TRUE (inTime) << "futexWait slept although the word did not hold the expected value";
}

TEST (Futex, WakeAllReleasesEverySleeper)
{
    std::atomic<std::uint32_t> word { 0 };
    std::atomic<int> released { 0 };
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back ([&] {
            // A futex wait may also return without a wake, so the word is read again each time. A
            // waiter that starts late sees 1 and never sleeps.
            while (word.load() == 0)
                futexWait (word, 0);
            ++released;
        });

    // Give the waiters time to fall asleep; the test holds whether or not they all did.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // A waiter caught between its load and its sleep now finds 1 instead of 0 and returns at once.
    word = 1;
    futexWakeAll (word);
    const bool inTime = within5s ([&] { return released.load() == 4; });
    for (int round = 0; ! inTime && round < 100 && released.load() < 4; ++round)
        futexWakeAll (word);
    for (auto& w : waiters)
        w.join();
    EXPECT_TRUE (inTime) << released.load() << " of 4 waiters came back after the wake";
}

TEST (Futex, WakeWithoutSleepersReturns)
{
    std::atomic<std::uint32_t> word { 0 };
    futexWakeAll (word);
    EXPECT_EQ (word.load(), 0u);
}
