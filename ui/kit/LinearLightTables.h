#pragma once

#include <array>
#include <cstdint>

namespace sennwick::ui::art
{
/** The sRGB transfer functions as tables: 256 bytes to linear light, and 65536 linear
    steps back to bytes. Made once per process; safe to read from any thread. */
struct LinearLightTables
{
    std::array<float, 256> toLinear {};
    std::array<std::uint8_t, 65536> toSrgb {};
};

/** The process-wide tables (made on the first call, under the language's thread-safe
    initialisation of statics, then only read: the stage renderer's workers call this too). */
const LinearLightTables& linearLightTables();

/** The sRGB byte of a linear-light value; below 0 gives 0, above 1 gives 255, NaN gives 0. */
std::uint8_t linearToSrgbByte (const LinearLightTables& tables, float value) noexcept;
} // namespace sennwick::ui::art
