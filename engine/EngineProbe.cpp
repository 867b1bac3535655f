/*
 * Runs a private engine over one block of silence and hands back the figures it computed for a
 * source on a stage. probeRoomEngine resets the engine, fills its parameter block and processes
 * the probe's two buffers in place; the level-lock and placement queries are that same run with
 * the lock on or off. probeRoomModel skips the engine and loads only the room.
 */
#include "engine/EngineProbe.h"

#include "engine/EngineClamps.h"

namespace sennwick::engine
{

ProbeStage makeProbeStage (double room, double array, float sizePercent, float brightPercent,
                           float amountPercent, float seatPercent) noexcept
{
    ProbeStage s;
    // Rounding comes first, then a limit one step outside the valid indices, so the cast to int
    // stays in range and a wrong value stays wrong: 5.6 rounds to 6 and ends as room 0.
    s.room = engineRoomIndex (int (clampValue (double (nearestInteger (room)), -1.0, 6.0)));
    s.array = engineArrayIndex (int (clampValue (double (nearestInteger (array)), -1.0, 3.0)));
    s.size = sizePercent;
    s.bright = brightPercent;
    s.amount = amountPercent;
    s.seat = seatPercent;
    return s;
}

EngineProbe::EngineProbe()
{
    engine.prepare (48000.0, 64);
}

const EngineReadout& probeRoomEngine (EngineProbe& probe, const ProbeSource& source,
                                      const ProbeStage& stage, bool levelLock)
{
    constexpr float percent = 0.01f;
    auto& engine = probe.engine;
    engine.reset();

    auto& p = engine.params;
    p.x = source.x;
    p.z = source.z;
    p.width = source.width * percent;
    p.aim = source.aim * percent;
    p.levelLock = levelLock ? 1 : 0;
    p.air = 1.0f;
    p.erTrim = source.erTrim;
    p.tailTrim = source.tailTrim;
    p.output = 0.0f;
    p.eco = 0;
    p.monitor = 0;
    p.room = stage.room;
    p.size = stage.size * percent;
    p.bright = stage.bright * percent;
    p.amount = stage.amount * percent;
    p.seat = stage.seat * percent;
    p.array = stage.array;
    p.preDelayMs = 0.0f;
    p.bypass = 0;

    // The engine also writes its output into these buffers, so they are cleared before they serve
    // as input again.
    probe.left.fill (0.0f);
    probe.right.fill (0.0f);
    engine.process (probe.left.data(), source.stereo != 0 ? probe.right.data() : nullptr,
                    probe.left.data(), probe.right.data(), int (probe.left.size()), 0);
    return engine.readout();
}

float probeLevelLockDb (EngineProbe& probe, const ProbeSource& source, const ProbeStage& stage)
{
    return float (probeRoomEngine (probe, source, stage, true).levelLockDb);
}

EngineReadout probePlacement (EngineProbe& probe, const ProbeSource& source, const ProbeStage& stage)
{
    // Returned by value, so the caller's copy outlives the next probe.
    return probeRoomEngine (probe, source, stage, false);
}

RoomModel probeRoomModel (const ProbeStage& stage) noexcept
{
    // The same numbers the engine loads: its percent factor, its clamps, its room mapping.
    RoomModel model;
    model.load (unsigned (engineRoomIndex (stage.room)), double (engineSize (stage.size * 0.01f)),
                double (engineBright (stage.bright * 0.01f)));
    return model;
}

} // namespace sennwick::engine
