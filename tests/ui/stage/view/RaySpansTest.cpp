/*
 * Checks the rows of pixel runs that RaySpans builds from ray shapes. The first test feeds it
 * extreme pieces and walks the rows from the top, checking order, bounds and running offsets; the
 * second compares the runs around one slanted piece with the exact distance of each pixel centre.
 * Shapes are given in unscaled units, while build takes the picture's size in scaled pixels.
 */
#include "ui/stage/view/RaySpans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sennwick::ui;

TEST (RaySpans, RunsStayInsideThePictureLeftToRightWhateverThePieces)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RaysShape shape;
    shape.pieces = { { { -5.0e5f, -3.0e5f }, { 9.0e5f, 4.0e5f }, 4.0f, { -100, -100, 2000, 2000 } }, // far past every edge
                     { { nan, 10.0f }, { 20.0f, 30.0f }, 4.0f, {} },                                 // not a number
                     { { 300.0f, 200.0f }, { 300.0f, 200.0f }, 6.0f, { 294, 194, 12, 12 } } };       // a point
    // Starts inside the 1000 x 600 picture and runs past its right and bottom edges, so its runs
    // need clipping too.
    shape.ring = { 900, 550, 400, 400 };
    for (const float scale : { 1.0f, 2.0f })
    {
        const int width = (int) (1000 * scale), height = (int) (600 * scale);
        RaySpans spans;
        spans.build ({ shape }, scale, width, height);
        int covered = 0;
        for (int y = 0; y < height; ++y)
        {
            int last = -1;
            for (auto* s = spans.rowBegin (y); s != spans.rowEnd (y); ++s)
            {
                // x1 is one past the run's last pixel, so a run that merely touches the one before
                // it fails here: such runs must be joined. Starting last at -1 lets the first run
                // begin at column 0.
                ASSERT_GT (s->x0, last) << "row " << y << ": left to right, apart";
                ASSERT_LT (s->x0, s->x1);
                ASSERT_GE (s->x0, 0);
                ASSERT_LE (s->x1, width);
                ASSERT_EQ (s->at, covered) << "row " << y << ": laid end to end after the runs before it";
                last = s->x1;
                covered += s->x1 - s->x0;
            }
        }
        EXPECT_GT (covered, 0);
        EXPECT_EQ (spans.pixelCount(), covered);
        EXPECT_EQ (spans.rowBegin (height), nullptr);
        EXPECT_EQ (spans.rowBegin (-1), nullptr);
    }
}

TEST (RaySpans, APieceTakesInEveryPixelWithinItsReachAndLittleMore)
{
    // A slanted piece at scale 2: every pixel whose centre lies within reach of it is in a run,
    // and no run strays more than a few pixels beyond.
    const RayPiece piece { { 100.0f, 50.0f }, { 400.0f, 250.0f }, 5.0f, { 95, 45, 310, 210 } };
    const float scale = 2.0f;
    RaySpans spans;
    spans.build ({ RaysShape { { piece }, {} } }, scale, 1000, 700);
    // At scale 2 the piece runs from (200, 100) to (800, 500) with a reach of 10 pixels. Centres
    // up to 10 away must be in a run and those beyond 13 must not; in between, either is accepted.
    const juce::Line<double> line (piece.from.x * scale, piece.from.y * scale, piece.to.x * scale, piece.to.y * scale);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x)
        {
            bool inRun = false;
            for (auto* s = spans.rowBegin (y); s != spans.rowEnd (y); ++s)
                inRun = inRun || (x >= s->x0 && x < s->x1);
            juce::Point<double> nearest;
            const double d = line.getDistanceFromPoint ({ x + 0.5, y + 0.5 }, nearest);
            if (d <= piece.reach * scale)
            {
                ASSERT_TRUE (inRun) << x << ", " << y;
            }
            if (d > piece.reach * scale + 3.0)
            {
                ASSERT_FALSE (inRun) << x << ", " << y;
            }
        }
}
