#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sennwick::standalone
{
/** One channel of one stem to convert: reads sourceLength samples, writes destinationLength.
    ratio is the source rate over the destination rate (the source step per output sample). */
struct ResampleJob
{
    const float* source = nullptr;
    std::int32_t sourceLength = 0;
    float* destination = nullptr;
    std::int32_t destinationLength = 0;
    double ratio = 1.0;
};

/** A batch of jobs with the decode buffers they read, owned until the jobs have run, for
    runResampleJobs. */
struct ResampleQueue
{
    std::vector<ResampleJob> jobs;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers;
    std::int64_t bytes = 0;
};

/** Taps and phases of the windowed-sinc kernel. */
inline constexpr int kResampleTaps = 64;
inline constexpr int kResamplePhases = 512;

/** The number of threads runResampleJobs uses for a count of work items when not told
    otherwise: min (items, hardware threads - 1), at least 1. Each job is worked in spans of
    2^18 output samples, so that long stems share out over every thread. */
int defaultResampleThreads (int itemCount);

/** Runs resampling jobs on worker threads while the caller goes on queueing more, so that a
    load decodes its next stem while the channels of the last one convert. Every call comes
    from the one thread that made it (the message thread of a load). */
class ResampleRunner
{
public:
    /** workers: threads besides the caller; -1 takes the hardware threads less two (one for
        the caller, which decodes meanwhile and helps at the end). */
    explicit ResampleRunner (int workers = -1);
    /** Drops the jobs not yet started and waits for the running ones. */
    ~ResampleRunner();

    /** Hands over jobs with the decode buffers they read; the buffers are freed once the
        jobs have run. Starts the workers on first use. */
    void add (std::vector<ResampleJob> jobs, std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers);

    /** Bytes held by decode buffers whose jobs have not all run. */
    std::int64_t bytesWaiting() const;

    /** Works on the jobs on the calling thread too until at most limit bytes wait (with a
        negative limit, until every job has run). */
    void runUntilWaiting (std::int64_t limit);

    /** Runs every job handed over, with the calling thread helping, and ends the workers.
        Throws std::bad_alloc when a thread could not make its kernel table. */
    void finish();

private:
    struct Batch;
    struct Task;
    bool takeAndRun (std::unique_lock<std::mutex>&);
    void work();

    int workerCount;
    mutable std::mutex mutex;
    std::condition_variable wake, progress;
    std::deque<Task> tasks;
    std::list<Batch> batches;
    std::int64_t waitingBytes = 0;
    std::int64_t pendingTasks = 0;
    bool closing = false;
    std::atomic<bool> failed { false };
    std::vector<std::thread> threads;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (ResampleRunner)
};

/** Runs every queued job on up to threadCount threads (the calling thread among them; 0 means
    defaultResampleThreads), then empties the queue and frees its decode buffers. Throws
    std::bad_alloc when a thread could not make its kernel table; the others finish first. */
void runResampleJobs (ResampleQueue& queue, int threadCount = 0);

/** The kernel entry for one phase and tap at a cutoff (a fraction of the source Nyquist). */
double resampleKernelValue (int phase, int tap, double cutoff) noexcept;
} // namespace sennwick::standalone
