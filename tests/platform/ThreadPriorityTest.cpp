/*
 * Checks that a thread can take over another's scheduling policy and priority through its handle.
 * Short-lived helper threads do the adopting and record the outcome with schedulingOf, and the
 * main thread compares after joining them. Its own scheduling is never changed, so it serves as
 * the reference. The real-time test needs a system that grants SCHED_FIFO and is skipped where
 * that is refused.
 */
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace sennwick::platform;

namespace
{
struct Scheduling
{
    // Both stay at -1 when the query fails, so a failed reading does not pass for a real one.
    int policy = -1;
    int priority = -1;
    bool operator== (const Scheduling&) const = default;
};

Scheduling schedulingOf (pthread_t thread)
{
    Scheduling s;
    sched_param param {};
    if (pthread_getschedparam (thread, &s.policy, &param) == 0)
        s.priority = param.sched_priority;
    return s;
}

} // namespace

TEST (ThreadPriority, CurrentThreadHandleNamesTheCallingThread)
{
    EXPECT_EQ (currentThreadHandle(), (std::uintptr_t) pthread_self());
    std::uintptr_t other = 0;
    // A handle may be used again once its thread is gone, but the main thread outlives this one,
    // so the two must differ.
    std::thread ([&] { other = currentThreadHandle(); }).join();
    EXPECT_NE (other, currentThreadHandle());
}

TEST (ThreadPriority, AdoptsAnOrdinaryThreadsScheduling)
{
    const auto mainHandle = currentThreadHandle();
    bool adopted = false;
    Scheduling scheduling;
    std::thread ([&] {
        adopted = adoptSchedulingOf (mainHandle);
        scheduling = schedulingOf (pthread_self());
    }).join();
    EXPECT_TRUE (adopted);
    EXPECT_EQ (scheduling, schedulingOf (pthread_self()));
}

TEST (ThreadPriority, AdoptsARealTimeThreadsPolicyAndPriorityAndGoesBack)
{
    // A real-time thread to copy from, where this machine allows one.
    std::atomic<bool> finish { false };
    std::atomic<int> state { 0 }; // 1 real time, 2 refused
    std::thread audio ([&] {
        sched_param param {};
        param.sched_priority = 7;
        state = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0 ? 1 : 2;
        // Stays alive until told to finish, since its handle is used for adopting below.
        while (! finish)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // Adopting before the thread has reported could copy its ordinary scheduling instead of the
    // real-time one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (state == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto audioHandle = (std::uintptr_t) audio.native_handle();

    if (state != 1)
    {
        // The thread is joined before the assertion and the skip, since both return from the test
        // and destroying a joinable thread would end the program. State 2 leads to the skip; 0
        // means no report came and fails.
        finish = true;
        audio.join();
        ASSERT_EQ (state.load(), 2) << "the real-time thread never reported";
        GTEST_SKIP() << "this machine refuses real-time scheduling";
    }

    const auto mainHandle = currentThreadHandle();
    std::pair<bool, Scheduling> fromAudio, back;
    // One helper adopts twice, so the second call has to undo the first: from SCHED_FIFO at 7 back
    // to the main thread's policy and priority.
    std::thread ([&] {
        fromAudio.first = adoptSchedulingOf (audioHandle);
        fromAudio.second = schedulingOf (pthread_self());
        back.first = adoptSchedulingOf (mainHandle);
        back.second = schedulingOf (pthread_self());
    }).join();
    finish = true;
    audio.join();

    EXPECT_TRUE (fromAudio.first);
    EXPECT_TRUE (back.first);
    EXPECT_EQ (back.second, schedulingOf (pthread_self()));
    EXPECT_EQ (fromAudio.second, (Scheduling { SCHED_FIFO, 7 }));
}
