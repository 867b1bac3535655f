#pragma once

#include "engine/Point3.h"
#include "engine/RoomCatalogue.h"

#include <array>
#include <cstdint>

namespace sennwick::engine
{

/** The air of a room. */
struct Atmosphere
{
    double temperature = 20.0; ///< degrees Celsius
    double humidity = 50.0;    ///< percent relative humidity
    double pressure = 101.325; ///< kPa
};

/** A bounding plane of a room: unit normal pointing into the room and offset d, so that
    p is inside when n . p - d > 0. */
struct RoomPlane
{
    double nx = 0.0, ny = 0.0, nz = 0.0, d = 0.0;

    Point3 normal() const noexcept { return { nx, ny, nz }; }
    double signedDistance (const Point3& p) const noexcept { return nx * p.x + ny * p.y + nz * p.z - d; }
};

/** One built-in room at a chosen size and brightness: scaled geometry, per-band
    absorption and reflectance of every plane, volume, surface, decay per octave band and
    the scaled layout values. A plain value with no heap storage: copy it freely and
    build it on any thread (the engine loads it on the audio thread). */
struct RoomModel
{
    enum SurfaceKind : std::uint8_t { wall = 0, floorSurface = 1, ceilingSurface = 2 };
    static constexpr int maxVertices = 8;
    static constexpr int maxPlanes = maxVertices + 2;

    std::int32_t roomIndex = 0;
    double size = 1.0;
    double brightness = 0.0;
    std::int32_t vertexCount = 0;
    std::array<Point3, maxVertices> vertices {};
    double height = 3.0;
    std::int32_t planeCount = 0;
    std::array<RoomPlane, maxPlanes> planes {};
    std::array<std::uint8_t, maxPlanes> surfaceKinds {};
    std::array<std::array<float, kBandCount>, maxPlanes> absorption {};
    std::array<std::array<float, kBandCount>, maxPlanes> reflectance {};
    double volume = 0.0;
    double surfaceArea = 0.0;
    double meanFreePath = 0.0;
    std::array<float, kBandCount> decaySeconds {};
    double gapMs = 0.0;
    double mixingTimeMs = 0.0;
    RoomLayout layout { 0.0, 0.0, 0.0, 1.0, 1.5, 0.0, 0.0, 1.5 };
    Atmosphere atmosphere {};
    std::array<double, kBandCount> bandAirDb {}; ///< airAbsorptionDb at the octave bands, dB per metre
    double airDbAt8k = 0.0;                      ///< airAbsorptionDb at 8 kHz (the path computation's air)
    std::int32_t airRoom = -1;                   ///< the room bandAirDb and airDbAt8k were computed for
    std::int32_t reflectionOrder = 2;
    float scattering = 0.3f;

    /** Rebuilds every field from the room's table row; a room above 5 loads room 0.
        Allocates nothing. */
    void load (std::uint32_t room, double newSize, double newBrightness) noexcept;

    /** The y coordinate of a source at depth z (0 front .. 1 back of the stage). */
    double depthCoordinate (double z) const noexcept;

    /** The plan's extent across x at y, shrunk by margin on both sides (its middle when narrower). */
    void xRangeAt (double y, double margin, double& lo, double& hi) const noexcept;

    /** The decay time at any frequency, interpolated between the octave bands. */
    double decayAt (double frequencyHz) const noexcept;
};

/** Atmospheric absorption in dB per metre (pure tone, ISO 9613-1). */
double airAbsorptionDb (double frequencyHz, const Atmosphere& atmosphere) noexcept;

/** A surface's absorption per octave band (125 Hz .. 8 kHz). */
std::array<float, kBandCount> mixSurface (const SurfaceMix& mix) noexcept;

} // namespace sennwick::engine
