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
    reach the receiver through every surface. Allocation-free; any thread. */
class ImageSourceSearch
{
public:
    /** Fills list with the valid paths from source to receiver up to order (clamped to 1..3). */
    static void run (const RoomModel& model, const Point3& source, const Point3& receiver, int order,
                     ImageSourceList& list) noexcept;

    /** What checking a path needs of the room and the receiver alone: each plane's distance
        to the receiver, each wall's edge and the plan outline's edges. */
    struct Geometry
    {
        struct Edge { double x, y, dx, dy, lengthSquared; }; // from vertex (x, y) along (dx, dy)
        std::array<double, RoomModel::maxPlanes> receiverDistance {};
        std::array<Edge, RoomModel::maxPlanes> edges {};    // by plane (walls only)
        std::array<Edge, RoomModel::maxVertices> outline {}; // by vertex

        Geometry (const RoomModel& model, const Point3& receiver) noexcept;
    };

    /** Checks one candidate path (planes[0..k-1], images[0..k-1]) traced back from the
        receiver and appends it to list when valid; returns whether it was appended. */
    static bool pathIsValid (const RoomModel& model, const Geometry& geometry, const Point3& receiver, int k,
                             const int* planes, const Point3* images, ImageSourceList& list) noexcept;
};

} // namespace sennwick::engine
