#pragma once
#include "core/stage/Uuid.h"

namespace sennwick::ui
{
/** One masking pair for the stage view to draw between two sources. */
struct CollisionLink
{
    float amount = 0.0f;
    stage::Uuid first;
    stage::Uuid second;
};
static_assert (sizeof (CollisionLink) == 36);
} // namespace sennwick::ui
