#pragma once
#include "engine/RoomModel.h"

namespace sennwick::ui
{
/** A source's parameters x (-1 .. 1) and z (0 .. 1) that put it at a point of the room's
    plan (metres): the inverse of the engine's placement. */
struct Placement
{
    float x = 0.0f;
    float z = 0.0f;
};

Placement placementAt (const engine::RoomModel& room, double roomX, double roomY) noexcept;

/** The arrow keys' step on the room's plan: 0.01 m with Shift, else 0.5 m with Ctrl (the
    command key), else 0.1 m. */
float nudgeStepMetres (bool shift, bool command) noexcept;
} // namespace sennwick::ui
