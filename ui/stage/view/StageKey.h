#pragma once
#include "core/model/Source.h"
#include "engine/EngineProbe.h"

#include <cstdint>

namespace sennwick::ui
{
/** The stage-wide values the probe and the room model are built from, as the key source
    publishes them (size, bright, amount and seat in percent). */
struct StageKey
{
    std::int32_t room = 0;
    std::int32_t array = 0;
    float size = 100.0f;
    float bright = 0.0f;
    float amount = 45.0f;
    float seat = 30.0f;

    /** Exact comparison; two values that are both not a number count as equal, so such a
        value cannot make every frame look like a change of room. */
    bool sameAs (const StageKey& other) const noexcept;

    engine::ProbeStage probeStage() const noexcept;
};

/** The key of a source's stage-wide values: room to the nearest integer in 0..5, array to the
    nearest integer and at least 0, the rest as they stand. */
StageKey stageKeyOf (const stage::Source& source) noexcept;
} // namespace sennwick::ui
