/*
 * Measures how long a track has been quiet, in samples carried from block to block. The input
 * index found before rendering decides in shouldRender whether to render, and the same index then
 * lets afterRender extend or restart the count.
 */
#include "core/plugin/SilenceSleep.h"

#include <algorithm>
#include <cmath>

namespace sennwick
{
namespace
{
    constexpr float kQuietLevel = 1.0e-6f;
}

void SilenceSleep::prepare (double sampleRate) noexcept
{
    sleeping = false;
    quiet = 0;
    hold = std::lround (sampleRate * 0.25);
}

int SilenceSleep::lastNonZeroInput (const float* left, const float* right, int n) noexcept
{
    for (int i = n - 1; i >= 0; --i)
        if (left[i] != 0.0f || (right != nullptr && right[i] != 0.0f))
            return i;
    return -1;
}

bool SilenceSleep::shouldRender (int lastInput) noexcept
{
    if (sleeping && lastInput < 0)
        return false;
    sleeping = false;
    return true;
}

bool SilenceSleep::afterRender (float* left, float* right, int n, int lastInput) noexcept
{
    int last = lastInput;
    for (int j = n - 1; j > lastInput; --j)
    {
        if (std::abs (left[j]) >= kQuietLevel || std::abs (right[j]) >= kQuietLevel)
        {
            last = j;
            break;
        }
    }

    // Any sound in this block discards the quiet run from earlier blocks.
    const auto quietBefore = last < 0 ? quiet : 0;
    const int first = last + 1;
    const auto remaining = hold - quietBefore;

    // With a hold of 12000 and 512-sample blocks, 23 quiet blocks count 11776, so the next sleeps
    // from sample 224.
    if (first >= n || n - first < remaining)
    {
        quiet = quietBefore + (n - first);
        return false;
    }

    const auto start = first + (int) std::max<std::int64_t> (remaining, 0);
    std::fill (left + start, left + n, 0.0f);
    std::fill (right + start, right + n, 0.0f);
    sleeping = true;
    quiet = 0;
    return true;
}
} // namespace sennwick
