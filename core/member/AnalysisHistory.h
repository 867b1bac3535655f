#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace sennwick
{
/** A track's short mono history for analysis, and its level follower.

    The audio thread writes (push); another thread (the peers hub's worker) reads the newest
    complete frame and the level. The ring holds two frames of the decimated mono signal; the
    writer fills one while the other stays stable, and swaps them under a sequence counter
    (even when stable, odd while the ready index changes). Every shared value is an atomic, so
    a reader that races the writer sees a changed sequence and drops its copy instead of
    reading torn memory. */
class AnalysisHistory
{
public:
    static constexpr int frameSize = 1024;

    AnalysisHistory() = default;

    /** Sets the decimation for sampleRate (max (1, nearest (rate / 24000)), halves away from
        zero) and starts an empty ring; the level keeps its value. Message thread, while the
        audio thread is not inside push(); not asserted, since a Linux host prepares plug-ins on
        a thread of its own that JUCE's message thread is not. */
    void prepare (double sampleRate) noexcept;

    /** Adds a block: the mono signal is left, or (left + right) / 2 when right is given.
        Audio thread only; allocates nothing and takes no lock. */
    void push (const float* left, const float* right, int n) noexcept;

    /** Copies the newest complete frame into dest. Returns false, with dest unspecified, while
        no frame is complete or when the writer swapped frames during the copy. Any thread. */
    bool copyNewestFrame (std::span<float, frameSize> dest) const noexcept;

    /** The smoothed mean-square power of the mono signal. Any thread. */
    float level() const noexcept { return follower.load (std::memory_order_relaxed); }

    /** The rate of the samples in the frames: sample rate / decimation. Any thread. */
    double analysisRate() const noexcept { return frameRate.load (std::memory_order_relaxed); }

    /** Mono samples averaged into one frame sample. */
    int decimation() const noexcept { return decimationFactor; }

    /** The sequence counter, for readers that want to know whether a new frame came. */
    std::uint32_t sequenceNumber() const noexcept { return sequence.load (std::memory_order_acquire); }

private:
    void completeFrame() noexcept;

    // Shared with the reader. Relaxed atomics for the samples cost nothing on the writer's
    // side and make the reader's racing copy defined behaviour; the sequence orders them.
    std::array<std::array<std::atomic<float>, frameSize>, 2> buffers {};
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<std::int32_t> ready { -1 };
    std::atomic<double> frameRate { 24000.0 };
    std::atomic<float> follower { 0.0f };
    std::atomic<double> sampleRate { 48000.0 };

    // The writer's own state.
    float accumulator = 0.0f;
    std::int32_t count = 0;
    std::int32_t position = 0;
    std::int32_t filling = 0;
    std::int32_t decimationFactor = 2;
};
} // namespace sennwick
