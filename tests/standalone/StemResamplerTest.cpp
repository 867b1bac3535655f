/*
 * Converts generated signals with the resampler and checks the result against exact values: sines
 * for accuracy and for the filter, a constant for the edge of the source, and one set of jobs on
 * different thread counts for identical output. Work is handed over either as a ResampleQueue that
 * runResampleJobs empties, or in batches to a ResampleRunner that also keeps account of waiting
 * decode buffers. Jobs carry plain pointers, so sources and outputs have to stay in place until
 * the work is done or the runner is gone.
 */
#include "standalone/StemResampler.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace sennwick::standalone;

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine (double frequency, double rate, int length, double amplitude = 0.5)
{
    std::vector<float> v ((size_t) length);
    for (int i = 0; i < length; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2 * kPi * frequency * i / rate));
    return v;
}

std::vector<float> resample (const std::vector<float>& source, double from, double to, int threads = 0)
{
    // from / to is the step in source samples for one output sample, and a partial last sample is
    // dropped: 300000 samples from 44100 to 48000 have a step of 0.91875 and give 326530.
    const int length = (int) std::floor (source.size() / (from / to));
    std::vector<float> out ((size_t) length);
    ResampleQueue queue;
    queue.jobs.push_back ({ source.data(), (std::int32_t) source.size(), out.data(), length, from / to });
    runResampleJobs (queue, threads);
    return out;
}

/** The error of a converted sine against the exact sine at the new rate, in dB relative to
    the sine, away from both ends. */
double errorAgainstSine (double frequency, double from, double to)
{
    const double amplitude = 0.5;
    // Long enough that the output is worked in more than one span.
    const auto out = resample (sine (frequency, from, 300000, amplitude), from, to);
    double error = 0, signal = 0;
    // Near the ends part of the kernel lies outside the source, so 200 samples are left out on
    // each side. Written as n + 200 because size() - 200 would wrap around for a short output.
    for (size_t n = 200; n + 200 < out.size(); ++n)
    {
        const double exact = amplitude * std::sin (2 * kPi * frequency * (double) n / to);
        error += (out[n] - exact) * (out[n] - exact);
        signal += exact * exact;
    }
    // A ratio of powers, hence 10 and not 20. At -130 dB the error's amplitude is about 3e-7 of
    // the sine's.
    return 10 * std::log10 (error / signal);
}

double rms (const std::vector<float>& v, size_t from, size_t to)
{
    // Covers from up to but not including to; an empty range would divide by zero.
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

TEST (StemResampler, SineFrom44100To48000IsAccurate)
{
    const double at1k = errorAgainstSine (1000.0, 44100.0, 48000.0);
    const double at15k = errorAgainstSine (15000.0, 44100.0, 48000.0);
    // Puts the measured errors into the test report, so a loss of accuracy can be seen before it
    // reaches the limits.
    RecordProperty ("error_1k_dB", std::to_string (at1k));
    RecordProperty ("error_15k_dB", std::to_string (at15k));
    EXPECT_LT (at1k, -130.0);
    EXPECT_LT (at15k, -100.0);
}

TEST (StemResampler, DownsamplingFiltersAboveTheNewNyquist)
{
    // Halving the rate: a tone at 0.75 of the old Nyquist would alias; the 0.485 cutoff removes
    // it, while a tone at a quarter of it passes at unity.
    const auto blocked = resample (sine (16537.5, 44100.0, 44100), 44100.0, 22050.0);
    // Unfiltered, 16537.5 Hz would fold at the new rate to 22050 - 16537.5 = 5512.5 Hz, which is
    // the very tone that has to pass here.
    const auto passed = resample (sine (5512.5, 44100.0, 44100), 44100.0, 22050.0);
    // The RMS of a sine is its peak over the square root of 2, about 0.354 for 0.5.
    const double amplitude = 0.5 / std::sqrt (2.0);
    EXPECT_LT (20 * std::log10 (rms (blocked, 200, blocked.size() - 200) / amplitude), -80.0);
    EXPECT_NEAR (rms (passed, 200, passed.size() - 200) / amplitude, 1.0, 1e-3);
}

TEST (StemResampler, TapsBeforeTheStartAreSilence)
{
    // Output sample 0 reads source -31..32; only 0..32 exist.
    const std::vector<float> ones (1000, 1.0f);
    const auto out = resample (ones, 44100.0, 48000.0);
    double expected = 0;
    // Tap 0 falls on source -31, so tap 31 is the first on a real sample. As the source is all
    // ones, the output is the plain sum of the remaining coefficients.
    for (int tap = 31; tap < kResampleTaps; ++tap)
        expected += (float) resampleKernelValue (0, tap, 0.97);
    EXPECT_NEAR (out[0], expected, 1e-6);
    // Output 400 lies at source 367.5, where every tap finds a one: the whole kernel has to add up
    // to unity.
    EXPECT_NEAR (out[400], 1.0, 1e-4);
}

TEST (StemResampler, OneAndManyThreadsGiveIdenticalSamples)
{
    std::vector<std::vector<float>> sources;
    // Jobs of unequal length, so that threads do not finish them in step.
    for (int j = 0; j < 9; ++j)
        sources.push_back (sine (300.0 + 700.0 * j, 44100.0, 20000 + 1000 * j));
    sources.push_back (sine (1234.0, 44100.0, 700000)); // worked in several spans

    auto convert = [&] (int threads) {
        std::vector<std::vector<float>> outs;
        ResampleQueue queue;
        for (auto& s : sources)
            outs.emplace_back ((size_t) std::floor (s.size() / (44100.0 / 48000.0)));
        for (size_t j = 0; j < sources.size(); ++j)
            queue.jobs.push_back ({ sources[j].data(), (std::int32_t) sources[j].size(), outs[j].data(),
                                    (std::int32_t) outs[j].size(), 44100.0 / 48000.0 });
        // No job uses this buffer of 16 floats, 64 bytes. It is there to show that the run also
        // frees the buffers and sets the byte count back.
        queue.buffers.push_back (std::make_unique<juce::AudioBuffer<float>> (1, 16));
        queue.bytes = 64;
        runResampleJobs (queue, threads);
        EXPECT_TRUE (queue.jobs.empty() && queue.buffers.empty());
        EXPECT_EQ (queue.bytes, 0);
        return outs;
    };

    // Compared without tolerance: how the spans fall to the threads must not change a single
    // sample.
    EXPECT_EQ (convert (1), convert (8));
    EXPECT_EQ (convert (1), convert (0));
}

TEST (StemResampler, ThreadCountFollowsTheMachine)
{
    const int h = (int) std::thread::hardware_concurrency();
    EXPECT_EQ (defaultResampleThreads (1), 1);
    // One thread is left free on a machine with several, so 8 give 7. hardware_concurrency may
    // return 0 when it does not know, which counts as 1.
    EXPECT_EQ (defaultResampleThreads (1000), h >= 2 ? h - 1 : 1);
}

TEST (StemResampler, RunnerBoundsTheWaitingDecodeBuffersAndCanBeDropped)
{
    const auto source = sine (440.0, 44100.0, 300000);
    // 320000 outputs at a step of 0.91875 reach source sample 294000, inside the 300000 there are.
    std::vector<std::vector<float>> outs (6, std::vector<float> (320000));
    auto batch = [&] (size_t i) {
        std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers;
        // The job reads source, not this buffer, which only gives the runner bytes to account for.
        buffers.push_back (std::make_unique<juce::AudioBuffer<float>> (1, 1000)); // 4000 bytes
        return std::make_pair (std::vector<ResampleJob> { { source.data(), 300000, outs[i].data(), 320000, 44100.0 / 48000.0 } },
                               std::move (buffers));
    };

    {
        ResampleRunner runner (0); // no workers: nothing runs until the caller helps
        for (size_t i = 0; i < 3; ++i)
        {
            auto [jobs, buffers] = batch (i);
            runner.add (std::move (jobs), std::move (buffers));
        }
        EXPECT_EQ (runner.bytesWaiting(), 12000);
        sennwick::test::returnsWithin (std::chrono::seconds (60), "running the runner down to 4000 bytes waiting",
                                       [&] { runner.runUntilWaiting (4000); });
        // A bound, not an exact figure: the runner may stop lower.
        EXPECT_LE (runner.bytesWaiting(), 4000);
        sennwick::test::returnsWithin (std::chrono::seconds (60), "finishing the runner", [&] { runner.finish(); });
        EXPECT_EQ (runner.bytesWaiting(), 0);
        // Both batches convert the same source, so it must not matter at which of the two calls
        // each was worked.
        EXPECT_EQ (outs[0], outs[2]);
    }
    {
        // Dropped with work still queued: it waits for what runs and leaves the rest.
        auto runner = std::make_unique<ResampleRunner> (2);
        for (size_t i = 3; i < 6; ++i)
        {
            auto [jobs, buffers] = batch (i);
            runner->add (std::move (jobs), std::move (buffers));
        }
        // Workers may write to outs until reset returns, so outs is declared outside this block.
        // Some jobs may never have run, so the samples are not compared.
        sennwick::test::returnsWithin (std::chrono::seconds (60), "dropping the runner with work queued", [&] { runner.reset(); });
    }
}
