#pragma once

#include <array>

namespace sennwick::engine
{

/** What the calibration measured of one room's pair of tail units at 48 kHz. */
struct RoomTailCalibration
{
    double energy1k = 1.0;  ///< the pair's 1 kHz band energy for a unit impulse, after matching
    double matchGain = 1.0; ///< gain applied to unit 1 so its weighted loudness matches unit 0
    double decay1k = 1.0;   ///< the room's 1 kHz decay at size 1 and brightness 0, seconds
};

using TailCalibration = std::array<RoomTailCalibration, 6>;

/** Measures both tail units of one room from their impulse responses. Any thread; allocates. */
RoomTailCalibration calibrateRoomTail (int room, double sampleRate = 48000.0);

/** calibrateRoomTail for the six rooms at 48 kHz. */
TailCalibration buildTailCalibration();

/** The process-wide calibration: buildTailCalibration() as the build ran it (the engine's own
    code, compiled as the engine is, in a program the build runs), so that no process spends a
    fraction of a second measuring tails before its first engine can play. Constant; any
    thread. A test keeps it equal to what buildTailCalibration() gives. */
const TailCalibration& processTailCalibration() noexcept;

} // namespace sennwick::engine
