#pragma once

#include "engine/Point3.h"
#include "engine/RoomCatalogue.h"
#include "engine/RoomModel.h"

#include <array>
#include <cstdint>

namespace sennwick::engine
{

/** One reflection path of a source in a room. */
struct ImageSource
{
    Point3 image;          ///< mirrored source position of the path's last reflection
    Point3 firstPoint;     ///< where the sound leaving the source first meets a surface
    std::uint16_t pathCode = 0; ///< the path's planes in base 11, each adding plane + 1
    std::uint8_t order = 1;     ///< 1..3
    std::array<float, kBandCount> bandAmplitude {}; ///< product of the planes' reflectances
};

/** The paths found by one search, at most 160 (further ones are dropped). */
struct ImageSourceList
{
    static constexpr int maxSources = 160;

    int count = 0;
    std::array<ImageSource, maxSources> sources {};
};

/** Finds the image sources of a room up to third order and keeps the paths that really
    reach the receiver through every surface. Allocation-free; any thread.

    An object keeps what the search needs of the room and the receiver alone (each plane's
    distance to the receiver, the walls' edges, the plan's outline and the reflectance
    products of every first- and second-order path), so a source that moves while room and
    receiver stay is searched without rebuilding them. */
class ImageSourceSearch
{
public:
    /** Fills list with the valid paths from source to receiver up to order (clamped to 1..3). */
    static void run (const RoomModel& model, const Point3& source, const Point3& receiver, int order,
                     ImageSourceList& list) noexcept;

    /** Whether the kept room and receiver are model's (as loaded: room, size and brightness) and receiver. */
    bool holds (const RoomModel& model, const Point3& receiver) const noexcept;

    /** Keeps what searching model for receiver needs. */
    void prepare (const RoomModel& model, const Point3& receiver) noexcept;

    /** Fills list with the valid paths from source to the kept receiver up to order (clamped to 1..3). */
    void search (const Point3& source, int order, ImageSourceList& list) const noexcept;

    /** search() for two sources at once, each into its own list, with the same results. */
    void searchPair (const Point3& source0, const Point3& source1, int order, ImageSourceList& list0,
                     ImageSourceList& list1) const noexcept;

private:
    struct Edge { double x, y, dx, dy, lengthSquared; }; // from vertex (x, y) along (dx, dy)

    /** The last reflection point of a path onto plane, on the way from p back to image (whose
        distance to the plane is a, p's is b); false when the path misses the surface. */
    bool reflect (int plane, const Point3& image, double a, double b, const Point3& p, Point3& x) const noexcept;

    struct Pair; // two points as the lanes of SIMD registers
    struct PairSearch;

    bool prepared = false;
    std::int32_t roomIndex = 0;
    double size = 0.0, brightness = 0.0;
    Point3 receiver {};

    int planeCount = 0, vertexCount = 0;
    double heightLimit = 0.0; // the room's height plus the tolerance
    double clearRadiusSquared = -1.0; // points on the floor or ceiling this near the receiver (across) pass the outline
    std::array<RoomPlane, RoomModel::maxPlanes> planes {};
    std::array<bool, RoomModel::maxPlanes> isWall {};
    std::array<double, RoomModel::maxPlanes> receiverDistance {};
    std::array<Edge, RoomModel::maxPlanes> edges {};    // by plane (walls only)
    std::array<Edge, RoomModel::maxVertices> outline {}; // by vertex
    std::array<std::array<float, kBandCount>, RoomModel::maxPlanes> reflectance {};
    // The reflectance products of the paths by plane (planes i, then j), as 1 x r_i x r_j.
    std::array<std::array<std::array<float, kBandCount>, RoomModel::maxPlanes>, RoomModel::maxPlanes> pairAmplitude {};
};

} // namespace sennwick::engine
