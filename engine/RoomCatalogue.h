#pragma once

#include <array>
#include <cstdint>

namespace sennwick::engine
{

/** One surface of a room: three materials of kMaterialAbsorption and their weights. */
struct SurfaceMix
{
    std::array<std::uint8_t, 3> materials {};
    std::array<float, 3> weights {};
};

/** Where sources and the listener may stand in a room, metres. */
struct RoomLayout
{
    double centreX = 0.0;      ///< x of the stage centre line (listener on it; source x 0 maps to it)
    double nearY = 0.0;        ///< y of the source line at depth 0
    double farY = 0.0;         ///< y of the source line at depth 1
    double halfWidth = 1.0;    ///< half the stage width
    double sourceHeight = 1.5; ///< height of every source
    double seatFrontY = 0.0;   ///< listener y at seat 0
    double seatBackY = 0.0;    ///< listener y at seat 1
    double earHeight = 1.5;    ///< listener (microphone) height
};

/** One built-in room. */
struct RoomSpec
{
    const char* name;
    const char* description;
    std::int32_t vertexCount;
    std::array<std::array<double, 2>, 8> vertices; ///< plan, counter-clockwise seen from above
    double height;
    SurfaceMix floor, ceiling, walls;
    RoomLayout layout;
    double temperature; ///< degrees Celsius
    double humidity;    ///< percent relative humidity
    std::int32_t reflectionOrder;
    float scattering;
};

inline constexpr int kRoomCount = 6;
inline constexpr int kMaterialCount = 15;
inline constexpr int kBandCount = 7;

/** The six rooms; the index is the room number of the room parameter. */
extern const std::array<RoomSpec, kRoomCount> kRoomSpecs;

/** Absorption coefficients of the materials at 125 Hz .. 4 kHz (8 kHz reuses 4 kHz). */
extern const std::array<std::array<float, 6>, kMaterialCount> kMaterialAbsorption;

/** Centres of the octave bands of every per-band array of the room model. */
inline constexpr std::array<double, kBandCount> kOctaveBandCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

} // namespace sennwick::engine
