/*
 * Draws small sprites into layers and light maps and checks the values, rectangles, runs and lit
 * bounds that come out. rasterLayer() works pixel by pixel and takes a pool, rasterLight() fills
 * cells of 2 x 2 pixels, and mergeLight() adds one map to another. Most sprites are moved by whole
 * pixels, so a sprite pixel falls on exactly one picture pixel and the expected number can be read
 * off its colour.
 */
#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/BandPool.h"
#include "ui/stage/picture/SpriteRasterisers.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace sennwick::ui;

namespace
{
// 64 x 48 pixels with cells of 2 make 32 x 24 cells.
const PictureGrid kGrid { 64, 48, 2, 32, 24 };
const std::array<float, 3> kWhite { 1.0f, 1.0f, 1.0f };

// A sprite of the given ARGB pixels, one row.
juce::Image spriteRow (std::initializer_list<juce::uint32> argb)
{
    juce::Image image (juce::Image::ARGB, (int) argb.size(), 1, true, juce::SoftwareImageType());
    int x = 0;
    for (auto pixel : argb)
        image.setPixelAt (x++, 0, juce::Colour (pixel));
    return image;
}

juce::Image filled (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// Layer data starts at the corner of the layer's own rectangle, not at the picture's, so the
// corner is subtracted first. The result points at the first channel of the pixel.
size_t indexOf (const LayerImage& layer, int x, int y)
{
    return ((size_t) (y - layer.rect.getY()) * (size_t) layer.rect.getWidth() + (size_t) (x - layer.rect.getX()))
         * (size_t) layer.channels;
}

const auto& tables() { return sennwick::ui::art::linearLightTables(); }
} // namespace

TEST (SpriteRasterisers, SpritesOutsideThePictureGiveEmptyRecords)
{
    // A pool without workers runs the job as one band.
    BandPool pool (0);
    LayerImage layer;
    rasterLayer (layer, filled (8, 8, juce::Colours::white), juce::AffineTransform::translation (500, 10), kWhite, 1,
                 kGrid, &pool);
    EXPECT_TRUE (layer.rect.isEmpty());
    EXPECT_TRUE (layer.linear.empty() && layer.display.empty() && layer.runs.empty());
    EXPECT_TRUE (layer.visibleBounds.isEmpty());

    LightMap map;
    rasterLight (map, filled (8, 8, juce::Colours::white), juce::AffineTransform::translation (-300, 0), kWhite, kGrid);
    EXPECT_TRUE (map.rect.isEmpty());
    EXPECT_TRUE (map.light.empty());

    LightMap into;
    rasterLight (into, filled (4, 4, juce::Colours::white), juce::AffineTransform::translation (10, 10), kWhite, kGrid);
    const auto before = into.light;
    // Merging an empty map must not change the light already gathered.
    mergeLight (into, map);
    EXPECT_EQ (into.light, before);

    rasterLayer (layer, juce::Image(), {}, kWhite, 1, kGrid, &pool);
    EXPECT_TRUE (layer.rect.isEmpty()) << "a null sprite draws nothing";
    // The transform has a NaN in its first entry, so no rectangle can be worked out from it.
    const juce::AffineTransform degenerate (std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1, 0);
    rasterLayer (layer, filled (4, 4, juce::Colours::white), degenerate, kWhite, 1, kGrid, &pool);
    EXPECT_TRUE (layer.rect.isEmpty()) << "a transform that is not finite draws nothing";
}

TEST (SpriteRasterisers, OpaquePixelsConvertToLinearLight)
{
    BandPool pool (0);
    const auto& t = tables();
    LayerImage white, single, triple;
    const auto at = juce::AffineTransform::translation (10, 10);
    rasterLayer (white, filled (4, 4, juce::Colours::white), at, kWhite, 1, kGrid, &pool);
    // The sprite covers 10 to 13 both ways; one pixel more on each side gives 9 to 14, which is 6
    // wide. The tests read inner pixels such as (11, 11), away from the sprite's edges.
    EXPECT_EQ (white.rect, juce::Rectangle<int> (9, 9, 6, 6)) << "footprint grown by one pixel";
    EXPECT_FLOAT_EQ (white.linear[indexOf (white, 11, 11)], 1.0f);
    EXPECT_EQ (white.display[indexOf (white, 11, 11)], 255);

    const juce::Colour colour (40, 200, 90);
    rasterLayer (single, filled (4, 4, colour), at, kWhite, 1, kGrid, &pool);
    // A single channel takes 200 from (40, 200, 90) and not an average of the three.
    EXPECT_FLOAT_EQ (single.linear[indexOf (single, 11, 11)], t.toLinear[200]);

    rasterLayer (triple, filled (4, 4, colour), at, { 0.5f, 0.25f, 1.0f }, 3, kGrid, &pool);
    const auto i = indexOf (triple, 12, 12);
    // The layer's colour is kept beside the pixels and not multiplied in: red stays at the linear
    // value of 40 although its colour is 0.5. The tint is left to whoever draws the layer.
    EXPECT_FLOAT_EQ (triple.linear[i + 0], t.toLinear[40]);
    EXPECT_FLOAT_EQ (triple.linear[i + 1], t.toLinear[200]);
    EXPECT_FLOAT_EQ (triple.linear[i + 2], t.toLinear[90]);
    EXPECT_EQ (triple.display[i + 1], 200);
    EXPECT_EQ (triple.colour, (std::array<float, 3> { 0.5f, 0.25f, 1.0f }));
}

TEST (SpriteRasterisers, RunsHoldEveryLitPixelAndVisibleBoundsOnlyBrightOnes)
{
    BandPool pool (0);
    LayerImage layer;
    // A pixel of display value 1, a gap, and a bright pixel.
    rasterLayer (layer, spriteRow ({ 0xff010101, 0x00000000, 0xffffffff }), juce::AffineTransform::translation (20, 20),
                 kWhite, 1, kGrid, &pool);
    EXPECT_EQ (layer.display[indexOf (layer, 20, 20)], 1);
    // The empty pixel at x 21 splits the row into two runs, 20 to 21 and 22 to 23, with the end
    // not included.
    ASSERT_EQ (layer.runs.size(), 2u);
    EXPECT_EQ (layer.runs[0].row, 20);
    EXPECT_EQ (layer.runs[0].x0, 20);
    EXPECT_EQ (layer.runs[0].x1, 21);
    EXPECT_EQ (layer.runs[1].x0, 22);
    EXPECT_EQ (layer.runs[1].x1, 23);
    // The pixel of value 1 has a run but is too dark for the visible bounds, which hold the white
    // pixel alone.
    EXPECT_EQ (layer.visibleBounds, juce::Rectangle<int> (22, 20, 1, 1));
}

TEST (SpriteRasterisers, BandsOnWorkersGiveTheSameLayerAsOneThread)
{
    BandPool none (0), three (3);
    juce::Image sprite (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g (sprite);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::transparentBlack, 40, 30, true));
        g.fillEllipse (0, 0, 40, 30);
    }
    const auto transform = juce::AffineTransform::rotation (0.3f).scaled (0.7f, 1.3f).translated (17.25f, 3.5f);
    // Sprites of 1 and 5 rows leave little to share between three workers and the caller; 30 rows
    // are enough for all of them.
    for (const int rows : { 1, 5, 30 })
    {
        // getClippedImage() still refers to the pixels of the full sprite, so createCopy() gives
        // the cropped one its own.
        const auto cropped = sprite.getClippedImage ({ 0, 0, 40, rows }).createCopy();
        LayerImage a, b;
        rasterLayer (a, cropped, transform, kWhite, 3, kGrid, &none);
        rasterLayer (b, cropped, transform, kWhite, 3, kGrid, &three);
        EXPECT_EQ (a.rect, b.rect);
        EXPECT_EQ (a.display, b.display) << rows << " sprite rows";
        // The floats are compared exactly, so a pixel's value must not depend on which band it was
        // worked out in.
        EXPECT_EQ (a.linear, b.linear);
        EXPECT_EQ (a.runs.size(), b.runs.size());
    }
}

TEST (SpriteRasterisers, LightMapsCountLitCellsAboveTheThreshold)
{
    // A one-pixel sprite drawn two pixels wide lands on exactly one cell, (3, 4).
    const auto onCell = juce::AffineTransform::scale (2.0f).translated (6.0f, 8.0f);
    LightMap map;
    rasterLight (map, filled (1, 1, juce::Colours::white), onCell, { 0.5f, 1.0f, 0.25f }, kGrid);
    // Cell (3, 4) is the pixels 6 to 7 and 8 to 9. The lit bounds add one cell on each side, which
    // gives (4, 6) and a size of 6.
    EXPECT_EQ (map.litBounds, juce::Rectangle<int> (4, 6, 6, 6));
    const auto cell = ((size_t) (4 - map.rect.getY()) * (size_t) map.rect.getWidth() + (size_t) (3 - map.rect.getX())) * 3;
    // A light map holds white times the colour, so here the tint is already in the values, unlike
    // in a layer.
    EXPECT_FLOAT_EQ (map.light[cell + 0], 0.5f);
    EXPECT_FLOAT_EQ (map.light[cell + 1], 1.0f);
    EXPECT_FLOAT_EQ (map.light[cell + 2], 0.25f);

    LightMap faint;
    rasterLight (faint, filled (1, 1, juce::Colours::white), onCell, { 0.0002f, 0.0002f, 0.0002f }, kGrid);
    // The map still has a rectangle and values; it is just the lit bounds that leave out light
    // this weak.
    EXPECT_FALSE (faint.rect.isEmpty());
    EXPECT_TRUE (faint.litBounds.isEmpty()) << "0.0002 is not lit";
}

TEST (SpriteRasterisers, MergingSumsOverlapsAndCopiesIntoEmptyMaps)
{
    LightMap a, b, empty;
    a.rect = { 0, 0, 2, 1 };
    a.light = { 1, 1, 1, 2, 2, 2 };
    a.litBounds = { 0, 0, 4, 2 };
    b.rect = { 1, 0, 1, 2 };
    b.light = { 10, 10, 10, 20, 20, 20 };
    b.litBounds = { 2, 0, 2, 4 };

    // Compared before a is changed by the second merge.
    mergeLight (empty, a);
    EXPECT_EQ (empty.rect, a.rect);
    EXPECT_EQ (empty.light, a.light);

    mergeLight (a, b);
    EXPECT_EQ (a.rect, juce::Rectangle<int> (0, 0, 2, 2));
    // The merged map covers both rectangles. Cell (1, 0) is in both and gets 2 + 10 = 12, (0, 1)
    // is in neither and gets 0, and the other two keep 1 and 20.
    EXPECT_EQ (a.light, (std::vector<float> { 1, 1, 1, 12, 12, 12, 0, 0, 0, 20, 20, 20 }));
    EXPECT_EQ (a.litBounds, juce::Rectangle<int> (0, 0, 4, 4));
}
