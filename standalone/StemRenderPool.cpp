#include "standalone/StemRenderPool.h"

#include "platform/Futex.h"
#include "platform/ProcessInfo.h"
#include "platform/ThreadPriority.h"

#include <algorithm>
#include <system_error>

namespace sennwick::standalone
{
int StemRenderPool::defaultWorkerCount()
{
    return std::clamp ((int) std::thread::hardware_concurrency() / 2, 0, kMaxWorkers);
}

StemRenderPool::StemRenderPool (int items, int workerCount, ThreadStarter starter)
    : itemCount (std::max (0, items))
{
    if (! starter)
        starter = [] (std::function<void()> body) { return std::thread (std::move (body)); };

    // A thread that cannot start costs speed only: its stems go to the threads that did.
    const int wanted = std::clamp (workerCount, 0, std::max (0, itemCount - 1));
    workers.reserve ((size_t) wanted);
    for (int w = 0; w < wanted; ++w)
    {
        try
        {
            auto worker = std::make_unique<Worker>();
            auto& self = *worker;
            self.thread = starter ([this, &self, w] { workerLoop (self, w); });
            workers.push_back (std::move (worker)); // reserved: cannot throw
        }
        catch (const std::system_error&)
        {
            break;
        }
        catch (const std::bad_alloc&)
        {
            break;
        }
    }
    // Read by the workers only after the first round's generation has published it.
    threadCount = (int) workers.size() + 1;
}

StemRenderPool::~StemRenderPool()
{
    stopping = true;
    generation.fetch_add (1, std::memory_order_release);
    platform::futexWakeAll (generation);
    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

void StemRenderPool::run (Job jobToRun, void* jobContext, juce::MidiBuffer& callerMidi) noexcept
{
    if (workers.empty())
    {
        for (int i = 0; i < itemCount; ++i)
            jobToRun (jobContext, i, callerMidi);
        return;
    }

    job = jobToRun;
    context = jobContext;
    caller = platform::currentThreadHandle();
    remaining.store ((std::uint32_t) workers.size(), std::memory_order_relaxed);
    generation.fetch_add (1, std::memory_order_release);
    platform::futexWakeAll (generation);

    renderShare (threadCount - 1, callerMidi);
    awaitWorkers();
}

void StemRenderPool::renderShare (int index, juce::MidiBuffer& midi) noexcept
{
    for (int i = index; i < itemCount; i += threadCount)
        job (context, i, midi);
}

void StemRenderPool::awaitWorkers() noexcept
{
    // The workers usually finish about when the caller does: a short spin saves the caller a
    // sleep and a wake-up. A worker held up longer (preempted, or a heavy block) must not keep
    // the caller's core busy, which at real-time priority could be the core it needs.
    for (int spin = 0; spin < kSpinLimit; ++spin)
    {
        if (remaining.load (std::memory_order_acquire) == 0)
            return;
        platform::spinPause();
    }

    // Either this thread sees the count at zero or the last worker sees it asleep (both sides
    // sequentially consistent), so the wake cannot be missed.
    callerAsleep.store (true, std::memory_order_seq_cst);
    for (std::uint32_t left; (left = remaining.load (std::memory_order_seq_cst)) != 0;)
        platform::futexWait (remaining, left);
    callerAsleep.store (false, std::memory_order_relaxed);
}

void StemRenderPool::workerLoop (Worker& self, int index) noexcept
{
    std::uint32_t seen = 0;
    for (;;)
    {
        std::uint32_t now = 0;
        while ((now = generation.load (std::memory_order_acquire)) == seen)
            platform::futexWait (generation, seen);
        seen = now;
        if (stopping)
            return;

        // The caller is waiting for this worker, so it is alive while its scheduling is read.
        if (caller != self.adoptedFrom)
        {
            (void) platform::adoptSchedulingOf (caller);
            self.adoptedFrom = caller;
        }

        renderShare (index, self.midi);

        if (remaining.fetch_sub (1, std::memory_order_seq_cst) == 1 && callerAsleep.load (std::memory_order_seq_cst))
            platform::futexWakeAll (remaining);
    }
}
} // namespace sennwick::standalone
