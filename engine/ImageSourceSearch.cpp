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

bool ImageSourceSearch::pathIsValid (const RoomModel& model, const Point3& receiver, int k, const int* planes,
                                     const Point3* images, ImageSourceList& list) noexcept
{
    Point3 p = receiver;
    Point3 x {};

    for (int m = k - 1; m >= 0; --m)
    {
        const int planeIndex = planes[m];
        const RoomPlane& plane = model.planes[std::size_t (planeIndex)];
        const double a = plane.signedDistance (images[m]);
        const double b = plane.signedDistance (p);
        if ((a > 0.0) == (b > 0.0) || a - b == 0.0)
            return false;
        const double s = a / (a - b);
        if (s < 0.0)
            return false;
        x = images[m] + (p - images[m]) * s;

        if (model.surfaceKinds[std::size_t (planeIndex)] == RoomModel::wall)
        {
            const Point3& v0 = model.vertices[std::size_t (planeIndex)];
            const Point3& v1 = model.vertices[std::size_t (planeIndex + 1 == model.vertexCount ? 0 : planeIndex + 1)];
            const double ex = v1.x - v0.x, ey = v1.y - v0.y;
            const double lengthSquared = ex * ex + ey * ey;
            if (lengthSquared <= 0.0)
                return false;
            const double u = ((x.x - v0.x) * ex + (x.y - v0.y) * ey) / lengthSquared;
            if (u < -tolerance || u > 1.0 + tolerance || x.z < -tolerance || x.z > model.height + tolerance)
                return false;
        }
        else
        {
            for (int j = 0; j < model.vertexCount; ++j)
            {
                const Point3& v0 = model.vertices[std::size_t (j)];
                const Point3& v1 = model.vertices[std::size_t (j + 1 == model.vertexCount ? 0 : j + 1)];
                if ((v1.x - v0.x) * (x.y - v0.y) - (v1.y - v0.y) * (x.x - v0.x) < -tolerance)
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
        pathIsValid (model, receiver, 1, planes, images, list);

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
            pathIsValid (model, receiver, 2, planes, images, list);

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
                pathIsValid (model, receiver, 3, planes, images, list);
            }
        }
    }
}

} // namespace sennwick::engine
