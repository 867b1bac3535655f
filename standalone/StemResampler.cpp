#include "standalone/StemResampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace sennwick::standalone
{
namespace
{
constexpr int kCentreTap = kResampleTaps / 2 - 1; // output sample n reads source b - 31 .. b + 32

/** One thread's kernel: (phases + 1) rows of taps, so phase + 1 is always a row. The entries
    are floats, kept here widened to double, and beside them the difference of each row to the
    next, which the interpolation between phases scales (exact in double). */
struct KernelTable
{
    std::vector<double> values, steps;
    double cutoff = 0.0;

    bool build (double c) noexcept
    {
        const auto size = (size_t) (kResamplePhases + 1) * kResampleTaps;
        try
        {
            values.resize (size);
            steps.resize (size);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (int h = 0; h <= kResamplePhases; ++h)
            for (int i = 0; i < kResampleTaps; ++i)
                values[(size_t) h * kResampleTaps + (size_t) i] = (double) (float) resampleKernelValue (h, i, c);
        for (size_t k = 0; k + kResampleTaps < size; ++k)
            steps[k] = values[k + kResampleTaps] - values[k];
        cutoff = c;
        return true;
    }
};

thread_local KernelTable kernelTable;

/** A stretch of one job's output: the unit the threads take, so that a few long stems still
    keep every thread busy to the end. Each output sample depends only on its own index, so
    the spans give the same samples as the whole job. */
struct Span
{
    const ResampleJob* job;
    std::int32_t begin, end;
};

constexpr std::int32_t kSpanLength = 1 << 18;

// The vectors below never cross a call (always inlined), so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Four floats and four doubles as the compiler's vector types, so the taps are worked in
// vector lanes on whatever vector unit the target has.
typedef float Floats4 __attribute__ ((vector_size (16)));
typedef double Doubles4 __attribute__ ((vector_size (32)));

struct DotPair
{
    double onRow, onStep;
};

__attribute__ ((always_inline)) inline Doubles4 load4 (const float* p) noexcept
{
    Floats4 v;
    std::memcpy (&v, p, sizeof (v));
    return __builtin_convertvector (v, Doubles4);
}

__attribute__ ((always_inline)) inline Doubles4 load4 (const double* p) noexcept
{
    Doubles4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

__attribute__ ((always_inline)) inline DotPair fullDot (const double* row, const double* step, const float* src) noexcept
{
    Doubles4 a0 {}, a1 {}, b0 {}, b1 {};
    for (int i = 0; i < kResampleTaps; i += 8)
    {
        const auto x0 = load4 (src + i), x1 = load4 (src + i + 4);
        a0 += load4 (row + i) * x0;
        a1 += load4 (row + i + 4) * x1;
        b0 += load4 (step + i) * x0;
        b1 += load4 (step + i + 4) * x1;
    }
    const auto a = a0 + a1, b = b0 + b1;
    return { (a[0] + a[1]) + (a[2] + a[3]), (b[0] + b[1]) + (b[2] + b[3]) };
}

__attribute__ ((always_inline)) inline DotPair partialDot (const double* row, const double* step, const float* src, int count) noexcept
{
    double a = 0.0, b = 0.0;
    for (int i = 0; i < count; ++i)
    {
        a += row[i] * (double) src[i];
        b += step[i] * (double) src[i];
    }
    return { a, b };
}

// Built twice, for AVX2 and for the baseline, and picked when the program loads: the wider
// lanes halve the work on machines that have them. ThreadSanitizer cannot start a program whose
// functions are picked that early, so its builds keep the baseline only.
#if defined(__x86_64__) && ! defined(__SANITIZE_THREAD__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void runSpan (const Span& span, const KernelTable& table) noexcept
{
    const auto& job = *span.job;
    const auto length = (std::int64_t) job.sourceLength;
    for (std::int32_t n = span.begin; n < span.end; ++n)
    {
        const double p = (double) n * job.ratio;
        const double base = std::floor (p);
        const double f = p - base;
        const double scaled = f * kResamplePhases;
        const int phase = std::min ((int) scaled, kResamplePhases - 1);
        const double t = scaled - phase;
        const double* row = table.values.data() + (size_t) phase * kResampleTaps;
        const double* step = table.steps.data() + (size_t) phase * kResampleTaps;

        const auto first = (std::int64_t) base - kCentreTap;
        // Taps whose source index falls outside the channel count as silence.
        const int lo = (int) std::clamp<std::int64_t> (-first, 0, kResampleTaps);
        const int hi = (int) std::clamp<std::int64_t> (length - first, 0, kResampleTaps);
        const float* src = job.source + (first + lo);
        row += lo;
        step += lo;

        // The sum of ((next - row) t + row) x source, gathered as a sum over the row and one
        // over the step to the next row, each in four lanes of doubles.
        const auto [onRow, onStep] = hi - lo == kResampleTaps ? fullDot (row, step, src) : partialDot (row, step, src, hi - lo);
        job.destination[n] = (float) (onRow + onStep * t);
    }
}

/** Runs one span on the calling thread's kernel, built first when its cutoff differs; false
    when the table could not be made. */
bool runOnThisThread (const Span& span) noexcept
{
    const double cutoff = std::min (1.0 / span.job->ratio, 1.0) * 0.97;
    if (cutoff != kernelTable.cutoff && ! kernelTable.build (cutoff))
        return false;
    runSpan (span, kernelTable);
    return true;
}
} // namespace

double resampleKernelValue (int phase, int tap, double c) noexcept
{
    const double pi = juce::MathConstants<double>::pi;
    const double x = tap - kCentreTap - (double) phase / kResamplePhases;
    const double s = std::abs (x * c) < 1e-12 ? 1.0 : std::sin (pi * x * c) / (pi * x * c);
    const double u = std::clamp ((x + kResampleTaps / 2) / kResampleTaps, 0.0, 1.0);
    const double w = 0.35875 - 0.48829 * std::cos (2 * pi * u) + 0.14128 * std::cos (4 * pi * u)
                     - 0.01168 * std::cos (6 * pi * u);
    return w * s * c;
}

int defaultResampleThreads (int itemCount)
{
    const auto h = (int) std::thread::hardware_concurrency();
    return std::max (1, h >= 2 ? std::min (itemCount, h - 1) : 1);
}

//==============================================================================================
struct ResampleRunner::Batch
{
    std::vector<ResampleJob> jobs;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers;
    std::int64_t bytes = 0;
    std::int64_t spansLeft = 0;
};

struct ResampleRunner::Task
{
    Batch* batch;
    Span span;
};

ResampleRunner::ResampleRunner (int workers)
    : workerCount (workers >= 0 ? workers : std::max (0, (int) std::thread::hardware_concurrency() - 2))
{
}

ResampleRunner::~ResampleRunner()
{
    {
        std::lock_guard lock (mutex);
        pendingTasks -= (std::int64_t) tasks.size();
        tasks.clear();
        closing = true;
    }
    wake.notify_all();
    for (auto& t : threads)
        t.join();
}

void ResampleRunner::add (std::vector<ResampleJob> jobs, std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers)
{
    std::int64_t bytes = 0;
    for (auto& b : buffers)
        bytes += (std::int64_t) b->getNumChannels() * b->getNumSamples() * (std::int64_t) sizeof (float);
    {
        std::lock_guard lock (mutex);
        auto& batch = batches.emplace_back();
        batch.jobs = std::move (jobs);
        batch.buffers = std::move (buffers);
        batch.bytes = bytes;
        for (const auto& job : batch.jobs)
            for (std::int32_t begin = 0; begin < job.destinationLength; begin += kSpanLength)
            {
                tasks.push_back ({ &batch, { &job, begin, std::min (job.destinationLength, begin + kSpanLength) } });
                ++batch.spansLeft;
            }
        pendingTasks += batch.spansLeft;
        waitingBytes += batch.spansLeft > 0 ? bytes : 0;
        if (batch.spansLeft == 0)
            batches.pop_back();
    }
    wake.notify_all();

    if (! started)
    {
        started = true;
        for (int i = 0; i < workerCount; ++i)
        {
            // A thread that cannot start leaves its share to the ones that run.
            try
            {
                threads.emplace_back ([this] { work(); });
            }
            catch (const std::system_error&)
            {
                break;
            }
        }
    }
}

std::int64_t ResampleRunner::bytesWaiting() const
{
    std::lock_guard lock (mutex);
    return waitingBytes;
}

bool ResampleRunner::takeAndRun (std::unique_lock<std::mutex>& lock)
{
    if (tasks.empty())
        return false;
    const auto task = tasks.front();
    tasks.pop_front();
    lock.unlock();
    const bool ran = runOnThisThread (task.span);
    lock.lock();

    // A span whose kernel could not be made still counts as done: the whole run fails anyway.
    if (! ran)
        failed = true;
    --pendingTasks;
    if (--task.batch->spansLeft == 0)
    {
        waitingBytes -= task.batch->bytes;
        batches.remove_if ([&] (const Batch& b) { return &b == task.batch; });
    }
    progress.notify_all();
    return ran;
}

void ResampleRunner::work()
{
    std::unique_lock lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return closing || ! tasks.empty(); });
        if (tasks.empty())
            return;
        // A thread that could not make its kernel ends; the others go on.
        if (! takeAndRun (lock))
            return;
    }
}

void ResampleRunner::runUntilWaiting (std::int64_t limit)
{
    std::unique_lock lock (mutex);
    // A negative limit waits for every job, decode buffer or not.
    while (limit < 0 ? pendingTasks > 0 : waitingBytes > limit)
    {
        if (tasks.empty() || ! takeAndRun (lock))
            progress.wait_for (lock, std::chrono::milliseconds (20));
    }
}

void ResampleRunner::finish()
{
    runUntilWaiting (-1);
    {
        std::lock_guard lock (mutex);
        closing = true;
    }
    wake.notify_all();
    for (auto& t : threads)
        t.join();
    threads.clear();
    if (failed)
        throw std::bad_alloc();
}

//==============================================================================================
void runResampleJobs (ResampleQueue& queue, int threadCount)
{
    if (queue.jobs.empty())
        return;

    std::int64_t spans = 0;
    for (const auto& job : queue.jobs)
        spans += (job.destinationLength + kSpanLength - 1) / kSpanLength;
    const int runners = threadCount > 0 ? threadCount : defaultResampleThreads ((int) std::min<std::int64_t> (spans, 1 << 20));

    ResampleRunner runner (std::max (0, runners - 1));
    runner.add (std::move (queue.jobs), std::move (queue.buffers));
    queue.jobs.clear();
    queue.buffers.clear();
    queue.bytes = 0;
    runner.finish();
}
} // namespace sennwick::standalone
