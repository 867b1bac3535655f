/*
 * Turns points on the room's plan into placement parameters, and picks the arrow keys' step.
 */
#include "ui/stage/view/StagePlacement.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
Placement placementAt (const engine::RoomModel& room, double roomX, double roomY) noexcept
{
    const auto& l = room.layout;
    constexpr double exponent = 0.54;
    const double listener = l.seatFrontY;
    const double nearTerm = std::pow (std::max (l.nearY - listener, 0.0), exponent);
    const double farTerm = std::pow (std::max (l.farY - listener, 0.0), exponent);

    double x = (roomX - l.centreX) / l.halfWidth;
    // Depth follows a power curve from the seat front: with the listener at 0, near at 1 and far
    // at 4, a point at 2 gives about 0.41, not 0.33.
    double z = (std::pow (std::max (roomY - listener, 1.0e-9), exponent) - nearTerm) / (farTerm - nearTerm);
    // A point that is not a number (a degenerate room or ray) stays where the stage begins.
    if (! std::isfinite (x))
        x = std::isnan (x) ? 0.0 : x;
    if (std::isnan (z))
        z = 0.0;
    // An infinite x or z gets this far and ends at a limit.
    return { (float) std::clamp (x, -1.0, 1.0), (float) std::clamp (z, 0.0, 1.0) };
}

float nudgeStepMetres (bool shift, bool command) noexcept
{
    if (shift)
        return 0.01f;
    return command ? 0.5f : 0.1f;
}
} // namespace sennwick::ui
