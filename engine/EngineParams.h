#pragma once

#include <cstdint>

namespace sennwick::engine
{

/** The engine's whole parameter block. Its owner writes every field before each call of
    RoomEngine::process; the engine only reads it and clamps every value on its own, so
    nothing here is trusted (a NaN float takes the row's lower bound, an integer out of range
    takes 0). Written and read on the audio thread of the owner. */
struct EngineParams
{
    float x = 0.0f;            ///< left-right position, -1 left .. 1 right
    float z = 0.1f;            ///< depth, 0 front .. 1 back
    float width = 1.0f;        ///< source width, 0 .. 1
    float aim = 0.0f;          ///< aim, 0 .. 1
    std::uint8_t levelLock = 0; ///< level lock on (1) or off (0)
    float air = 1.0f;          ///< air amount, 0 .. 2
    float erTrim = 0.0f;       ///< reflection trim, dB, -30 .. 6
    float tailTrim = 0.0f;     ///< tail trim, dB, -30 .. 6
    float output = 0.0f;       ///< output gain, dB, -24 .. 12
    int eco = 0;               ///< 1 when the late tail is off ("Eco"); any other value is 0
    int monitor = 0;           ///< 0 "Normal", 1 "Mono", 2 "Room Only", 3 "Direct Only", 4 "Mute"
    int room = 0;              ///< room index 0 .. 5
    float size = 1.0f;         ///< room size factor, 0.7 .. 1.4
    float bright = 0.0f;       ///< brightness, -1 .. 1
    float amount = 0.2f;       ///< room amount, 0 .. 1
    float seat = 0.3f;         ///< listener seat, 0 front .. 1 back
    int array = 0;             ///< listener array 0 "ORTF", 1 "Spaced Pair", 2 "XY"
    float preDelayMs = 0.0f;   ///< extra tail pre-delay, ms, 0 .. 30
    std::uint8_t bypass = 0;   ///< bypass on (1) or off (0)
};

} // namespace sennwick::engine
