/*
 * Computes the sRGB curves once into two lookup tables, so that pixel code can convert by
 * indexing.
 */
#include "ui/kit/LinearLightTables.h"

#include "ui/kit/PixelMath.h"

#include <cmath>
#include <memory>

namespace sennwick::ui::art
{
namespace
{
// Built on the heap, as the tables take about 66 KB.
std::unique_ptr<LinearLightTables> makeTables()
{
    auto tables = std::make_unique<LinearLightTables>();
    for (int i = 0; i < 256; ++i)
    {
        const double c = i / 255.0;
        tables->toLinear[(size_t) i] = (float) (c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4));
    }
    // Index 65535 stands for linear 1.0, so callers must scale by 65535, not 65536.
    for (int j = 0; j < 65536; ++j)
    {
        const double l = j / 65535.0;
        const double v = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow (l, 1.0 / 2.4) - 0.055;
        const double byte = std::round (255.0 * v); // halves away from zero
        tables->toSrgb[(size_t) j] = (std::uint8_t) (byte < 0.0 ? 0.0 : (byte > 255.0 ? 255.0 : byte));
    }
    return tables;
}
} // namespace

const LinearLightTables& linearLightTables()
{
    static const std::unique_ptr<LinearLightTables> tables = makeTables();
    return *tables;
}

std::uint8_t linearToSrgbByte (const LinearLightTables& tables, float value) noexcept
{
    // Adding 0.5 before truncating rounds to the nearest step: 0.5 gives 32768.
    return tables.toSrgb[(size_t) truncateClamped (value * 65535.0f + 0.5f, 0, 65535)];
}
} // namespace sennwick::ui::art
