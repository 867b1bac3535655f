/*
 * Holds the checks for a room's loaded art, one for completeness and one for the cameras.
 * expectCompleteRoomArt goes through both views and compares plates, sprites and contact heights
 * with what the views need. expectCamerasMatchMarkers projects the points from roomCheckPoints
 * through each camera and looks for a bright marker around each result in a reference image.
 * Failures are reported through gtest, with the room and view in the trace, so the functions are
 * to be called from within a test.
 */
#include "ui/stage/support/StageArtChecks.h"

#include "engine/RoomModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sennwick::test
{
// Gives vertexCount + 4 points: the corners at z = 0 first, then the left and right end of the
// line at depth 0 and of the line at depth 1. The markers in the reference images must come from
// the same room geometry.
std::vector<std::array<double, 3>> roomCheckPoints (int room, double surfaceZ)
{
    engine::RoomModel model;
    model.load ((std::uint32_t) room, 1.0, 0.0);
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < model.vertexCount; ++i)
        points.push_back ({ model.vertices[(size_t) i].x, model.vertices[(size_t) i].y, 0.0 });
    const auto& lay = model.layout;
    for (double depth : { 0.0, 1.0 })
        for (double side : { -1.0, 1.0 })
            points.push_back ({ lay.centreX + side * lay.halfWidth, model.depthCoordinate (depth), surfaceZ });
    return points;
}

namespace
{
    // The trace adds the sprite's name to each failure, since the same three checks run for many
    // sprites.
    void expectSprite (const ui::StageSprite& sprite, bool emissive, const char* what)
    {
        SCOPED_TRACE (what);
        EXPECT_TRUE (sprite.image.isValid());
        EXPECT_GT (sprite.pixelsPerMetre, 0.0f);
        EXPECT_EQ (sprite.emissive, emissive);
    }

    const char* viewWord (int view) { return view == 0 ? "stage" : "plan"; }
} // namespace

void expectCompleteRoomArt (const ui::StageAssets& assets, int room, const std::vector<int>& plateWidths)
{
    SCOPED_TRACE ("room " + std::to_string (room));
    EXPECT_EQ (assets.room, room);
    // View 0 is the perspective stage camera and view 1 the orthographic plan; the index also
    // selects the words and the expectations below.
    for (int view = 0; view < 2; ++view)
    {
        SCOPED_TRACE (viewWord (view));
        const auto& v = assets.views[(size_t) view];
        EXPECT_TRUE (v.hasCamera);
        EXPECT_EQ (v.camera.ortho, view == 1);
        std::vector<int> widths;
        for (const auto& plate : v.plates)
            widths.push_back (plate.width);
        // Compares order as well as content, and holds both views to the same list, so plateWidths
        // must be in the order in which the assets keep their plates.
        EXPECT_EQ (widths, plateWidths);
        for (const auto& plate : v.plates)
        {
            int w = 0, h = 0;
            // Asking for exactly a plate's own width must return that plate, not a larger or
            // smaller neighbour. The image sizes then show that the decoded file has the size that
            // was declared for it.
            const auto& image = assets.pickPlate (view, plate.width, w, h);
            EXPECT_EQ (w, plate.width);
            EXPECT_EQ (image.getWidth(), plate.width);
            EXPECT_EQ (image.getHeight(), plate.height);
        }
        expectSprite (v.sourceOff, false, "sourceOff");
        expectSprite (v.sourceEmit, true, "sourceEmit");
        expectSprite (v.sourceReflect, true, "sourceReflect");
        expectSprite (v.listener, false, "listener");
        for (const auto& array : v.listenerArrays)
            expectSprite (array, false, "listener array");
        // The three-quarter view stands bodies and the listener by their top points.
        EXPECT_EQ (v.sourceOff.hasTop, view == 0);
        EXPECT_EQ (v.sourceEmit.hasTop, view == 0);
        EXPECT_EQ (v.listener.hasTop, view == 0);
        EXPECT_EQ (v.sourceOff.hasBeam, true);
    }
    // The body stands on its lowest opaque row, which lies at its floor point: the contact
    // height is its own height (its foot seen from above adds a little).
    const auto& body = assets.views[0].sourceOff;
    // For a body whose top is at 1.6, a contact height from 1.6 up to just under 1.7 passes.
    EXPECT_GE (assets.views[0].contactHeight, body.topWorldZ);
    EXPECT_LT (assets.views[0].contactHeight, body.topWorldZ + 0.1f);
    // Seen from above a body has no height in the picture, so the plan's value is exactly 0.
    EXPECT_EQ (assets.views[1].contactHeight, 0.0f);
    expectSprite (assets.pool, true, "pool");
    expectSprite (assets.poolWide, true, "poolWide");
    // The wide pool spreads across the stage, the narrow one is round.
    EXPECT_GT (assets.poolWide.image.getWidth(), 1.4 * assets.poolWide.image.getHeight());
    // Two pixels of difference are allowed, so a cropped image of 100 x 102 still counts as round.
    EXPECT_NEAR (assets.pool.image.getWidth(), assets.pool.image.getHeight(), 2);
}

// A failed ASSERT leaves the whole function, so after a missing image or marker the remaining
// points and views are not checked.
void expectCamerasMatchMarkers (const ui::StageAssets& assets, int room, const juce::File& checkFolder, int checkWidth)
{
    const auto points = roomCheckPoints (room, assets.surfaceZ);
    for (int view = 0; view < 2; ++view)
    {
        SCOPED_TRACE ("room " + std::to_string (room) + " " + viewWord (view));
        const auto file = checkFolder.getChildFile ("room" + juce::String (room) + "_" + viewWord (view) + "_markers.png");
        const auto markers = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (markers.isValid()) << file.getFullPathName();
        // The reference images are 16:9 in both views; a width of 1920 asks for a height of 1080.
        const int checkHeight = checkWidth * 9 / 16;
        ASSERT_EQ (markers.getWidth(), checkWidth);
        ASSERT_EQ (markers.getHeight(), checkHeight);

        // Plate and target size are equal here, so the projection is tested without any scaling or
        // cropping.
        const auto camera = ui::StageCamera::build (assets.views[(size_t) view].camera, checkWidth, checkHeight,
                                                    checkWidth, checkHeight, 1.0f);
        const juce::Image::BitmapData pixels (markers, juce::Image::BitmapData::readOnly);
        for (const auto& p : points)
        {
            double plate[2];
            ASSERT_TRUE (camera.project (p.data(), plate));
            ASSERT_GE (plate[0], 0.0);
            ASSERT_LT (plate[0], checkWidth);
            ASSERT_GE (plate[1], 0.0);
            ASSERT_LT (plate[1], checkHeight);
            // The marker's centre of brightness within a few of its radii.
            double sum = 0.0, sx = 0.0, sy = 0.0;
            // The window is 19 x 19 pixels around the projected point. Another bright spot inside
            // it would pull the centre away, so the markers need a dark surround and enough
            // distance from each other.
            const int r = 9;
            for (int y = (int) plate[1] - r; y <= (int) plate[1] + r; ++y)
                for (int x = (int) plate[0] - r; x <= (int) plate[0] + r; ++x)
                {
                    if (x < 0 || y < 0 || x >= checkWidth || y >= checkHeight)
                        continue;
                    const double b = pixels.getPixelColour (x, y).getBrightness();
                    sum += b;
                    // The weight sits at the pixel's centre: pixel 100 covers 100 to 101 and
                    // counts as 100.5. Without the half, each measured centre would be off by half
                    // a pixel in both directions.
                    sx += b * (x + 0.5);
                    sy += b * (y + 0.5);
                }
            // Brightness runs from 0 to 1 per pixel, so the window needs more than two fully
            // bright pixels' worth. This also keeps the division by sum below away from zero.
            ASSERT_GT (sum, 2.0) << "no marker near (" << plate[0] << ", " << plate[1] << ")";
            EXPECT_LT (std::hypot (sx / sum - plate[0], sy / sum - plate[1]), 2.0)
                << "point (" << p[0] << ", " << p[1] << ", " << p[2] << ") projects to (" << plate[0] << ", "
                << plate[1] << "), its marker lies at (" << sx / sum << ", " << sy / sum << ")";
        }
    }
}
} // namespace sennwick::test
