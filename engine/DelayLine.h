#pragma once

#include <cstddef>
#include <vector>

namespace sennwick::engine
{

/** Circular float buffer of power-of-two size. Readers compute their own read index
    from writeIndex and a delay, masked. Sized on the message thread (prepare), used on
    the audio thread. */
struct DelayLine
{
    std::vector<float> buffer;
    int mask = 0;
    int writeIndex = 0;

    /** Resizes to the smallest power of two not below minimumSize (at least 1), zeroed. */
    void resize (int minimumSize);

    /** Zeroes the whole buffer and sets the write index to 0. */
    void clear() noexcept;

    int size() const noexcept { return int (buffer.size()); }

    /** Writes one sample at the write index and advances it. */
    void push (float x) noexcept
    {
        buffer[std::size_t (writeIndex)] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** The sample written delay samples before the next write (delay 1 = the last one). */
    float read (int delay) const noexcept { return buffer[std::size_t ((writeIndex - delay) & mask)]; }
};

/** The smallest power of two not below n (at least 1). */
int nextPowerOfTwo (int n) noexcept;

} // namespace sennwick::engine
