#pragma once

#include "engine/Point3.h"

#include <array>

namespace sennwick::engine
{

/** The engine's last placement and level figures, rewritten by every recompute and read
    by the stage view through the probe. */
struct EngineReadout
{
    int room = 0;
    int array = 0;
    int channels = 2;
    double distance = 0.0;           ///< metres, source to listener
    double frontDistance = 0.0;      ///< metres, listener to the front centre of the stage
    double azimuthDeg = 0.0;         ///< the source seen from the listener
    double pan0 = 0.0, pan1 = 0.0;   ///< pans of input channels 0 and 1, -1..1
    double directGainDb = 0.0;
    double levelLockDb = 0.0;        ///< level-lock correction applied (0 when off)
    double airLossDb = 0.0;          ///< air absorption at 8 kHz over the excess distance
    double nearFieldDb = 0.0;        ///< channel 0's near-field section at 100 Hz
    double aimGainDb = 0.0;
    double drrDb = 0.0;              ///< direct-to-room ratio with trims and amount
    double drrRawDb = 0.0;           ///< direct-to-room ratio without trims and amount
    double firstReflectionMs = 0.0;  ///< shortest tap delay (0 without taps)
    double extraPreDelayMs = 0.0;    ///< position-dependent part of the tail pre-delay
    int tailPreDelaySamples = 0;
    double erLevelDb = 0.0;
    double tailLevelDb = 0.0;
    double midDecaySeconds = 0.0;    ///< (T500 + T1000) / 2
    double criticalDistance = 0.0;   ///< metres
    double tailSend0 = 0.0, tailSend1 = 0.0;
    int imageCount = 0;
    int tapCount = 0;
    int firstOrderCount = 0;
    Point3 sourcePosition {};
    Point3 listenerPosition {};
    std::array<Point3, 7> firstOrderPoints {};  ///< first-order reflection points of input channel 0
    std::array<double, 7> firstOrderLevelsDb {};
};

} // namespace sennwick::engine
