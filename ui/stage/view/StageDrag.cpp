/*
 * Keeps the dragged sources' start positions and turns a pointer position into one offset shared
 * by all of them.
 */
#include "ui/stage/view/StageDrag.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
void StageDrag::clear()
{
    *this = StageDrag {};
}

const DragStart* StageDrag::startOf (const stage::Uuid& uuid) const noexcept
{
    for (const auto& s : starts)
        if (s.uuid == uuid)
            return &s;
    return nullptr;
}

bool StageDrag::passesThreshold (float dx, float dy) noexcept
{
    const double d = std::hypot ((double) dx, (double) dy);
    // A distance of 2.5 rounds to 2 and fails, while 2.6 rounds to 3 and passes.
    return std::nearbyint (d) >= 3.0; // the default rounding mode takes halves to even
}

void StageDrag::clampedOffset (float x, float z, float& dx, float& dz) const noexcept
{
    dx = x - anchorX;
    dz = z - anchorZ;
    if (! std::isfinite (dx))
        dx = 0.0f;
    if (! std::isfinite (dz))
        dz = 0.0f;
    // Starts at z 0.2 and 0.7 with dz 0.5 give 0.5, then 0.3. std::max keeps each upper bound from
    // falling below its lower one, as std::clamp requires.
    for (const auto& s : starts)
    {
        dz = std::clamp (dz, -s.z, std::max (-s.z, 1.0f - s.z));
        dx = std::clamp (dx, -1.0f - s.x, std::max (-1.0f - s.x, 1.0f - s.x));
    }
}
} // namespace sennwick::ui
