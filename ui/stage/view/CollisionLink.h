#pragma once
#include "core/stage/Uuid.h"

namespace sennwick::ui
{
/** One masking pair for the stage view to draw a line between: how strongly the two mask
    each other and which two sources they are. */
struct CollisionLink
{
    float amount = 0.0f;
    stage::Uuid first;
    stage::Uuid second;
};
} // namespace sennwick::ui
