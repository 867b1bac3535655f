/*
 * Supplies the constant table of stereo microphone pairs and a lookup that falls back to the first
 * entry.
 */
#include "engine/ListenerArray.h"

namespace sennwick::engine
{

const std::array<ArraySpec, kArrayCount> kArraySpecs { {
    { "ORTF", "Two cardioids, 17 cm apart at 110 degrees: natural width with time and level cues.",
      { { { -0.085, -55.0, 0.5 }, { 0.085, 55.0, 0.5 } } }, 0.25f, 300.0f },
    { "Spaced Pair", "Two omnis 60 cm apart: the widest, most spacious picture.",
      { { { -0.3, 0.0, 1.0 }, { 0.3, 0.0, 1.0 } } }, 0.05f, 150.0f },
    { "XY", "Two coincident cardioids at 90 degrees: level cues only, the most mono-solid.",
      { { { 0.0, -45.0, 0.5 }, { 0.0, 45.0, 0.5 } } }, 0.6f, 300.0f },
} };

const ArraySpec& arraySpecFor (int index) noexcept
{
    // Both bounds are tested before the cast, so -1 or 3 gives ORTF instead of reading outside the
    // table.
    return kArraySpecs[std::size_t (index >= 0 && index < kArrayCount ? index : 0)];
}

} // namespace sennwick::engine
