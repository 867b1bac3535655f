/*
 * Sizes and zeroes the circular buffer; a power-of-two size lets a mask wrap the indices.
 */
#include "engine/DelayLine.h"

#include <algorithm>

namespace sennwick::engine
{

int nextPowerOfTwo (int n) noexcept
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}

// A request for 1000 samples gives 1024 and mask 1023.
void DelayLine::resize (int minimumSize)
{
    const int size = nextPowerOfTwo (std::max (minimumSize, 1));
    buffer.assign (std::size_t (size), 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace sennwick::engine
