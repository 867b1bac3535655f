#pragma once

#include "engine/FilterDesign.h"

#include <array>
#include <cstdint>

namespace sennwick::engine
{

/** One early reflection as a tap on the input: the key names its path across updates. */
struct ReflectionTap
{
    std::uint32_t key = 0;
    int delay = 1;            ///< samples after the direct sound
    float gain = 0.0f;        ///< linear
    std::uint8_t unit = 0;    ///< filter unit 0..5 (0..2 left output, 3..5 right)
    std::uint8_t channel = 0; ///< input channel 0 or 1
};

/** The wall colouring of one filter unit. */
struct UnitShaping
{
    float lowShelfDb = 0.0f;  ///< at 300 Hz
    float highShelfDb = 0.0f; ///< at 3 kHz
    float lossDb = 0.0f;      ///< absorption at 8 kHz (or 0.49 fs when lower)
};

/** The sections a unit's shaping designs to, and the corners they were designed at. */
struct UnitFilters
{
    BiquadCoeffs lowShelf, highShelf;
    OnePoleCoeffs absorption;
};

struct UnitCorners
{
    FrequencyPoint lowShelf {}, highShelf {}, absorption {};

    bool operator== (const UnitCorners& o) const noexcept
    {
        const auto same = [] (const FrequencyPoint& a, const FrequencyPoint& b)
        { return a.c1 == b.c1 && a.s1 == b.s1 && a.c2 == b.c2 && a.s2 == b.s2; };
        return same (lowShelf, o.lowShelf) && same (highShelf, o.highShelf) && same (absorption, o.absorption);
    }
};

/** Up to 640 reflection taps sorted ascending by key, and the shaping of the six units.
    Filled by the path computation and read by the early reflections, on one thread. */
struct ReflectionList
{
    static constexpr int maxTaps = 640;
    static constexpr int unitCount = 6;

    int count = 0;
    std::array<ReflectionTap, maxTaps> taps {};
    std::array<UnitShaping, unitCount> units {};

    /** When designed is set, filters holds the units' shapings designed at corners, so that a
        renderer with the same corners need not design them again. */
    bool designed = false;
    UnitCorners corners {};
    std::array<UnitFilters, unitCount> filters {};
};

} // namespace sennwick::engine
