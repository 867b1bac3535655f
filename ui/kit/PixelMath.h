#pragma once

#include <cmath>

// Float-to-integer conversions of the pixel code: the value is clamped before it is
// converted (a conversion of an out-of-range float is undefined), and NaN counts as 0.
namespace sennwick::ui::art
{
/** Truncates toward zero into lo..hi; NaN gives 0 clamped into lo..hi. */
inline int truncateClamped (float value, int lo, int hi) noexcept
{
    if (std::isnan (value))
        value = 0.0f;
    if (value <= (float) lo)
        return lo;
    if (value >= (float) hi)
        return hi;
    return (int) value;
}

/** Nearest integer, ties to even, into lo..hi; NaN gives 0 clamped into lo..hi. */
inline int roundEvenClamped (float value, int lo, int hi) noexcept
{
    if (std::isnan (value))
        value = 0.0f;
    if (value <= (float) lo)
        return lo;
    if (value >= (float) hi)
        return hi;
    return (int) std::nearbyint (value);
}
} // namespace sennwick::ui::art
