#pragma once
#include "core/stage/Uuid.h"

#include <vector>

namespace sennwick::ui
{
/** A dragged source's place at the press, in parameter units. */
struct DragStart
{
    stage::Uuid uuid;
    float x = 0.0f;
    float z = 0.0f;
};

/** The stage view's pointer drag: idle, armed by a press on a selected source, dragging once
    the pointer has moved 3 pixels, idle again on release. Positions on the room plan are in
    metres, the rest in parameter units (x -1 .. 1, z 0 .. 1). */
struct StageDrag
{
    bool armed = false;
    bool dragging = false;
    stage::Uuid anchor;
    float anchorX = 0.0f, anchorZ = 0.0f;             ///< the anchor's x and z at the press
    double anchorEngineX = 0.0, anchorEngineY = 0.0;  ///< where its engine put it at the press
    double pressX = 0.0, pressY = 0.0;                ///< the press point on the source plane
    float offsetX = 0.0f, offsetZ = 0.0f;
    std::vector<DragStart> starts;

    void clear();

    /** The entry of a dragged source, or null. */
    const DragStart* startOf (const stage::Uuid& uuid) const noexcept;

    /** Whether a pointer this far from the press starts the drag: the distance taken to the
        nearest whole pixel (halves to even) must reach 3. */
    static bool passesThreshold (float dx, float dy) noexcept;

    /** The offset that takes the anchor to (x, z), clamped so that no dragged source leaves
        -1 .. 1 across or 0 .. 1 in depth (each start narrows the range in turn). */
    void clampedOffset (float x, float z, float& dx, float& dz) const noexcept;
};
} // namespace sennwick::ui
