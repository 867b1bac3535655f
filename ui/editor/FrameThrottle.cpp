/*
 * Measures from the last admitted call; refused calls leave that time unchanged.
 */
#include "ui/editor/FrameThrottle.h"

namespace sennwick::ui
{
bool FrameThrottle::admit (double now) noexcept
{
    if (last >= 0.0 && now - last < interval)
        return false;
    last = now;
    return true;
}
} // namespace sennwick::ui
