/*
 * Reduces a source's stage-wide values to a key that can be compared from frame to frame and
 * turned into the probe's stage.
 */
#include "ui/stage/view/StageKey.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
namespace
{
bool sameFloat (float a, float b) noexcept
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

std::int32_t nearestWhole (float v, std::int32_t lo, std::int32_t hi) noexcept
{
    // The clamp would pass not-a-number through, and casting that to an integer is undefined, so
    // it becomes lo; 7.2 in 0..5 gives 5.
    if (std::isnan (v))
        return lo;
    return (std::int32_t) std::round (std::clamp (v, (float) lo, (float) hi));
}
} // namespace

bool StageKey::sameAs (const StageKey& o) const noexcept
{
    return room == o.room && array == o.array && sameFloat (size, o.size) && sameFloat (bright, o.bright)
        && sameFloat (amount, o.amount) && sameFloat (seat, o.seat);
}

engine::ProbeStage StageKey::probeStage() const noexcept
{
    return engine::makeProbeStage (room, array, size, bright, amount, seat);
}

StageKey stageKeyOf (const stage::Source& source) noexcept
{
    const auto& g = source.globals;
    StageKey key;
    key.room = nearestWhole (g[0], 0, 5);
    // Array is read from index 5, after seat at 4, and is capped at 1048576.
    key.array = nearestWhole (g[5], 0, 1 << 20);
    key.size = g[1];
    key.bright = g[2];
    key.amount = g[3];
    key.seat = g[4];
    return key;
}
} // namespace sennwick::ui
