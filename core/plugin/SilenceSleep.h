#pragma once
#include <cstdint>

namespace sennwick
{
/** Puts a track to sleep once its input is silent and its rendered output has stayed below
    1e-6 for a quarter of a second, and wakes it on the first block whose input is not silent.

    Audio thread only, apart from prepare(), which the message thread calls while the audio
    thread is not rendering (not asserted: a Linux host prepares plug-ins on a thread of its
    own that JUCE's message thread is not). */
class SilenceSleep
{
public:
    /** The hold becomes nearest (sampleRate x 0.25) samples; awake, no quiet samples counted. */
    void prepare (double sampleRate) noexcept;

    /** The highest index below n at which left (or, when given, right) is not 0 (a NaN counts
        as not 0); -1 when the whole input is zero. */
    static int lastNonZeroInput (const float* left, const float* right, int n) noexcept;

    /** Decides whether a block is rendered: false while asleep and the block's input is silent
        (lastInput = -1); otherwise the sleep ends and the result is true. */
    bool shouldRender (int lastInput) noexcept;

    /** Counts the rendered block's quiet tail. When the hold ends inside the block, zeroes both
        channels from that sample on, goes to sleep and returns true: the caller then resets
        its engine. */
    bool afterRender (float* left, float* right, int n, int lastInput) noexcept;

    bool isSleeping() const noexcept { return sleeping; }
    std::int64_t quietSamples() const noexcept { return quiet; }
    std::int64_t holdSamples() const noexcept { return hold; }

private:
    bool sleeping = false;
    std::int64_t quiet = 0;
    std::int64_t hold = 12000;
};
} // namespace sennwick
