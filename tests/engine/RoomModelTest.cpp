/*
 * Checks the geometry and acoustics that RoomModel::load derives from a room index, a size factor
 * and a brightness. The tests load a model and then read its results or query it through
 * depthCoordinate, xRangeAt and decayAt, whose answers here rest on that load. Expected values
 * come from a table of published figures, from formulas in volume and surface, or from bounds
 * swept over rooms, sizes and brightnesses. Arrays of seven run over octave bands, index 0 at 125
 * Hz, 3 at 1 kHz and 6 at 8 kHz.
 */
#include "engine/RoomModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sennwick::engine;

namespace
{
struct DerivedRow
{
    int room;
    double volume, surface, gapMs;
    std::array<double, 7> decay;
};

// Published figures at size 1, brightness 0 (to the digits shown).
const DerivedRow derivedRows[] = {
    { 0, 346.5, 338.0, 32.50, { 0.735, 0.663, 0.529, 0.606, 0.632, 0.594, 0.467 } },
    { 1, 360.0, 322.0, 34.36, { 1.054, 0.979, 0.832, 0.902, 0.899, 0.837, 0.615 } },
    { 2, 1176.0, 845.6, 39.82, { 1.198, 0.723, 0.425, 0.414, 0.424, 0.417, 0.367 } },
    { 3, 96.32, 132.74, 26.51, { 2.382, 2.085, 1.854, 2.035, 1.976, 1.572, 0.990 } },
    { 4, 864.0, 636.0, 39.17, { 1.439, 1.123, 0.830, 0.837, 0.773, 0.673, 0.514 } },
    { 5, 14368.0, 3679.06, 90.11, { 2.597, 2.587, 1.993, 2.078, 2.125, 1.744, 0.969 } },
};
} // namespace

TEST (RoomModel, DerivedValuesMatchTheCatalogue)
{
    for (const auto& row : derivedRows)
    {
        RoomModel m;
        m.load (std::uint32_t (row.room), 1.0, 0.0);
        SCOPED_TRACE (kRoomSpecs[std::size_t (row.room)].name);

        EXPECT_NEAR (m.volume, row.volume, 0.01);
        EXPECT_NEAR (m.surfaceArea, row.surface, 0.01);
        // Compared with the model's own volume and surface, not the rounded table, so the formula
        // must hold to double precision. Room 0 gives 4 * 346.5 / 338 = 4.10 m.
        EXPECT_DOUBLE_EQ (m.meanFreePath, 4.0 * m.volume / m.surfaceArea);
        // The formula holds where a published figure differs in its last digit (Club: 39.81 vs 39.82).
        EXPECT_NEAR (m.gapMs, row.gapMs, 0.011);
        EXPECT_DOUBLE_EQ (m.gapMs, 20.0 * m.volume / m.surfaceArea + 12.0);
        EXPECT_DOUBLE_EQ (m.mixingTimeMs, 0.0117 * m.volume + 50.1);
        // The table has three decimals, so the tolerance is just over one unit in the last of
        // them.
        for (std::size_t b = 0; b < 7; ++b)
            EXPECT_NEAR (m.decaySeconds[b], row.decay[b], 0.0011) << "band " << b;

        // One wall per corner of the floor outline, plus floor and ceiling: four corners make six
        // planes.
        EXPECT_EQ (m.planeCount, m.vertexCount + 2);
        EXPECT_EQ (m.reflectionOrder, row.room == 5 ? 2 : 3);
    }
}

TEST (RoomModel, AirAbsorptionMatchesIsoFigures)
{
    // The results are in dB per metre: 0.00466 at 1 kHz is about 0.47 dB over 100 m, while 8 kHz
    // loses about 11 dB over the same path.
    EXPECT_NEAR (airAbsorptionDb (1000.0, { 20.0, 50.0, 101.325 }), 0.00466, 0.00001);
    EXPECT_NEAR (airAbsorptionDb (8000.0, { 21.0, 45.0, 101.325 }), 0.1115, 0.0001);
}

TEST (RoomModel, LargestDecayIsConcertHallAt2kAtFullSizeAndBrightness)
{
    double largest = 0.0;
    int room = -1;
    std::size_t band = 0;
    for (std::uint32_t r = 0; r < 6; ++r)
    {
        RoomModel m;
        m.load (r, 1.4, 1.0);
        // The strict comparison keeps the first of equal decays, so room and band name the
        // earliest maximum.
        for (std::size_t b = 0; b < 7; ++b)
            if (m.decaySeconds[b] > largest)
            {
                largest = m.decaySeconds[b];
                room = int (r);
                band = b;
            }
    }
    EXPECT_EQ (room, 5);
    EXPECT_EQ (band, 4u);
    EXPECT_NEAR (largest, 5.09, 0.01);
}

TEST (RoomModel, AbsorptionStaysBoundedAndLowBandsIgnoreBrightness)
{
    RoomModel neutral;
    neutral.load (3, 1.0, 0.0);
    for (std::uint32_t r = 0; r < 6; ++r)
        for (double bright : { -1.0, -0.5, 0.0, 0.5, 1.0 })
            for (double size : { 0.7, 1.0, 1.4 })
            {
                RoomModel m;
                m.load (r, size, bright);
                EXPECT_GT (m.volume, 0.0);
                EXPECT_GT (m.surfaceArea, 0.0);
                for (int p = 0; p < m.planeCount; ++p)
                    for (std::size_t b = 0; b < 7; ++b)
                    {
                        const float a = m.absorption[std::size_t (p)][b];
                        EXPECT_GE (a, 0.0f);
                        EXPECT_LE (a, 0.95f);
                        // Absorption is a share of energy and reflectance a factor on amplitude,
                        // so the 0.95 ceiling on absorption leaves at least sqrt (1 - 0.95) =
                        // 0.224.
                        EXPECT_GE (m.reflectance[std::size_t (p)][b], std::sqrt (0.05f));
                        EXPECT_GT (m.decaySeconds[b], 0.0f);
                    }
            }

    RoomModel bright;
    bright.load (3, 1.0, 1.0);
    for (int p = 0; p < bright.planeCount; ++p)
    {
        // Bands 0 to 2 must match exactly, since brightness may not touch them at all; at full
        // brightness band 4 keeps half of its neutral absorption.
        for (std::size_t b = 0; b < 3; ++b)
            EXPECT_EQ (bright.absorption[std::size_t (p)][b], neutral.absorption[std::size_t (p)][b]);
        EXPECT_NEAR (bright.absorption[std::size_t (p)][4], 0.5f * neutral.absorption[std::size_t (p)][4], 1e-6);
    }
}

TEST (RoomModel, OutOfRangeRoomLoadsTrackingRoom)
{
    RoomModel a, b;
    a.load (0, 1.2, 0.3);
    b.load (6, 1.2, 0.3);
    EXPECT_EQ (b.roomIndex, 0);
    EXPECT_EQ (a.volume, b.volume);
    EXPECT_EQ (a.decaySeconds, b.decaySeconds);
    // This is what -1 becomes as an unsigned index, so a negative room number must fall back to
    // room 0 as well.
    b.load (0xffffffffu, 1.2, 0.3);
    EXPECT_EQ (b.roomIndex, 0);
}

TEST (RoomModel, WallNormalsPointIntoTheRoom)
{
    for (std::uint32_t r = 0; r < 6; ++r)
    {
        RoomModel m;
        m.load (r, 1.0, 0.0);
        // A point on the centre line at the front seat lies inside each of the rooms, so a plane
        // whose normal pointed outwards would give a negative distance here.
        const Point3 inside { m.layout.centreX, m.layout.seatFrontY, m.layout.earHeight };
        for (int p = 0; p < m.planeCount; ++p)
            EXPECT_GT (m.planes[std::size_t (p)].signedDistance (inside), 0.0) << r << " " << p;
    }
}

TEST (RoomModel, DepthCoordinateRunsFromNearToFar)
{
    RoomModel m;
    m.load (2, 1.3, 0.0);
    // Depth is held to 0 .. 1: values below 0 return the near edge exactly, values above 1 the far
    // edge within rounding.
    EXPECT_EQ (m.depthCoordinate (0.0), m.layout.nearY);
    EXPECT_EQ (m.depthCoordinate (-2.0), m.layout.nearY);
    EXPECT_NEAR (m.depthCoordinate (1.0), m.layout.farY, 1e-9);
    EXPECT_NEAR (m.depthCoordinate (3.0), m.layout.farY, 1e-9);
    // The layout scales with the size factor: 14.5 m at size 1 becomes 18.85 m at 1.3.
    EXPECT_DOUBLE_EQ (m.layout.nearY, 1.3 * 14.5);

    // Equal depth steps grow in metres towards the back.
    const double step1 = m.depthCoordinate (0.1) - m.depthCoordinate (0.0);
    const double step2 = m.depthCoordinate (1.0) - m.depthCoordinate (0.9);
    EXPECT_GT (step2, step1);
}

TEST (RoomModel, XRangeAtCases)
{
    RoomModel hall;
    hall.load (5, 1.0, 0.0);
    double lo = 0.0, hi = 0.0;

    hall.xRangeAt (12.0, 0.0, lo, hi);
    EXPECT_NEAR (lo, 0.0, 1e-12);
    EXPECT_NEAR (hi, 28.0, 1e-12);

    hall.xRangeAt (25.0, 0.3, lo, hi); // on the slanted walls
    // The side walls start to slant at y = 12 and come in 5 m over the next 26 m. At y = 25 that
    // is 13 / 26 * 5 = 2.5 m, and the margin of 0.3 makes the range 2.8 .. 25.2.
    EXPECT_NEAR (lo, 13.0 / 26.0 * 5.0 + 0.3, 1e-9);
    EXPECT_NEAR (hi, 28.0 - 13.0 / 26.0 * 5.0 - 0.3, 1e-9);

    // Outside the hall both ends are set to 0, replacing the 2.8 and 25.2 left by the call before.
    hall.xRangeAt (50.0, 0.3, lo, hi);
    EXPECT_EQ (lo, 0.0);
    EXPECT_EQ (hi, 0.0);

    RoomModel chamber;
    chamber.load (3, 1.0, 0.0);
    // A margin wider than half the room would make the ends cross, so both collapse to the middle,
    // 2.5.
    chamber.xRangeAt (3.0, 10.0, lo, hi);
    EXPECT_EQ (lo, hi);
    EXPECT_NEAR (lo, 2.5, 1e-9);
}

TEST (RoomModel, DecayAtInterpolatesLogFrequency)
{
    RoomModel m;
    m.load (4, 1.0, 0.0);
    // Below the first band centre and above the last the end band's value is held, not
    // extrapolated.
    EXPECT_EQ (m.decayAt (20.0), double (m.decaySeconds[0]));
    EXPECT_EQ (m.decayAt (125.0), double (m.decaySeconds[0]));
    EXPECT_EQ (m.decayAt (20000.0), double (m.decaySeconds[6]));
    EXPECT_DOUBLE_EQ (m.decayAt (1000.0), double (m.decaySeconds[3]));
    const double t4 = m.decaySeconds[5], t8 = m.decaySeconds[6];
    // 6 kHz lies log2 (1.5) = 0.585 of the way from 4 to 8 kHz. With the table's 0.673 and 0.514 s
    // for this room that gives about 0.58 s.
    EXPECT_NEAR (m.decayAt (6000.0), t4 + (t8 - t4) * std::log (1.5) / std::log (2.0), 1e-12);
}

TEST (RoomModel, EmptyModelDefaults)
{
    RoomModel m;
    EXPECT_EQ (m.size, 1.0);
    EXPECT_EQ (m.height, 3.0);
    // With no planes before load, loops over planeCount do nothing.
    EXPECT_EQ (m.planeCount, 0);
    EXPECT_EQ (m.layout.halfWidth, 1.0);
    EXPECT_EQ (m.layout.earHeight, 1.5);
    EXPECT_EQ (m.atmosphere.pressure, 101.325);
    EXPECT_EQ (m.reflectionOrder, 2);
}
