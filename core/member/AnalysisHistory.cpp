#include "core/member/AnalysisHistory.h"

#include <algorithm>
#include <cmath>

namespace sennwick
{
void AnalysisHistory::prepare (double rate) noexcept
{
    decimationFactor = (std::int32_t) std::max (1L, std::lround (rate / 24000.0));
    frameRate.store (rate / decimationFactor, std::memory_order_relaxed);
    accumulator = 0.0f;
    count = 0;
    position = 0;
    filling = 0;
    // The empty ring is published like a frame swap rather than by zeroing the counter, so the
    // counter never returns to a value a reader may still hold from before.
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    ready.store (-1, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
    sampleRate.store (rate, std::memory_order_relaxed);
}

void AnalysisHistory::completeFrame() noexcept
{
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    ready.store (filling, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
    // The frame about to be filled may still be under a reader's copy: the fence orders the
    // new sequence value before those writes, so that reader's second look sees the change.
    std::atomic_thread_fence (std::memory_order_release);
    filling = 1 - filling;
    position = 0;
}

void AnalysisHistory::push (const float* left, const float* right, int n) noexcept
{
    if (n < 1)
        return;

    double sumOfSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float m = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        sumOfSquares += (double) m * m;
        accumulator += m;
        if (++count >= decimationFactor)
        {
            buffers[(size_t) filling][(size_t) position].store (accumulator / (float) decimationFactor, std::memory_order_relaxed);
            accumulator = 0.0f;
            count = 0;
            if (++position == frameSize)
                completeFrame();
        }
    }

    const float ms = (float) (sumOfSquares / n);
    const float previous = follower.load (std::memory_order_relaxed);
    const double tau = ms > previous ? 0.01 : 0.3;
    const double c = std::exp (-n / (tau * sampleRate.load (std::memory_order_relaxed)));
    const float next = previous + (float) (1.0 - c) * (ms - previous);
    // A block holding a NaN or an infinity would otherwise leave the level unreadable for
    // good: the follower starts again from silence instead.
    follower.store (std::isfinite (next) ? next : 0.0f, std::memory_order_relaxed);
}

bool AnalysisHistory::copyNewestFrame (std::span<float, frameSize> dest) const noexcept
{
    const auto before = sequence.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;
    const auto index = ready.load (std::memory_order_relaxed);
    if (index < 0)
        return false;
    const auto& frame = buffers[(size_t) index];
    for (size_t i = 0; i < (size_t) frameSize; ++i)
        dest[i] = frame[i].load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);
    return sequence.load (std::memory_order_relaxed) == before;
}
} // namespace sennwick
