/*
 * Finds the reflection paths of up to three bounces between a source and a receiver by mirroring
 * the source in the room's planes. prepare stores everything that depends only on room and
 * receiver, and must run before search or searchPair; holds tells whether those tables still fit.
 * For each sequence of planes the search mirrors the source outwards, then traces from the
 * receiver back through the images and keeps the path only if every bounce lands on its surface.
 * PairSearch does the same for two sources at once, with masks in place of branches.
 */
#include "engine/ImageSourceSearch.h"

#include "engine/RoomModel.h"
#include "engine/Simd.h"

#include <algorithm>

namespace sennwick::engine
{

namespace
{
    // One slack for three tests: the fraction along a wall, the height, and the outline test,
    // whose value is a distance times an edge length. It keeps hits that lie exactly on an edge or
    // corner.
    constexpr double tolerance = 1e-7;

    // The caller passes the signed distance it has already computed. A point 3 in front of the
    // plane lands 3 behind it, provided the normal has unit length.
    Point3 mirror (const Point3& p, const RoomPlane& plane, double distance) noexcept
    {
        return p - plane.normal() * (2.0 * distance);
    }
} // namespace

// The comparisons are exact, so the smallest change in room or receiver answers false. The source
// is not compared because prepare stores nothing about it.
bool ImageSourceSearch::holds (const RoomModel& model, const Point3& r) const noexcept
{
    return prepared && roomIndex == model.roomIndex && size == model.size && brightness == model.brightness && receiver == r;
}

void ImageSourceSearch::prepare (const RoomModel& model, const Point3& r) noexcept
{
    prepared = true;
    roomIndex = model.roomIndex;
    size = model.size;
    brightness = model.brightness;
    receiver = r;

    // Limited to the size of the plane arrays, which the loops below and both searches index up to
    // this count.
    planeCount = std::min<int> (model.planeCount, RoomModel::maxPlanes);
    vertexCount = model.vertexCount;
    heightLimit = model.height + tolerance;
    planes = model.planes;
    reflectance = model.reflectance;
    for (int i = 0; i < planeCount; ++i)
    {
        const auto pi = std::size_t (i);
        receiverDistance[pi] = model.planes[pi].signedDistance (receiver);
        isWall[pi] = model.surfaceKinds[pi] == RoomModel::wall;
        if (! isWall[pi])
            continue;
        // Wall i stands on the edge from vertex i to the next one, the last wrapping to the first:
        // with four vertices, wall 3 runs from vertex 3 to vertex 0. This relies on a wall's plane
        // index being its vertex index.
        const Point3& v0 = model.vertices[pi];
        const Point3& v1 = model.vertices[std::size_t (i + 1 == model.vertexCount ? 0 : i + 1)];
        Edge& e = edges[pi];
        e = { v0.x, v0.y, v1.x - v0.x, v1.y - v0.y, 0.0 };
        e.lengthSquared = e.dx * e.dx + e.dy * e.dy;
    }
    for (int j = 0; j < model.vertexCount; ++j)
    {
        const Point3& v0 = model.vertices[std::size_t (j)];
        const Point3& v1 = model.vertices[std::size_t (j + 1 == model.vertexCount ? 0 : j + 1)];
        // The outline repeats the edges for the test of surfaces that are not walls. That test
        // needs only start and direction, so the squared length stays 0.
        outline[std::size_t (j)] = { v0.x, v0.y, v1.x - v0.x, v1.y - v0.y, 0.0 };
    }

    // The edge test of a point is its distance to the edge's wall times the edge's length. A
    // point closer to the receiver than the receiver's nearest wall, less a millimetre, lies
    // that millimetre inside every wall; edges are far longer than a millimetre and the test's
    // rounding is far below a micrometre, so it passes every edge.
    constexpr double margin = 1e-3;
    // A clearance of 0 switches the shortcut off, as happens with fewer than three vertices.
    // Otherwise the huge start value gives way to the distance of the nearest wall.
    double clearance = vertexCount >= 3 ? 1e300 : 0.0;
    for (int i = 0; i < planeCount; ++i)
        if (isWall[std::size_t (i)])
            clearance = std::min (clearance, receiverDistance[std::size_t (i)]);
    for (int j = 0; j < vertexCount; ++j)
    {
        const Edge& e = outline[std::size_t (j)];
        // Below a length of 1 the edge test would scale the margin down, so one short edge
        // disables the shortcut. The negated form catches NaN as well.
        if (! (e.dx * e.dx + e.dy * e.dy >= 1.0))
            clearance = 0.0;
    }
    // A clearance of 1.5 gives a radius of 1.498 and a stored 2.244. The value -1 can never exceed
    // a sum of squares, so every point then takes the full edge test; a receiver outside a wall,
    // with its negative distance, ends here too.
    clearRadiusSquared = clearance > 3.0 * margin ? (clearance - 2.0 * margin) * (clearance - 2.0 * margin) : -1.0;

    // 1 x r_i x r_j, band by band, as a path's amplitude is built plane after plane.
    for (std::size_t i = 0; i < std::size_t (planeCount); ++i)
        for (std::size_t j = 0; j < std::size_t (planeCount); ++j)
            for (std::size_t b = 0; b < std::size_t (kBandCount); ++b)
                pairAmplitude[i][j][b] = 1.0f * reflectance[i][b] * reflectance[j][b];
}

// Finds where the line from image to p meets the plane and whether that point lies on the surface.
// a and b are the signed distances of image and p to the plane: a = -2 and b = 3 give s = 0.4, two
// fifths of the way from image to p. x is left untouched when the line does not cross, but may
// already be written when a later test fails.
[[gnu::always_inline]] inline bool ImageSourceSearch::reflect (int planeIndex, const Point3& image, double a, double b, const Point3& p, Point3& x) const noexcept
{
    const double span = a - b;
    // Both ends on one side means no crossing; a distance of exactly 0 counts with the negative
    // side. Passing this test also means span is not zero for the division.
    if ((a > 0.0) == (b > 0.0) || span == 0.0)
        return false;
    const double s = a / span;
    if (s < 0.0)
        return false;
    x = image + (p - image) * s;
    if (isWall[std::size_t (planeIndex)])
    {
        const Edge& e = edges[std::size_t (planeIndex)];
        if (e.lengthSquared <= 0.0)
            return false;
        // u is the position along the wall, 0 at its first vertex and 1 at its second: a hit 1
        // along a wall of length 4 gives 4 / 16 = 0.25. Only x and y enter, and the height is
        // tested separately.
        const double u = ((x.x - e.x) * e.dx + (x.y - e.y) * e.dy) / e.lengthSquared;
        return ! (u < -tolerance || u > 1.0 + tolerance || x.z < -tolerance || x.z > heightLimit);
    }
    // Well inside the disc around the receiver that keeps clear of every wall, a point passes
    // every edge by far more than the tolerance and the rounding of the edge test.
    const double rx = x.x - receiver.x, ry = x.y - receiver.y;
    if (rx * rx + ry * ry < clearRadiusSquared)
        return true;
    for (int j = 0; j < vertexCount; ++j)
    {
        const Edge& e = outline[std::size_t (j)];
        // The cross product is negative when the point lies to the right of the edge. Rejecting on
        // a single edge is right only for a convex outline whose vertices run anticlockwise in x
        // and y.
        if (e.dx * (x.y - e.y) - e.dy * (x.x - e.x) < -tolerance)
            return false;
    }
    return true;
}

// Replaces the list's contents with the paths of 1 to order bounces, using the room and receiver
// given to prepare. The order is limited to 1..3.
void ImageSourceSearch::search (const Point3& source, int order, ImageSourceList& list) const noexcept
{
    order = std::clamp (order, 1, 3);
    list.count = 0;

    // Appends a path; false once the list is full (no later path could be kept).
    const auto append = [&list] (const Point3& image, const Point3& firstPoint, int code, int k,
                                 const std::array<float, kBandCount>& amplitude)
    {
        // The slot is free because the search returns as soon as append reports a full list.
        ImageSource& record = list.sources[std::size_t (list.count++)];
        record.image = image;
        record.firstPoint = firstPoint;
        record.order = std::uint8_t (k);
        record.pathCode = std::uint16_t (code);
        record.bandAmplitude = amplitude;
        return list.count < ImageSourceList::maxSources;
    };

    // Each path is traced back from the receiver, its last reflection first. A plane's distance
    // to the image mirrored in it stays the same for every longer path through that image.
    for (int i = 0; i < planeCount; ++i)
    {
        const RoomPlane& pi = planes[std::size_t (i)];
        const double t1 = pi.signedDistance (source);
        // Only a source strictly in front of the plane has an image in it. The same test guards
        // each later mirroring, and NaN fails it.
        if (! (t1 > 0.0))
            continue;
        const Point3 image0 = mirror (source, pi, t1);
        const double a0 = pi.signedDistance (image0);
        Point3 x0 {};
        // A failed reflection does not end this branch: longer paths through the same image may
        // still reach the receiver, so the loops below run either way.
        if (reflect (i, image0, a0, receiverDistance[std::size_t (i)], receiver, x0)
            && ! append (image0, x0, i + 1, 1, reflectance[std::size_t (i)]))
            return;

        if (order < 2)
            continue;
        for (int j = 0; j < planeCount; ++j)
        {
            // Mirroring twice in the same plane would only lead back to the source.
            if (j == i)
                continue;
            const RoomPlane& pj = planes[std::size_t (j)];
            const double t2 = pj.signedDistance (image0);
            if (! (t2 > 0.0))
                continue;
            const Point3 image1 = mirror (image0, pj, t2);
            const double a1 = pj.signedDistance (image1);
            // The code writes the planes as base-11 digits, each one plus its index: planes 2 then
            // 4 give 3 * 11 + 5 = 38, and plane 0 as a third makes it 38 * 11 + 1 = 419. As no
            // digit is 0, paths of different length stay distinct with up to ten planes.
            const int code2 = (i + 1) * 11 + j + 1;
            const auto& amplitude2 = pairAmplitude[std::size_t (i)][std::size_t (j)];
            Point3 x1 {};
            // The order matters: the line from the receiver to image1 gives the last bounce x1,
            // and only from x1 can the line to image0 give the first bounce x0. x0, the bounce
            // nearest the source, is the point recorded.
            if (reflect (j, image1, a1, receiverDistance[std::size_t (j)], receiver, x1)
                && reflect (i, image0, a0, pi.signedDistance (x1), x1, x0)
                && ! append (image1, x0, code2, 2, amplitude2))
                return;

            if (order < 3)
                continue;
            for (int k = 0; k < planeCount; ++k)
            {
                // Only the plane just used is skipped. k may equal i, which gives the paths that
                // bounce to and fro between two facing surfaces.
                if (k == j)
                    continue;
                const RoomPlane& pk = planes[std::size_t (k)];
                const double t3 = pk.signedDistance (image1);
                if (! (t3 > 0.0))
                    continue;
                const Point3 image2 = mirror (image1, pk, t3);
                Point3 x2 {};
                // Each call needs the point the previous one wrote, and the short circuit stops at
                // the first miss, before a stale point could be used.
                if (! reflect (k, image2, pk.signedDistance (image2), receiverDistance[std::size_t (k)], receiver, x2)
                    || ! reflect (j, image1, a1, pj.signedDistance (x2), x2, x1)
                    || ! reflect (i, image0, a0, pi.signedDistance (x1), x1, x0))
                    continue;
                std::array<float, kBandCount> amplitude3;
                // The third factor joins the stored pair product: reflectances of 0.9, 0.8 and 0.5
                // leave an amplitude of 0.36 in that band.
                for (std::size_t b = 0; b < std::size_t (kBandCount); ++b)
                    amplitude3[b] = amplitude2[b] * reflectance[std::size_t (k)][b];
                // Paths are kept in the order they are found, not by strength, so a full list ends
                // the whole search.
                if (! append (image2, x0, code2 * 11 + k + 1, 3, amplitude3))
                    return;
            }
        }
    }
}

/** Two points, lane by lane. */
struct ImageSourceSearch::Pair
{
    Double2 x, y, z;

    Pair operator- (const Pair& o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
    Pair operator+ (const Pair& o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    Pair operator* (const Double2& s) const noexcept { return { x * s, y * s, z * s }; }
    Point3 lane (int l) const noexcept { return { x[l], y[l], z[l] }; }
};

/** The search of two sources in the lanes: every lane does the scalar search's arithmetic, and
    a lane's path is kept where the scalar search keeps it. */
struct ImageSourceSearch::PairSearch
{
    using Mask = Double2::mask_type;
    // A plane's terms and its wall's edge in both lanes.
    struct Plane
    {
        Double2 nx, ny, nz, d, receiverDistance;
        Double2 x, y, dx, dy, lengthSquared;
    };

    // Held by reference, so the prepared search must outlive this object and stay unchanged while
    // it runs.
    const ImageSourceSearch& s;
    std::array<ImageSourceList*, 2> lists;
    Mask open; // the lanes whose lists can still take paths
    std::array<Plane, RoomModel::maxPlanes> planes {};

    // Spreads each plane's scalars over both lanes once, so the loops need no conversion. The
    // lists are not emptied here; their counts must be 0 beforehand.
    PairSearch (const ImageSourceSearch& search, ImageSourceList& list0, ImageSourceList& list1) noexcept
        : s (search), lists { &list0, &list1 }, open (true)
    {
        for (std::size_t i = 0; i < std::size_t (s.planeCount); ++i)
        {
            const RoomPlane& p = s.planes[i];
            const Edge& e = s.edges[i];
            planes[i] = { p.nx, p.ny, p.nz, p.d, s.receiverDistance[i], e.x, e.y, e.dx, e.dy, e.lengthSquared };
        }
    }

    static Double2 distance (const Plane& plane, const Pair& p) noexcept
    {
        return plane.nx * p.x + plane.ny * p.y + plane.nz * p.z - plane.d;
    }

    static Pair mirror (const Pair& p, const Plane& plane, const Double2& t) noexcept
    {
        const Double2 twice = 2.0 * t;
        return { p.x - plane.nx * twice, p.y - plane.ny * twice, p.z - plane.nz * twice };
    }

    /** As reflect(), lane by lane: the lanes of mask whose path meets the surface. */
    [[gnu::always_inline]] Mask reflect (Mask mask, int planeIndex, const Pair& image, const Double2& a, const Double2& b, const Pair& p, Pair& x) const noexcept
    {
        const Double2 span = a - b;
        mask = mask && ! ((a > 0.0) == (b > 0.0) || span == 0.0);
        // A lane whose span is zero divides by it here, but it has already left the mask and its
        // result is never used.
        const Double2 t = a / span;
        mask = mask && ! (t < 0.0);
        // With no lane left x stays unwritten, so callers must look at the mask before using the
        // point.
        if (std::experimental::none_of (mask))
            return mask;
        x = image + (p - image) * t;
        if (s.isWall[std::size_t (planeIndex)])
        {
            // A plain branch is enough, because both lanes test the same surface and differ only
            // in their points.
            if (s.edges[std::size_t (planeIndex)].lengthSquared <= 0.0)
                return Mask (false);
            const Plane& e = planes[std::size_t (planeIndex)];
            const Double2 u = ((x.x - e.x) * e.dx + (x.y - e.y) * e.dy) / e.lengthSquared;
            return mask && ! (u < -tolerance || u > 1.0 + tolerance || x.z < -tolerance || x.z > s.heightLimit);
        }
        const Double2 rx = x.x - s.receiver.x, ry = x.y - s.receiver.y;
        const Mask near = rx * rx + ry * ry < s.clearRadiusSquared;
        // The edge loop is skipped only when every lane still in the mask is near the receiver;
        // lanes already dropped do not hold this up.
        if (std::experimental::all_of (near || ! mask))
            return mask;
        for (int j = 0; j < s.vertexCount; ++j)
        {
            const Edge& e = s.outline[std::size_t (j)];
            // A near lane passes regardless of the edge value, just as the scalar search returns
            // before its edge loop.
            mask = mask && (near || ! (e.dx * (x.y - e.y) - e.dy * (x.x - e.x) < -tolerance));
        }
        return mask;
    }

    [[gnu::always_inline]] void append (Mask mask, const Pair& image, const Pair& firstPoint, int code, int k,
                 const std::array<float, kBandCount>& amplitude) noexcept
    {
        // A list may have filled since the caller's mask was made. Masking with open again
        // prevents a write past its end.
        mask = mask && open;
        for (int l = 0; l < 2; ++l)
        {
            if (! mask[l])
                continue;
            ImageSourceList& list = *lists[std::size_t (l)];
            ImageSource& record = list.sources[std::size_t (list.count++)];
            record.image = image.lane (l);
            record.firstPoint = firstPoint.lane (l);
            record.order = std::uint8_t (k);
            record.pathCode = std::uint16_t (code);
            record.bandAmplitude = amplitude;
            // Closes only this lane; the other goes on until its own list is full or the planes
            // are exhausted.
            if (list.count >= ImageSourceList::maxSources)
                open[l] = false;
        }
    }

    void run (const Pair& source, int order) noexcept
    {
        const Pair receiver { Double2 (s.receiver.x), Double2 (s.receiver.y), Double2 (s.receiver.z) };
        for (int i = 0; i < s.planeCount && std::experimental::any_of (open); ++i)
        {
            const Plane& pi = planes[std::size_t (i)];
            const Double2 t1 = distance (pi, source);
            // Where the scalar search would skip a plane, a lane only drops out of the mask. The
            // plane is skipped when both lanes have dropped out.
            const Mask m1 = open && t1 > 0.0;
            if (std::experimental::none_of (m1))
                continue;
            const Pair image0 = mirror (source, pi, t1);
            const Double2 a0 = distance (pi, image0);
            Pair x0 {};
            // x0 is passed on by reference, so append sees the point reflect wrote whatever order
            // the arguments are evaluated in. An empty mask makes append do nothing.
            append (reflect (m1, i, image0, a0, pi.receiverDistance, receiver, x0), image0, x0, i + 1, 1,
                    s.reflectance[std::size_t (i)]);

            if (order < 2)
                continue;
            for (int j = 0; j < s.planeCount; ++j)
            {
                if (j == i)
                    continue;
                const Plane& pj = planes[std::size_t (j)];
                const Double2 t2 = distance (pj, image0);
                // Built from m1, not from the outcome of the first-order reflection, so a lane
                // without a first-order path still tries longer ones. open is read again because a
                // list may have filled in the meantime.
                const Mask m2 = m1 && open && t2 > 0.0;
                if (std::experimental::none_of (m2))
                    continue;
                const Pair image1 = mirror (image0, pj, t2);
                const Double2 a1 = distance (pj, image1);
                const int code2 = (i + 1) * 11 + j + 1;
                const auto& amplitude2 = s.pairAmplitude[std::size_t (i)][std::size_t (j)];
                Pair x1 {};
                // Lanes that miss plane j are dropped before the trace to plane i, which starts
                // from their x1.
                const Mask last2 = reflect (m2, j, image1, a1, pj.receiverDistance, receiver, x1);
                if (std::experimental::any_of (last2))
                    append (reflect (last2, i, image0, a0, distance (pi, x1), x1, x0), image1, x0, code2, 2, amplitude2);

                if (order < 3)
                    continue;
                for (int k = 0; k < s.planeCount; ++k)
                {
                    if (k == j)
                        continue;
                    const Plane& pk = planes[std::size_t (k)];
                    const Double2 t3 = distance (pk, image1);
                    const Mask m3 = m2 && open && t3 > 0.0;
                    if (std::experimental::none_of (m3))
                        continue;
                    const Pair image2 = mirror (image1, pk, t3);
                    Pair x2 {}, x1b {};
                    // The trace runs k, j, i, each step narrowing the mask and starting from the
                    // point before. Leaving as soon as the mask is empty saves the remaining
                    // steps.
                    Mask m = reflect (m3, k, image2, distance (pk, image2), pk.receiverDistance, receiver, x2);
                    if (std::experimental::none_of (m))
                        continue;
                    m = reflect (m, j, image1, a1, distance (pj, x2), x2, x1b);
                    if (std::experimental::none_of (m))
                        continue;
                    m = reflect (m, i, image0, a0, distance (pi, x1b), x1b, x0);
                    if (std::experimental::none_of (m))
                        continue;
                    std::array<float, kBandCount> amplitude3;
                    for (std::size_t b = 0; b < std::size_t (kBandCount); ++b)
                        amplitude3[b] = amplitude2[b] * s.reflectance[std::size_t (k)][b];
                    append (m, image2, x0, code2 * 11 + k + 1, 3, amplitude3);
                }
            }
        }
    }
};

// Gives each source the paths search would find for it, in the same order. The lists must be two
// different objects, since each lane fills its own.
void ImageSourceSearch::searchPair (const Point3& source0, const Point3& source1, int order, ImageSourceList& list0,
                                    ImageSourceList& list1) const noexcept
{
    list0.count = list1.count = 0;
    PairSearch pair (*this, list0, list1);
    // Each generator is called once per lane, placing source0 in lane 0 and source1 in lane 1,
    // matching the order of the lists.
    const Pair source { Double2 ([&] (auto l) { return l == 0 ? source0.x : source1.x; }),
                        Double2 ([&] (auto l) { return l == 0 ? source0.y : source1.y; }),
                        Double2 ([&] (auto l) { return l == 0 ? source0.z : source1.z; }) };
    // The order is limited here because the pair's run uses it unchecked.
    pair.run (source, std::clamp (order, 1, 3));
}

// A single search with its own local tables, so nothing is kept for the next call. For several
// sources with one room and receiver, preparing once and calling search repeatedly avoids
// rebuilding them.
void ImageSourceSearch::run (const RoomModel& model, const Point3& source, const Point3& receiver, int order,
                             ImageSourceList& list) noexcept
{
    ImageSourceSearch s;
    s.prepare (model, receiver);
    s.search (source, order, list);
}

} // namespace sennwick::engine
