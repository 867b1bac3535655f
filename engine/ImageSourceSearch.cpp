#include "engine/ImageSourceSearch.h"

#include "engine/RoomModel.h"

#include <algorithm>

namespace sennwick::engine
{

namespace
{
    constexpr double tolerance = 1e-7;

    Point3 mirror (const Point3& p, const RoomPlane& plane, double distance) noexcept
    {
        return p - plane.normal() * (2.0 * distance);
    }
} // namespace

ImageSourceSearch::Geometry::Geometry (const RoomModel& model, const Point3& receiver) noexcept
{
    const int planeCount = std::min<int> (model.planeCount, RoomModel::maxPlanes);
    for (int i = 0; i < planeCount; ++i)
    {
        receiverDistance[std::size_t (i)] = model.planes[std::size_t (i)].signedDistance (receiver);
        if (model.surfaceKinds[std::size_t (i)] != RoomModel::wall)
            continue;
        const Point3& v0 = model.vertices[std::size_t (i)];
        const Point3& v1 = model.vertices[std::size_t (i + 1 == model.vertexCount ? 0 : i + 1)];
        Edge& e = edges[std::size_t (i)];
        e = { v0.x, v0.y, v1.x - v0.x, v1.y - v0.y, 0.0 };
        e.lengthSquared = e.dx * e.dx + e.dy * e.dy;
    }
    for (int j = 0; j < model.vertexCount; ++j)
    {
        const Point3& v0 = model.vertices[std::size_t (j)];
        const Point3& v1 = model.vertices[std::size_t (j + 1 == model.vertexCount ? 0 : j + 1)];
        outline[std::size_t (j)] = { v0.x, v0.y, v1.x - v0.x, v1.y - v0.y, 0.0 };
    }
}

bool ImageSourceSearch::pathIsValid (const RoomModel& model, const Geometry& geometry, const Point3& receiver, int k,
                                     const int* planes, const Point3* images, ImageSourceList& list) noexcept
{
    Point3 p = receiver;
    Point3 x {};
    for (int m = k - 1; m >= 0; --m)
    {
        const int planeIndex = planes[m];
        const RoomPlane& plane = model.planes[std::size_t (planeIndex)];
        const double a = plane.signedDistance (images[m]);
        const double b = m == k - 1 ? geometry.receiverDistance[std::size_t (planeIndex)] : plane.signedDistance (p);
        if ((a > 0.0) == (b > 0.0) || a - b == 0.0)
            return false;
        const double s = a / (a - b);
        if (s < 0.0)
            return false;
        x = images[m] + (p - images[m]) * s;
        if (model.surfaceKinds[std::size_t (planeIndex)] == RoomModel::wall)
        {
            const Geometry::Edge& e = geometry.edges[std::size_t (planeIndex)];
            if (e.lengthSquared <= 0.0)
                return false;
            const double u = ((x.x - e.x) * e.dx + (x.y - e.y) * e.dy) / e.lengthSquared;
            if (u < -tolerance || u > 1.0 + tolerance || x.z < -tolerance || x.z > model.height + tolerance)
                return false;
        }
        else
        {
            for (int j = 0; j < model.vertexCount; ++j)
            {
                const Geometry::Edge& e = geometry.outline[std::size_t (j)];
                if (e.dx * (x.y - e.y) - e.dy * (x.x - e.x) < -tolerance)
                    return false;
            }
        }
        p = x;
    }

    if (list.count >= ImageSourceList::maxSources)
        return false;

    ImageSource& record = list.sources[std::size_t (list.count++)];
    record.image = images[k - 1];
    record.firstPoint = x;
    record.order = std::uint8_t (k);
    record.pathCode = 0;
    record.bandAmplitude.fill (1.0f);
    for (int m = 0; m < k; ++m)
    {
        record.pathCode = std::uint16_t (record.pathCode * 11 + planes[m] + 1);
        for (std::size_t b = 0; b < std::size_t (kBandCount); ++b)
            record.bandAmplitude[b] *= model.reflectance[std::size_t (planes[m])][b];
    }
    return true;
}

void ImageSourceSearch::run (const RoomModel& model, const Point3& source, const Point3& receiver, int order,
                             ImageSourceList& list) noexcept
{
    order = std::clamp (order, 1, 3);
    list.count = 0;
    const int planeCount = std::min<int> (model.planeCount, RoomModel::maxPlanes);

    // What the checks need of the room and the receiver alone, once for the whole search.
    const Geometry geometry (model, receiver);
    int planes[3];
    Point3 images[3];

    for (int i = 0; i < planeCount; ++i)
    {
        const RoomPlane& pi = model.planes[std::size_t (i)];
        const double t1 = pi.signedDistance (source);
        if (! (t1 > 0.0))
            continue;
        planes[0] = i;
        images[0] = mirror (source, pi, t1);
        pathIsValid (model, geometry, receiver, 1, planes, images, list);

        if (order < 2)
            continue;
        for (int j = 0; j < planeCount; ++j)
        {
            if (j == i)
                continue;
            const RoomPlane& pj = model.planes[std::size_t (j)];
            const double t2 = pj.signedDistance (images[0]);
            if (! (t2 > 0.0))
                continue;
            planes[1] = j;
            images[1] = mirror (images[0], pj, t2);
            pathIsValid (model, geometry, receiver, 2, planes, images, list);

            if (order < 3)
                continue;
            for (int k = 0; k < planeCount; ++k)
            {
                if (k == j)
                    continue;
                const RoomPlane& pk = model.planes[std::size_t (k)];
                const double t3 = pk.signedDistance (images[1]);
                if (! (t3 > 0.0))
                    continue;
                planes[2] = k;
                images[2] = mirror (images[1], pk, t3);
                pathIsValid (model, geometry, receiver, 3, planes, images, list);
            }
        }
    }
}

} // namespace sennwick::engine
