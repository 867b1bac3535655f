#pragma once

#include <cmath>
#include <cstdint>

// The engine's own rules for reading its parameter block. Every float goes through
// clampValue, so a NaN or infinity in the block never reaches the audio path; the probe uses
// the same rules so that what is drawn is what is heard.

namespace sennwick::engine
{

/** min(max(v, lo), hi), where a NaN yields lo (std::clamp would pass it through). */
constexpr float clampValue (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

constexpr double clampValue (double v, double lo, double hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

/** v to the nearest whole number, halves away from zero; NaN gives 0 and the result is
    limited to the int range. */
inline std::int64_t nearestInteger (double v) noexcept
{
    if (! (v == v))
        return 0;
    const double c = clampValue (v, -9.0e18, 9.0e18);
    // As std::round, without the call: from 2^52 up every double is whole; below it the
    // truncation and the remainder are exact.
    if (! (std::abs (c) < 4503599627370496.0))
        return std::int64_t (c);
    const std::int64_t t = std::int64_t (c);
    const double rest = c - double (t);
    return rest >= 0.5 ? t + 1 : rest <= -0.5 ? t - 1 : t;
}

constexpr int engineRoomIndex (int room) noexcept { return room >= 0 && room <= 5 ? room : 0; }
constexpr int engineArrayIndex (int array) noexcept { return array >= 0 && array <= 2 ? array : 0; }
constexpr int engineMonitorMode (int monitor) noexcept { return monitor >= 0 && monitor <= 4 ? monitor : 0; }
constexpr int engineEcoFlag (int eco) noexcept { return eco == 1 ? 1 : 0; }

constexpr float engineSize (float size) noexcept { return clampValue (size, 0.7f, 1.4f); }
constexpr float engineBright (float bright) noexcept { return clampValue (bright, -1.0f, 1.0f); }
constexpr float enginePreDelayMs (float ms) noexcept { return clampValue (ms, 0.0f, 30.0f); }

} // namespace sennwick::engine
