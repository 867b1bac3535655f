#pragma once

#include <cstdint>

namespace sennwick::ui
{
/** One source as the stage renderer draws it; filled by the stage view. */
struct RenderSource
{
    double x = 0.0;                     ///< world x, metres
    double y = 0.0;                     ///< world y, metres
    double height = 0.0;                ///< above the floor, metres
    std::uint32_t colour = 0xffffffffu; ///< ARGB; red, green and blue colour its light
    float widthFactor = 0.0f;           ///< width x 0.01 for a stereo input, 0 for mono

    /** True when any field differs (a NaN differs from everything, itself included). */
    bool differsFrom (const RenderSource& other) const noexcept
    {
        return x != other.x || y != other.y || height != other.height || colour != other.colour
            || widthFactor != other.widthFactor;
    }
};
} // namespace sennwick::ui
