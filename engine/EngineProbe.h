#pragma once

#include "engine/RoomEngine.h"
#include "engine/RoomModel.h"

#include <array>
#include <cstdint>

namespace sennwick::engine
{

/** What the probe needs of one source. */
struct ProbeSource
{
    float x = 0.0f;            ///< -1 .. 1
    float z = 0.0f;            ///< 0 .. 1
    float width = 100.0f;      ///< percent
    float aim = 0.0f;          ///< percent
    float erTrim = 0.0f;       ///< dB
    float tailTrim = 0.0f;     ///< dB
    std::uint8_t stereo = 1;   ///< the source's input is stereo
};

/** The stage-wide room settings a probe renders with. */
struct ProbeStage
{
    int room = 0;
    int array = 0;
    float size = 100.0f;   ///< percent
    float bright = 0.0f;   ///< percent
    float amount = 45.0f;  ///< percent
    float seat = 30.0f;    ///< percent
};

/** Builds a ProbeStage from a source's stage-wide parameter values (room and array as
    choice values, the rest in percent). Room and array follow the engine's own rules: out of
    range is the first choice. */
ProbeStage makeProbeStage (double room, double array, float sizePercent, float brightPercent,
                           float amountPercent, float seatPercent) noexcept;

/** A private engine that shows where an instance's engine puts a source, without touching
    any instance's audio. Lives on the message thread (the stage view owns one). */
class EngineProbe
{
public:
    /** Prepares the private engine for 48 kHz and blocks of 64, so one probe runs exactly
        one control update. */
    EngineProbe();

    RoomEngine engine;
    std::array<float, 64> left {};
    std::array<float, 64> right {};
};

/** Renders one control update of the source on the stage and gives the engine's readout,
    valid until the next probe. Every probe starts from a reset, so probes never influence
    each other. */
const EngineReadout& probeRoomEngine (EngineProbe& probe, const ProbeSource& source,
                                      const ProbeStage& stage, bool levelLock);

/** The correction in dB the level lock applies to the source at its place. */
float probeLevelLockDb (EngineProbe& probe, const ProbeSource& source, const ProbeStage& stage);

/** The placement of the source with the level lock off. */
EngineReadout probePlacement (EngineProbe& probe, const ProbeSource& source, const ProbeStage& stage);

/** The room model the engine would load for the stage (for callers that need only the
    geometry), with the engine's own clamps on room, size and brightness. */
RoomModel probeRoomModel (const ProbeStage& stage) noexcept;

} // namespace sennwick::engine
