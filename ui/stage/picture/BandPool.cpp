/*
 * Shares one job's rows between a few waiting threads and the caller. run() publishes the job
 * under the mutex, raises generation and wakes the workers; they and the caller then draw band
 * numbers from the atomic nextBand until none is left. The last worker to finish signals run(),
 * which returns only then.
 */
#include "ui/stage/picture/BandPool.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace sennwick::ui
{
int BandPool::defaultWorkerCount()
{
    // Four hardware threads give 2 workers, sixteen give 3; an unknown count of 0 gives -2,
    // clamped to 0.
    return std::clamp ((int) std::thread::hardware_concurrency() - 2, 0, 3);
}

BandPool::BandPool (int workerCount, ThreadStarter starter)
{
    if (! starter)
        starter = [] (std::function<void()> body) { return std::thread (std::move (body)); };

    // A thread that cannot start must not take the renderer down with it: fewer workers
    // only make the picture slower.
    for (int count = std::clamp (workerCount, 0, 3); count > 0; --count)
        if (startWorkers (count, starter))
            break;
}

BandPool::~BandPool()
{
    stopWorkers();
}

bool BandPool::startWorkers (int count, const ThreadStarter& starter)
{
    try
    {
        // Reserved first so that push_back cannot throw while holding a thread that already runs:
        // destroying a joinable std::thread ends the process.
        workers.reserve ((size_t) count);
        while ((int) workers.size() < count)
            workers.push_back (starter ([this] { workerLoop(); }));
        return true;
    }
    catch (const std::system_error&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    stopWorkers();
    return false;
}

void BandPool::stopWorkers()
{
    {
        const std::lock_guard lock (mutex);
        stop = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        if (worker.joinable())
            worker.join();
    workers.clear();

    const std::lock_guard lock (mutex);
    // Cleared for the constructor's next attempt, whose workers would otherwise return at once.
    stop = false;
}

void BandPool::run (int rowCount, Job jobToRun, void* jobContext)
{
    if (rowCount <= 0)
        return;
    const int workerTotal = (int) workers.size();
    // Several bands a thread even out slow ones: 3 workers and 100 rows give 16 bands. There are
    // no more bands than rows, so none is empty.
    const int bandCount = std::min (4 * (workerTotal + 1), rowCount);
    if (workerTotal == 0 || bandCount == 1)
    {
        jobToRun (jobContext, 0, rowCount);
        return;
    }

    {
        const std::lock_guard lock (mutex);
        job = jobToRun;
        context = jobContext;
        rows = rowCount;
        bands = bandCount;
        nextBand.store (0, std::memory_order_relaxed);
        ++generation;
        // Counts workers, not bands: each must have left takeBands() before run() returns, as a
        // late one could otherwise read the next job's fields.
        pending = workerTotal;
    }
    wake.notify_all();

    takeBands();

    std::unique_lock lock (mutex);
    done.wait (lock, [this] { return pending == 0; });
}

void BandPool::takeBands()
{
    // Only the lock-published job fields are read here; nextBand hands each band out once.
    for (int i = nextBand.fetch_add (1, std::memory_order_relaxed); i < bands;
         i = nextBand.fetch_add (1, std::memory_order_relaxed))
    {
        // Neighbouring bands share their border, so 10 rows in 4 bands split at 0, 2, 5, 7 and 10.
        // The product is 64-bit because rows * i may exceed int.
        const auto first = (int) ((std::int64_t) rows * i / bands);
        const auto end = (int) ((std::int64_t) rows * (i + 1) / bands);
        job (context, first, end);
    }
}

void BandPool::workerLoop()
{
    // Named, so that a profiler or top -H tells the picture's workers apart.
    juce::Thread::setCurrentThreadName ("Stage bands");
    int lastRun = 0;
    std::unique_lock lock (mutex);
    for (;;)
    {
        // Comparing generations catches a job published before this worker began to wait, and
        // ignores spurious wake-ups.
        wake.wait (lock, [&] { return stop || generation != lastRun; });
        if (stop)
            return;
        lastRun = generation;
        lock.unlock();
        takeBands();
        lock.lock();
        if (--pending == 0)
            done.notify_one();
    }
}
} // namespace sennwick::ui
