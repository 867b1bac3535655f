#pragma once
#include <cstdint>

namespace sennwick::ui
{
/** A source colour as the stage shows its light: saturation raised to min (1.7 s, max (0.8, s)),
    hue, brightness and alpha kept (ARGB in and out). */
std::uint32_t boostedSourceColour (std::uint32_t argb) noexcept;
} // namespace sennwick::ui
