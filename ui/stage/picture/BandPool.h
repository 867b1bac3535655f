#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sennwick::ui
{
/** A small worker pool that splits picture work into bands of rows. run() hands the bands
    of one job to the workers and to the calling thread and returns when every band is done.
    One thread at a time calls run(); a job must not call run() on the same pool. */
class BandPool
{
public:
    /** A band job: called with the context and the first row and the row after the last. */
    using Job = void (*) (void* context, int first, int end);

    /** Starts a thread for the pool; the standard library's std::thread unless a test swaps it. */
    using ThreadStarter = std::function<std::thread (std::function<void()>)>;

    /** Hardware threads less two, at most three, none when the system does not tell. */
    static int defaultWorkerCount();

    /** Starts workerCount workers (clamped to 0..3). A worker that cannot be started makes the
        pool stop those already started and try again with fewer, down to none. */
    explicit BandPool (int workerCount = defaultWorkerCount(), ThreadStarter starter = {});
    ~BandPool();

    /** Runs job over rows 0..rows-1 in bands; returns when all bands are done. */
    void run (int rows, Job job, void* context);

    int workerCount() const noexcept { return (int) workers.size(); }

private:
    bool startWorkers (int count, const ThreadStarter& starter);
    void stopWorkers();
    void workerLoop();
    void takeBands();

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, done;
    int generation = 0;
    int pending = 0;
    bool stop = false;
    Job job = nullptr;
    void* context = nullptr;
    int rows = 0;
    int bands = 0;
    std::atomic<int> nextBand { 0 };

    BandPool (const BandPool&) = delete;
    BandPool& operator= (const BandPool&) = delete;
};
} // namespace sennwick::ui
