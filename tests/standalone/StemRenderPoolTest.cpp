/*
 * Drives StemRenderPool with callbacks that get a record through the context pointer and note, for
 * each item, the thread, the MIDI buffer and the scheduling they ran with. The test thread reads
 * that record only once run has returned, so the record needs no lock. Together the tests pin down
 * how items are dealt to workers and caller, what happens when threads cannot start, how the
 * caller waits, and which scheduling the workers use. The last test goes through a whole
 * StemSession with workers and counts the allocations made while it renders.
 */
#include "support/AllocationCounter.h"
#include "standalone/StemParameters.h"
#include "standalone/StemRenderPool.h"
#include "standalone/StemSession.h"
#include "support/StemTestKit.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <system_error>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::testsupport;

namespace
{
/** What the calls of each item saw. Each item's entries are written only by the thread that
    runs it; the test reads them after run has returned. */
struct Calls
{
    // The largest case below has 64 items, so indexes run from 0 to 63. The arrays are indexed
    // without a bounds check: raise this before adding a larger case.
    static constexpr int kItems = 64;
    std::array<int, kItems> count {};
    std::array<std::thread::id, kItems> thread {};
    std::array<int, kItems> otherThread {};     // calls on another thread than the item's first
    std::array<juce::MidiBuffer*, kItems> midi {};
    std::array<int, kItems> policy {}, priority {};
    std::vector<int> order;                      // items in call order, when only one thread runs

    static void note (void* context, int item, juce::MidiBuffer& midi)
    {
        auto& c = *static_cast<Calls*> (context);
        const auto self = std::this_thread::get_id();
        // The count before the increment decides: 0 records the thread, anything else compares
        // with it. Three calls on threads A, A and B leave count 3, thread A and otherThread 1.
        if (c.count[(size_t) item]++ == 0)
            c.thread[(size_t) item] = self;
        else if (c.thread[(size_t) item] != self)
            ++c.otherThread[(size_t) item];
        c.midi[(size_t) item] = &midi;
        sched_param param {};
        // Asked from inside the job, so it is the scheduling of the thread that runs the item.
        // Each call overwrites the last, which leaves the values of the most recent run.
        pthread_getschedparam (pthread_self(), &c.policy[(size_t) item], &param);
        c.priority[(size_t) item] = param.sched_priority;
    }

    static void noteOrder (void* context, int item, juce::MidiBuffer& midi)
    {
        note (context, item, midi);
        // push_back on a shared vector is not synchronised, so this callback is passed only where
        // the pool has no workers.
        static_cast<Calls*> (context)->order.push_back (item);
    }
};

/** A starter that gives up (as std::thread does when the system refuses) from its call
    failAt on. */
StemRenderPool::ThreadStarter failingFrom (int failAt)
{
    // The count lives in the closure, so a copy of the starter goes on counting by itself. With
    // failAt 2, calls 0 and 1 start threads and call 2 throws.
    return [calls = 0, failAt] (std::function<void()> body) mutable {
        if (calls++ >= failAt)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        return std::thread (std::move (body));
    };
}
} // namespace

TEST (StemRenderPool, EveryItemRunsOncePerRunAndAlwaysOnTheSameThread)
{
    struct Case
    {
        // expectedWorkers is the smaller of workers and items - 1, as the caller takes a share
        // too: 2 items with 5 workers asked for give 1.
        int items, workers, expectedWorkers;
    };
    const Case cases[] = {
        { 1, 3, 0 },   // one stem: nothing to share
        { 2, 5, 1 },   // never more workers than stems beside the caller's
        { 5, 4, 4 },
        { 64, 7, 7 },
        { 10, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // Declared first and so destroyed last: the pool's destructor still runs under it, and
        // calls and callerMidi outlive the pool.
        const Watchdog watchdog ("the pool's runs");
        Calls calls;
        juce::MidiBuffer callerMidi;
        StemRenderPool pool (c.items, c.workers);
        ASSERT_EQ (pool.workerCount(), c.expectedWorkers) << c.items << " items";

        constexpr int kRuns = 200;
        // The counts are checked after every run, not just at the end, so an item skipped in one
        // run and run twice in the next cannot even out.
        for (int run = 0; run < kRuns; ++run)
        {
            pool.run (&Calls::note, &calls, callerMidi);
            // Everything the calls wrote is there once run returns.
            for (int i = 0; i < c.items; ++i)
                ASSERT_EQ (calls.count[(size_t) i], run + 1) << "item " << i << " of " << c.items;
        }

        std::set<std::thread::id> threads;
        // Items are dealt in turn over the workers and then the caller. With 7 workers there are 8
        // threads, and items 7, 15 and so on up to 63 are the caller's. Without workers the count
        // is 1, i % 1 is 0 for every item, and all are the caller's.
        const int threadCount = c.expectedWorkers + 1;
        for (int i = 0; i < c.items; ++i)
        {
            EXPECT_EQ (calls.otherThread[(size_t) i], 0) << "item " << i << " moved between threads";
            threads.insert (calls.thread[(size_t) i]);
            // The caller's share is the last thread's: it runs with the caller's MIDI buffer,
            // the workers with buffers of their own.
            const bool callers = i % threadCount == threadCount - 1;
            EXPECT_EQ (calls.thread[(size_t) i] == std::this_thread::get_id(), callers) << "item " << i;
            EXPECT_EQ (calls.midi[(size_t) i] == &callerMidi, callers) << "item " << i;
        }
        // Every case has at least as many items as threads, so each thread must show up here; a
        // smaller set would mean an idle worker.
        EXPECT_EQ ((int) threads.size(), threadCount) << c.items << " items";
    }
}

TEST (StemRenderPool, WorkersThatCannotStartLeaveTheirItemsToTheOthers)
{
    struct Case
    {
        int failAt, items, workers, expectedWorkers;
    };
    const Case cases[] = {
        { 0, 6, 3, 0 }, // none starts: every item on the caller, in order
        { 2, 9, 4, 2 }, // the third fails: two workers and the caller share the items
    };
    for (const auto& c : cases)
    {
        const Watchdog watchdog ("the pool with a failing starter");
        StemRenderPool pool (c.items, c.workers, failingFrom (c.failAt));
        // Getting here shows that the starter's exception did not leave the constructor. The count
        // is of the threads that did start: 2 of the 4 asked for when the third start fails.
        ASSERT_EQ (pool.workerCount(), c.expectedWorkers) << "failing from start " << c.failAt;
        Calls calls;
        juce::MidiBuffer midi;
        for (int run = 0; run < 20; ++run)
            pool.run (c.expectedWorkers == 0 ? &Calls::noteOrder : &Calls::note, &calls, midi);

        std::set<std::thread::id> threads;
        for (int i = 0; i < c.items; ++i)
        {
            EXPECT_EQ (calls.count[(size_t) i], 20) << "item " << i;
            threads.insert (calls.thread[(size_t) i]);
        }
        EXPECT_EQ ((int) threads.size(), c.expectedWorkers + 1);
        if (c.expectedWorkers == 0)
        {
            EXPECT_EQ (*threads.begin(), std::this_thread::get_id());
            // order holds 20 runs of 6 items, 120 entries; the first run's six are compared.
            EXPECT_EQ (std::vector<int> (calls.order.begin(), calls.order.begin() + c.items), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
        }
    }
}

TEST (StemRenderPool, ACallerThatOutwaitsItsSpinSleepsUntilTheLastWorkerWakesIt)
{
    const Watchdog watchdog ("the pool with a slow worker");
    // Three items on three threads: item 0 goes to the first worker, 1 to the second and 2 to the
    // caller, which is done at once and then has to wait for item 0.
    StemRenderPool pool (3, 2);
    ASSERT_EQ (pool.workerCount(), 2);
    // Item 0 belongs to the first worker and takes far longer than the caller spins.
    struct Slow
    {
        std::array<std::atomic<int>, 3> done {};
        static void job (void* context, int item, juce::MidiBuffer&)
        {
            if (item == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (30));
            // Counted after the sleep, so a run that returned too early would leave item 0 one
            // short.
            ++static_cast<Slow*> (context)->done[(size_t) item];
        }
    } slow;
    juce::MidiBuffer midi;
    for (int run = 1; run <= 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        pool.run (&Slow::job, &slow, midi);
        // sleep_for lasts at least the time asked for, so this lower bound holds on a loaded
        // machine as well; an upper bound would not.
        EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (30));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ (slow.done[(size_t) i].load(), run) << "item " << i;
    }
}

TEST (StemRenderPool, WorkersTakeOnTheSchedulingOfTheThreadThatRuns)
{
    const Watchdog watchdog ("the real-time runs");
    // The workers are started from the ordinary test thread and run is called from another one, so
    // they can only get its scheduling through the run itself.
    StemRenderPool pool (4, 3);
    ASSERT_EQ (pool.workerCount(), 3);
    Calls calls;
    juce::MidiBuffer midi;

    bool realTime = false;
    // A thread of its own takes the real-time policy, which leaves the test thread as it was for
    // the second run below.
    std::thread audio ([&] {
        sched_param param {};
        param.sched_priority = 5;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        if (realTime)
            pool.run (&Calls::note, &calls, midi);
    });
    audio.join();
    // Decided after the join: a joinable std::thread must not be destroyed, and a skip inside the
    // lambda would leave only the lambda. The join also makes realTime readable here.
    if (! realTime)
        GTEST_SKIP() << "this machine refuses real-time scheduling";

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (calls.policy[(size_t) i], SCHED_FIFO) << "item " << i;
        EXPECT_EQ (calls.priority[(size_t) i], 5) << "item " << i;
    }

    // A caller of another scheduling brings the workers along.
    pool.run (&Calls::note, &calls, midi);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (calls.policy[(size_t) i], SCHED_OTHER) << "item " << i;
}

namespace
{
// Adds nothing to SessionTest. googletest wants one fixture class for each suite name, so this
// suite gets its own.
class PooledSessionTest : public testkit::SessionTest
{
};
} // namespace

TEST_F (PooledSessionTest, RenderingWithWorkersAllocatesNothing)
{
    // The counter sees this program's allocations, on any thread.
    {
        // Proves the counter before it is relied on: one blind to other threads would read 0 and
        // let the final check pass for nothing. At least 1, because starting the thread may
        // allocate too.
        const AllocationCount counted;
        std::thread ([] {
            int* volatile probe = new int (1); // volatile: the pair may not be elided
            delete probe;
        }).join();
        ASSERT_GE (counted.count(), 1);
    }

    StemSession session (testkit::makeStandaloneProcessor, DemoSong::disabled());
    session.setRenderWorkers (3);
    const int length = 48000;
    for (int s = 0; s < 8; ++s)
    {
        auto stem = std::make_unique<StemSession::Stem>();
        stem->samples = testkit::bufferOf (2, length, [s] (int c, int i) { return 0.2f * (float) std::sin (0.003 * (s + 1) * i + c); });
        stem->processor = testkit::makeStandaloneProcessor();
        setPlainParameter (*stem->processor, "room", 5.0f);
        setPlainParameter (*stem->processor, "x", -0.8f + 0.2f * (float) s);
        session.addStem (std::move (stem));
    }
    session.prepare (48000.0, 256);
    ASSERT_EQ (session.renderWorkerCount(), 3);

    const Watchdog watchdog ("the pooled render");
    juce::AudioBuffer<float> out (2, 700);
    session.getTransport().setPlaying (true);
    // Played before the counting starts, so that work done only in the first blocks stays out of
    // the count. Each block of 700 exceeds the prepared 256 and is rendered in several chunks.
    for (int block = 0; block < 40; ++block)
        session.render (out.getArrayOfWritePointers(), 2, 700);

    const AllocationCount counted;
    for (int block = 0; block < 100; ++block)
    {
        // The counted blocks take in the song's end, a loop and a pause. From 40000 there are 8000
        // samples left, so block 41 crosses the end at 48000; the loop is set at block 50, and
        // from block 80 on the song is paused.
        if (block == 30)
            session.getTransport().seek (40000);
        if (block == 50)
        {
            session.getTransport().setLoop (1000, 3000);
        }
        session.getTransport().setPlaying (block < 80);
        session.render (out.getArrayOfWritePointers(), 2, 700);
    }
    EXPECT_EQ (counted.count(), 0);
}
