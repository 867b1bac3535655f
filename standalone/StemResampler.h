#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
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

/** The jobs of a load with the decode buffers they read, owned until the jobs have run. */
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

/** Runs every queued job on up to threadCount threads (the calling thread among them; 0 means
    defaultResampleThreads), then empties the queue and frees its decode buffers. Throws
    std::bad_alloc when a thread could not make its kernel table; the others finish first. */
void runResampleJobs (ResampleQueue& queue, int threadCount = 0);

/** The kernel entry for one phase and tap at a cutoff (a fraction of the source Nyquist). */
double resampleKernelValue (int phase, int tap, double cutoff) noexcept;
} // namespace sennwick::standalone
