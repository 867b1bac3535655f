/*
 * Checks the search for mirror-image sources in the modelled rooms, together with the pan,
 * directivity, near-field and microphone array helpers. A RoomModel is loaded first, and the
 * search then fills an ImageSourceList for a source and a receiver up to a reflection order. It
 * can run as a single static call, or be prepared once for a room and receiver and then used for
 * several sources. The last test holds these routes to identical results.
 */
#include "engine/ImageSourceSearch.h"
#include "engine/ListenerArray.h"
#include "engine/PathComputation.h"
#include "engine/RoomModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

using namespace sennwick::engine;

TEST (ImageSourceSearch, FirstOrderOfAShoeboxIsOnePerSurface)
{
    RoomModel m;
    m.load (0, 1.0, 0.0); // 9 x 11 x 3.5
    const Point3 s { 4.5, 7.0, 1.5 }, r { 4.5, 3.0, 1.6 };
    ImageSourceList list;
    ImageSourceSearch::run (m, s, r, 1, list);
    // Each of the six surfaces of a box gives one first-order reflection between two points inside
    // it.
    ASSERT_EQ (list.count, 6);

    for (int i = 0; i < list.count; ++i)
    {
        const ImageSource& src = list.sources[std::size_t (i)];
        EXPECT_EQ (src.order, 1);
        // A first-order path code is the plane index plus one, so zero can mean that there is no
        // path.
        const int plane = src.pathCode - 1;
        // The image is the mirror of the source, and the reflection point lies on the plane.
        const RoomPlane& p = m.planes[std::size_t (plane)];
        EXPECT_NEAR (p.signedDistance (src.image), -p.signedDistance (s), 1e-9);
        EXPECT_NEAR (p.signedDistance (src.firstPoint), 0.0, 1e-9);
        // After a single bounce the band amplitude is simply the reflectance of the plane that was
        // hit.
        EXPECT_FLOAT_EQ (src.bandAmplitude[3], m.reflectance[std::size_t (plane)][3]);
    }
    // Floor image: (4.5, 7, -1.5).
    EXPECT_NEAR (list.sources[4].image.z, -1.5, 1e-12);
}

TEST (ImageSourceSearch, OrdersAndCodes)
{
    RoomModel m;
    m.load (0, 1.0, 0.0);
    const Point3 s { 3.0, 7.0, 1.5 }, r { 4.5, 3.0, 1.6 };
    ImageSourceList list;
    ImageSourceSearch::run (m, s, r, 3, list);
    EXPECT_GT (list.count, 6);
    EXPECT_LE (list.count, ImageSourceList::maxSources);

    std::set<int> codes;
    for (int i = 0; i < list.count; ++i)
    {
        const auto& src = list.sources[std::size_t (i)];
        // Insertion fails on a repeated code, so this also shows that no path is listed twice.
        EXPECT_TRUE (codes.insert (src.pathCode).second);
        // The path code holds one base-11 digit per plane.
        int digits = 0;
        // Digits start at 1, so no leading zero is lost and the number of divisions equals the
        // number of bounces: 39 goes to 3 and then 0, two digits for a second-order path.
        for (int c = src.pathCode; c > 0; c /= 11)
            ++digits;
        EXPECT_EQ (digits, src.order);
    }

    // Order above 3 is 3, below 1 is 1.
    ImageSourceList clamped;
    ImageSourceSearch::run (m, s, r, 7, clamped);
    EXPECT_EQ (clamped.count, list.count);
    ImageSourceSearch::run (m, s, r, 0, clamped);
    EXPECT_EQ (clamped.count, 6);
}

TEST (ImageSourceSearch, FanShapedHallPathsTouchItsWalls)
{
    RoomModel m;
    m.load (5, 1.0, 0.0);
    // Source and receiver both stand on x = 14, one far behind the other in a room whose width
    // depends on y.
    const Point3 s { 14.0, 30.0, 2.0 }, r { 14.0, 10.0, 2.5 };
    ImageSourceList list;
    ImageSourceSearch::run (m, s, r, 2, list);
    ASSERT_GT (list.count, 0);
    for (int i = 0; i < list.count; ++i)
    {
        const Point3& x = list.sources[std::size_t (i)].firstPoint;
        double lo, hi;
        // The side walls are not parallel here, so the allowed x range has to be asked for at the
        // y of the reflection point itself. The margin of 1e-6 absorbs rounding for points lying
        // on a wall.
        m.xRangeAt (x.y, 0.0, lo, hi);
        EXPECT_GE (x.x, lo - 1e-6);
        EXPECT_LE (x.x, hi + 1e-6);
        EXPECT_GE (x.z, -1e-6);
        EXPECT_LE (x.z, m.height + 1e-6);
    }
}

TEST (PathHelpers, PanGainsAndCardioid)
{
    // The centre gives both sides the root of one half, and positions beyond the ends are held
    // there: -1.5 pans like -1, fully left.
    EXPECT_EQ (panGains (0.0), (std::pair { 0.70710677f, 0.70710677f }));
    EXPECT_EQ (panGains (-1.5), (std::pair { 1.0f, 0.0f }));
    EXPECT_EQ (panGains (1.0), (std::pair { 0.0f, 1.0f }));
    const auto [l, r] = panGains (0.3);
    // Squared gains add up to 1, so the total power does not change with the position.
    EXPECT_NEAR (double (l) * l + double (r) * r, 1.0, 1e-6);
    EXPECT_GT (r, l);
    // A pure cardioid would reach 0 at a cosine of -1; this one keeps a tenth of the level.
    EXPECT_EQ (cardioidGain (-1.0), 0.1);
    EXPECT_EQ (cardioidGain (1.0), 1.0);
}

TEST (PathHelpers, NearFieldDipsLowsAndKeepsDcAndHighs)
{
    constexpr double fs = 48000.0;
    // Ratios of 1 and below leave the filter as an exact identity, in both the float and the
    // double design.
    EXPECT_TRUE (designNearField (1.0, fs).isIdentity());
    EXPECT_TRUE (designNearFieldDouble (0.5, fs).isIdentity());
    const auto c = designNearFieldDouble (3.0, fs);
    EXPECT_NEAR (biquadMagnitudeDouble (c, 0.0, fs), 1.0, 1e-9);
    EXPECT_NEAR (biquadMagnitudeDouble (c, 23999.0, fs), 1.0, 1e-2);
    EXPECT_LT (biquadMagnitudeDouble (c, 100.0, fs), 0.9);
    // A larger first argument must deepen the dip at 100 Hz, while the checks above keep the two
    // ends of the spectrum near 1.
    EXPECT_LT (biquadMagnitudeDouble (designNearFieldDouble (5.0, fs), 100.0, fs), biquadMagnitudeDouble (c, 100.0, fs));
}

TEST (ListenerArray, OutOfRangeIsOrtf)
{
    EXPECT_STREQ (arraySpecFor (3).name, "ORTF");
    // Indexes past the end and below zero both fall back to ORTF, so no lookup runs outside the
    // table.
    EXPECT_STREQ (arraySpecFor (-1).name, "ORTF");
    EXPECT_STREQ (arraySpecFor (1).name, "Spaced Pair");
    EXPECT_EQ (arraySpecFor (2).crossover, 300.0f);
}

TEST (ImageSourceSearch, KeptReceiverAndPairedSourcesFindWhatSingleSearchesFind)
{
    // Compares with exact equality and in list order. The prepared search therefore has to do the
    // same arithmetic as the single search and find the paths in the same sequence.
    const auto same = [] (const ImageSourceList& a, const ImageSourceList& b)
    {
        if (a.count != b.count)
            return false;
        for (int i = 0; i < a.count; ++i)
        {
            const ImageSource& x = a.sources[std::size_t (i)];
            const ImageSource& y = b.sources[std::size_t (i)];
            if (! (x.image == y.image && x.firstPoint == y.firstPoint && x.pathCode == y.pathCode && x.order == y.order
                   && x.bandAmplitude == y.bandAmplitude))
                return false;
        }
        return true;
    };

    for (int room = 0; room < 6; ++room)
    {
        SCOPED_TRACE (room);
        RoomModel m;
        m.load (unsigned (room), 1.2, 0.5);
        const auto& lay = m.layout;
        const Point3 r { lay.centreX, lay.seatFrontY, lay.earHeight };
        // Sources on the stage, one pair the same, and one source in front of the room.
        const Point3 near { lay.centreX - 0.7 * lay.halfWidth, lay.nearY, lay.sourceHeight };
        const Point3 far { lay.centreX + 0.9 * lay.halfWidth, lay.farY, lay.sourceHeight };
        // This source lies at y = -5, in front of the room, and tests that the routes also agree
        // on a position the room does not contain.
        const Point3 outside { lay.centreX, -5.0, lay.sourceHeight };
        // Swapped pairs show that a result does not depend on which of the two slots a source
        // takes, and the equal pair shows that two identical sources do not disturb each other.
        const std::pair<Point3, Point3> pairs[] = { { near, far }, { far, near }, { near, near }, { outside, far } };

        ImageSourceSearch kept;
        kept.prepare (m, r);
        // The prepared state belongs to one room and one receiver, so asking about another
        // receiver position must be answered with no.
        EXPECT_TRUE (kept.holds (m, r));
        EXPECT_FALSE (kept.holds (m, near));

        for (int order = 1; order <= 3; ++order)
            for (const auto& [s0, s1] : pairs)
            {
                ImageSourceList single0, single1, kept0, paired0, paired1;
                // The static searches serve as the reference for the prepared single and paired
                // searches that follow.
                ImageSourceSearch::run (m, s0, r, order, single0);
                ImageSourceSearch::run (m, s1, r, order, single1);
                kept.search (s0, order, kept0);
                kept.searchPair (s0, s1, order, paired0, paired1);
                EXPECT_TRUE (same (single0, kept0)) << order;
                EXPECT_TRUE (same (single0, paired0)) << order;
                EXPECT_TRUE (same (single1, paired1)) << order;
                // The source outside the room may rightly find no path, so a non-empty list is
                // asked of the others alone. It guards against two empty lists passing as equal.
                if (s0 != outside)
                {
                    EXPECT_GT (single0.count, 0) << order;
                }
            }
    }
}
