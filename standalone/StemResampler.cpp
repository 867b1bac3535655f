#include "standalone/StemResampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <thread>

namespace sennwick::standalone
{
namespace
{
constexpr int kCentreTap = kResampleTaps / 2 - 1; // output sample n reads source b - 31 .. b + 32

/** One thread's kernel: (phases + 1) rows of taps, so phase + 1 is always a row. */
struct KernelTable
{
    std::vector<float> values;
    double cutoff = 0.0;

    bool build (double c) noexcept
    {
        try
        {
            values.resize ((size_t) (kResamplePhases + 1) * kResampleTaps);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (int h = 0; h <= kResamplePhases; ++h)
            for (int i = 0; i < kResampleTaps; ++i)
                values[(size_t) h * kResampleTaps + (size_t) i] = (float) resampleKernelValue (h, i, c);
        cutoff = c;
        return true;
    }
};

thread_local KernelTable kernelTable;

struct WorkerContext
{
    const std::vector<ResampleJob>& jobs;
    std::atomic<std::int64_t> next { 0 };
    std::atomic<bool> failed { false };
};

void runJob (const ResampleJob& job, const float* table) noexcept
{
    const auto length = (std::int64_t) job.sourceLength;
    for (std::int32_t n = 0; n < job.destinationLength; ++n)
    {
        const double p = (double) n * job.ratio;
        const double base = std::floor (p);
        const double f = p - base;
        const double scaled = f * kResamplePhases;
        const int phase = std::min ((int) scaled, kResamplePhases - 1);
        const double t = scaled - phase;
        const float* row = table + (size_t) phase * kResampleTaps;
        const float* nextRow = row + kResampleTaps;

        const auto first = (std::int64_t) base - kCentreTap;
        // Taps whose source index falls outside the channel count as silence.
        const int lo = (int) std::clamp<std::int64_t> (-first, 0, kResampleTaps);
        const int hi = (int) std::clamp<std::int64_t> (length - first, 0, kResampleTaps);
        const float* src = job.source + first;

        double sum = 0.0;
        for (int i = lo; i < hi; ++i)
            sum += ((double) (nextRow[i] - row[i]) * t + (double) row[i]) * (double) src[i];
        job.destination[n] = (float) sum;
    }
}

void resampleWorker (WorkerContext& context) noexcept
{
    const auto count = (std::int64_t) context.jobs.size();
    for (;;)
    {
        const auto k = context.next.fetch_add (1);
        if (k >= count)
            return;
        const auto& job = context.jobs[(size_t) k];
        const double cutoff = std::min (1.0 / job.ratio, 1.0) * 0.97;
        if (cutoff != kernelTable.cutoff && ! kernelTable.build (cutoff))
        {
            context.failed = true;
            return;
        }
        runJob (job, kernelTable.values.data());
    }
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

int defaultResampleThreads (int jobCount)
{
    const auto h = (int) std::thread::hardware_concurrency();
    return std::max (1, h >= 2 ? std::min (jobCount, h - 1) : 1);
}

void runResampleJobs (ResampleQueue& queue, int threadCount)
{
    if (queue.jobs.empty())
        return;

    WorkerContext context { queue.jobs };
    const int runners = std::clamp (threadCount > 0 ? threadCount : defaultResampleThreads ((int) queue.jobs.size()),
                                    1, (int) queue.jobs.size());
    std::vector<std::thread> threads;
    for (int i = 1; i < runners; ++i)
    {
        // A thread that cannot start leaves its share to the ones that run.
        try
        {
            threads.emplace_back ([&context] { resampleWorker (context); });
        }
        catch (const std::exception&)
        {
            break;
        }
    }
    resampleWorker (context);
    for (auto& t : threads)
        t.join();

    queue.jobs.clear();
    queue.buffers.clear();
    queue.bytes = 0;
    if (context.failed)
        throw std::bad_alloc();
}
} // namespace sennwick::standalone
