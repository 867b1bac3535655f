/*
 * Composes small pictures from a base image, floor light and glowing layers, and compares single
 * pixels with values worked out from the same tables. Picture owns all inputs, the target image,
 * the compositor and a pool; a test fills the inputs, calls update() for a region and reads pixels
 * with at(). Light is added to the base as 16-bit linear amounts and converted back to sRGB bytes.
 * Other tests check the whitening rule, the bounds of a source, and that splitting into regions or
 * changing the pixel format leaves the colours alone.
 */
#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/BandPool.h"
#include "ui/stage/picture/Linear16Table.h"
#include "ui/stage/picture/RegionCompositor.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

namespace
{
// Red, green and blue differ, so swapped channels would show up in the comparisons.
const juce::Colour kBase (0xff204060);

// The same light in all three channels of each cell. The rectangle is in cells and litBounds in
// pixels, so this fits grids with a cell size of 2 and no other.
LightMap uniformLight (juce::Rectangle<int> cells, float value)
{
    LightMap map;
    map.rect = cells;
    map.light.assign ((size_t) cells.getWidth() * (size_t) cells.getHeight() * 3, value);
    map.litBounds = cells * 2;
    return map;
}

// A one-channel layer of one display byte over the whole of its rectangle, a run a row.
LayerImage uniformLayer (juce::Rectangle<int> rect, std::uint8_t byte, std::array<float, 3> colour)
{
    LayerImage layer;
    layer.rect = rect;
    layer.display.assign ((size_t) rect.getWidth() * (size_t) rect.getHeight(), byte);
    // A run is a row, a first column and an end column that is not part of it.
    for (int r = rect.getY(); r < rect.getBottom(); ++r)
        layer.runs.push_back ({ r, rect.getX(), rect.getRight() });
    layer.colour = colour;
    return layer;
}

// The expected byte of a base byte plus a 16-bit linear amount.
int lit (int baseByte, int amount)
{
    // The sum is capped at 65535, the last entry of the table, so too much light gives full
    // brightness instead of an index past the end.
    return art::linearLightTables().toSrgb[(size_t) std::min (linear16Table()[(size_t) baseByte] + amount, 65535)];
}

// Everything one composition needs. The members are initialised in the order they are declared,
// and compositor.reset() has to see the finished grid before the first update.
struct Picture
{
    PictureGrid grid;
    juce::Image base, picture;
    std::vector<std::uint8_t> cover;
    std::vector<SourceLayers> layers;
    std::vector<float> glow;
    RegionCompositor compositor;
    BandPool pool { 3 };

    Picture (int w, int h, int cellSize, int sources, juce::Image::PixelFormat format = juce::Image::ARGB)
        : grid { w, h, cellSize, (w + cellSize - 1) / cellSize, (h + cellSize - 1) / cellSize },
          base (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()),
          picture (format, w, h, true, juce::SoftwareImageType()),
          cover ((size_t) w * (size_t) h, 0),
          layers ((size_t) sources),
          glow ((size_t) sources, 1.0f)
    {
        base.clear (base.getBounds(), kBase);
        // No test expects magenta from light on the base colour, so a pixel still magenta was not
        // written.
        picture.clear (picture.getBounds(), juce::Colours::magenta);
        compositor.reset (grid);
    }

    // The scene is put together on each call, so changes a test makes between two updates take
    // effect. With the default limits of 0 whitening is off.
    void update (juce::Rectangle<int> region, float whiteFrom = 0, float whiteFull = 0)
    {
        const CompositeScene scene { grid, whiteFrom, whiteFull, layers, glow, cover, base, picture };
        compositor.updateRegion (scene, region, pool);
    }

    juce::Colour at (int x, int y) const { return picture.getPixelAt (x, y); }
};
} // namespace

TEST (RegionCompositor, RegionsWithoutGlowingLightAreTheBaseByteForByte)
{
    Picture p (16, 8, 2, 2);
    // Source 0 lights cells 0 and 1, which is pixels 0 to 3, far from the region at x 12. Source 1
    // covers the region with floor light and a layer, but its glow of 0 cancels both.
    p.layers[0].floorLight = uniformLight ({ 0, 0, 2, 4 }, 0.5f);
    p.layers[1].floorLight = uniformLight ({ 0, 0, 8, 4 }, 0.5f);
    p.layers[1].emitLayer.rect = { 0, 0, 16, 8 };
    p.layers[1].emitLayer.channels = 3;
    p.layers[1].emitLayer.display.assign (16 * 8 * 3, 200);
    p.layers[1].emitLayer.runs = { { 3, 0, 16 } };
    p.layers[1].emitLayer.colour = { 1, 1, 1 };
    p.glow = { 1.0f, 0.0f };

    p.update ({ 12, 0, 4, 8 });
    for (int y = 0; y < 8; ++y)
        for (int x = 12; x < 16; ++x)
            ASSERT_EQ (p.at (x, y), kBase) << x << ", " << y;
    EXPECT_EQ (p.at (11, 0), juce::Colours::magenta) << "outside the region nothing is written";
}

TEST (RegionCompositor, FloorLightFallsWhereNoSpriteCoversAndSaturates)
{
    Picture p (16, 8, 2, 1);
    p.layers[0].floorLight = uniformLight ({ 0, 0, 8, 4 }, 0.2f);
    p.glow = { 0.5f };
    // Cover is indexed by row * width + x, so these are the pixels (5, 3) and (6, 3).
    p.cover[(size_t) 3 * 16 + 5] = 255;
    p.cover[(size_t) 3 * 16 + 6] = 128;
    p.update ({ 0, 0, 16, 8 });

    // Glow 0.5 times light 0.2 adds a tenth of the full linear range to each channel.
    const int amount = quantise16 (0.5f * 0.2f);
    EXPECT_EQ (p.at (2, 2).getRed(), lit (kBase.getRed(), amount));
    EXPECT_EQ (p.at (2, 2).getBlue(), lit (kBase.getBlue(), amount));
    EXPECT_EQ (p.at (5, 3), kBase) << "fully covered";
    // Coverage 128 leaves 255 - 128 = 127 parts of 255, so about half the light reaches the floor.
    // The integer division rounds down.
    EXPECT_EQ (p.at (6, 3).getGreen(), lit (kBase.getGreen(), amount * 127 / 255));

    // Glow 0.5 times 40 is 20 times full scale, which has to end at white and not wrap round to a
    // dark value.
    p.layers[0].floorLight = uniformLight ({ 0, 0, 8, 4 }, 40.0f);
    p.update ({ 0, 0, 16, 8 });
    EXPECT_EQ (p.at (1, 1), juce::Colours::white);
}

TEST (RegionCompositor, PicturesOneCellWideReadNoNeighbourColumn)
{
    // Both widths give a grid of a single column with cells of 2. The light is the same in all
    // cells, so a pixel that mixed in a value from outside the grid would differ from the others.
    for (const int width : { 1, 2 })
    {
        Picture p (width, 5, 2, 1);
        p.layers[0].floorLight = uniformLight ({ 0, 0, 1, 3 }, 0.3f);
        p.update ({ 0, 0, width, 5 });
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 5; ++y)
                ASSERT_EQ (p.at (x, y).getRed(), lit (kBase.getRed(), quantise16 (0.3f))) << width << " wide, " << x;
    }
}

TEST (RegionCompositor, LayersAreTintedByGlowAndColour)
{
    Picture p (8, 8, 2, 1);
    auto& reflect = p.layers[0].reflectLayer;
    reflect.rect = { 2, 2, 2, 1 };
    reflect.channels = 1;
    reflect.display = { 180, 0 };
    // The run ends before x 3, so the second pixel of the layer is skipped.
    reflect.runs = { { 2, 2, 3 } };
    reflect.colour = { 1.0f, 0.5f, 0.25f };
    auto& emit = p.layers[0].emitLayer;
    emit.rect = { 5, 5, 1, 1 };
    emit.channels = 3;
    emit.display = { 90, 160, 250 };
    emit.runs = { { 5, 5, 6 } };
    emit.colour = { 0.5f, 1.0f, 2.0f };
    p.glow = { 0.5f };
    p.update ({ 0, 0, 8, 8 });

    const auto& toLinear = art::linearLightTables().toLinear;
    // The byte is turned into linear light and scaled by the glow first; each channel then takes
    // its own share of the layer's colour.
    const float z = 0.5f * toLinear[180];
    EXPECT_EQ (p.at (2, 2).getRed(), lit (kBase.getRed(), quantise16 (z * 1.0f)));
    EXPECT_EQ (p.at (2, 2).getGreen(), lit (kBase.getGreen(), quantise16 (z * 0.5f)));
    EXPECT_EQ (p.at (2, 2).getBlue(), lit (kBase.getBlue(), quantise16 (z * 0.25f)));
    EXPECT_EQ (p.at (3, 2), kBase) << "outside the run";
    // Glow and colour multiply: 0.5 * 0.5 = 0.25 for red and 0.5 * 2.0 = 1.0 for blue, so a colour
    // above 1 can make up for a low glow.
    EXPECT_EQ (p.at (5, 5).getRed(), lit (kBase.getRed(), quantise16 (toLinear[90] * 0.25f)));
    EXPECT_EQ (p.at (5, 5).getBlue(), lit (kBase.getBlue(), quantise16 (toLinear[250] * 1.0f)));
}

TEST (RegionCompositor, EveryPixelOfAWhiteningColourLayerFollowsThePixelRule)
{
    // Runs of several lengths and offsets (the pixels are taken in fours, the rest one by one)
    // over bytes from dark to full, some pixels past whiteFrom and some past whiteFull.
    constexpr int w = 48, h = 4;
    constexpr float from = 0.05f, full = 0.4f;
    Picture p (w, h, 4, 1);
    auto& emit = p.layers[0].emitLayer;
    emit.rect = { 0, 0, w, h };
    emit.channels = 3;
    for (int i = 0; i < w * h * 3; ++i)
        emit.display.push_back ((std::uint8_t) ((i * 89 + i / 7) % 256));
    // The runs are 48, 37, 3 and 1 pixels long: whole fours, nine fours and one over, and two too
    // short for a single four.
    emit.runs = { { 0, 0, 48 }, { 1, 3, 40 }, { 2, 5, 8 }, { 3, 1, 2 } };
    emit.colour = { 1.0f, 0.7f, 1.6f };
    p.glow = { 0.8f };
    p.update ({ 0, 0, w, h }, from, full);

    const auto& toLinear = art::linearLightTables().toLinear;
    for (const auto& run : emit.runs)
        for (int x = run.x0; x < run.x1; ++x)
        {
            const auto* d = emit.display.data() + ((size_t) run.row * w + (size_t) x) * 3;
            float c[3];
            // The expected value is worked out pixel by pixel in floats: linear byte times glow
            // and colour, then whitening over all three channels together, then rounding to 16
            // bits.
            for (int k = 0; k < 3; ++k)
                c[k] = toLinear[d[k]] * (0.8f * emit.colour[(size_t) k]);
            whiten (c[0], c[1], c[2], from, full);
            const auto got = p.at (x, run.row);
            ASSERT_EQ (got.getRed(), lit (kBase.getRed(), quantise16 (c[0]))) << x << ", " << run.row;
            ASSERT_EQ (got.getGreen(), lit (kBase.getGreen(), quantise16 (c[1]))) << x << ", " << run.row;
            ASSERT_EQ (got.getBlue(), lit (kBase.getBlue(), quantise16 (c[2]))) << x << ", " << run.row;
        }
}

TEST (RegionCompositor, WhiteningTurnsBrightColoursWhite)
{
    struct Case
    {
        float from, full;
        std::array<float, 3> in, out;
    };
    // The brightest channel decides. In the last case it is 0.4, halfway from 0.2 to 0.6, so the
    // others move half of the way up to it: 0.0 becomes 0.2 and 0.2 becomes 0.3. Past full they
    // reach it, which may be above 1.
    const Case cases[] = {
        { 0.0f, 1.0f, { 0.9f, 0.1f, 0.1f }, { 0.9f, 0.1f, 0.1f } },   // from 0: off
        { 0.5f, 0.5f, { 0.9f, 0.1f, 0.1f }, { 0.9f, 0.1f, 0.1f } },   // from = full: off
        { 0.2f, 1.0f, { 0.2f, 0.1f, 0.0f }, { 0.2f, 0.1f, 0.0f } },   // not above from
        { 0.2f, 1.0f, { 1.5f, 0.5f, 0.0f }, { 1.5f, 1.5f, 1.5f } },   // past full: white
        { 0.2f, 0.6f, { 0.4f, 0.0f, 0.2f }, { 0.4f, 0.2f, 0.3f } },   // t = 0.5, s = 0.5
    };
    for (const auto& c : cases)
    {
        auto v = c.in;
        whiten (v[0], v[1], v[2], c.from, c.full);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (v[(size_t) k], c.out[(size_t) k], 1e-6f) << c.from << " .. " << c.full;
    }
}

TEST (RegionCompositor, SourceBoundsJoinFloorLightAndLayersInsideThePicture)
{
    SourceLayers layers;
    const PictureGrid grid { 40, 20, 2, 20, 10 };
    // A source with no light and no layers has empty bounds.
    EXPECT_TRUE (sourceBounds (layers, grid).isEmpty());
    layers.floorLight.rect = { 3, 4, 2, 2 };
    // Cells (3, 4) to (4, 5) are the pixels 6 to 9 across and 8 to 11 down. One cell of 2 pixels
    // more on each side gives x 4, y 6 and a size of 8.
    EXPECT_EQ (sourceBounds (layers, grid), juce::Rectangle<int> (4, 6, 8, 8));
    layers.emitLayer.rect = { 30, 15, 20, 20 };
    // The layer is first cut to the 40 x 20 picture. The union then runs from (4, 6) to (40, 20),
    // which is 36 wide and 14 high.
    EXPECT_EQ (sourceBounds (layers, grid), juce::Rectangle<int> (4, 6, 36, 14));
    const auto parts = sourceParts (layers, grid);
    EXPECT_EQ (parts[0], juce::Rectangle<int> (4, 6, 8, 8)) << "the floor light, a cell wider all round";
    EXPECT_EQ (parts[1], juce::Rectangle<int> (30, 15, 10, 5)) << "the glowing layer, inside the picture";
    EXPECT_TRUE (parts[2].isEmpty()) << "no reflection";
}

TEST (RegionCompositor, ManyRegionsAtOnceEqualEachRegionAlone)
{
    auto setUp = [] (Picture& p) {
        p.layers[0].floorLight = uniformLight ({ 1, 1, 10, 6 }, 0.25f);
        p.layers[1].floorLight = uniformLight ({ 6, 0, 10, 8 }, 0.5f);
        // Entry 7 is the green value of the third cell in the top row. It breaks the even light,
        // so a pixel that read the wrong cell could be noticed.
        p.layers[1].floorLight.light[7] = 0.9f;
        p.layers[0].reflectLayer = uniformLayer ({ 3, 2, 20, 5 }, 120, { 1.0f, 0.4f, 0.2f });
        p.glow = { 0.7f, 0.4f };
    };
    Picture together (32, 16, 2, 2), alone (32, 16, 2, 2);
    setUp (together);
    setUp (alone);
    // The areas do not overlap, but the first two touch at x 7, where a seam would show.
    const std::vector<juce::Rectangle<int>> areas { { 0, 0, 7, 5 }, { 7, 0, 9, 3 }, { 20, 9, 12, 7 }, { 3, 6, 1, 1 } };
    juce::RectangleList<int> list;
    for (const auto& a : areas)
        list.addWithoutMerging (a);
    together.compositor.updateRegions ({ together.grid, 0.02f, 0.3f, together.layers, together.glow, together.cover,
                                         together.base, together.picture },
                                       list, together.pool);
    for (const auto& a : areas)
        alone.update (a, 0.02f, 0.3f);
    // The whole picture is compared, so a write outside the areas would show too.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ (together.at (x, y), alone.at (x, y)) << x << ", " << y;
}

TEST (RegionCompositor, AnRgbPictureGetsTheColoursOfAnArgbOne)
{
    auto setUp = [] (Picture& p) {
        p.layers[0].floorLight = uniformLight ({ 0, 0, 9, 8 }, 0.3f);
        p.layers[0].floorLight.light[11] = 0.8f;
        // Coverage rises from 72 at x 2 to 252 at x 7; at x 8 the product 288 wraps to 32 in a
        // byte.
        for (int x = 2; x < 9; ++x)
            p.cover[(size_t) (5 * 32 + x)] = (std::uint8_t) (x * 36);
        p.layers[0].emitLayer.rect = { 4, 1, 20, 6 };
        p.layers[0].emitLayer.channels = 3;
        for (int i = 0; i < 20 * 6 * 3; ++i)
            p.layers[0].emitLayer.display.push_back ((std::uint8_t) (i * 7 % 256));
        for (int r = 1; r < 7; ++r)
            p.layers[0].emitLayer.runs.push_back ({ r, 4, 24 });
        p.layers[0].emitLayer.colour = { 1.0f, 0.8f, 0.5f };
        p.layers[1].reflectLayer = uniformLayer ({ 10, 8, 20, 8 }, 90, { 0.3f, 0.6f, 1.0f });
        p.glow = { 0.9f, 0.6f };
    };
    Picture argb (32, 16, 2, 2), rgb (32, 16, 2, 2, juce::Image::RGB);
    setUp (argb);
    setUp (rgb);
    // The upper region has floor light; the lower right one has none, only the reflection.
    for (auto* p : { &argb, &rgb })
    {
        juce::RectangleList<int> list;
        list.addWithoutMerging ({ 0, 0, 32, 8 });
        list.addWithoutMerging ({ 22, 8, 10, 8 });
        p->compositor.updateRegions ({ p->grid, 0.02f, 0.3f, p->layers, p->glow, p->cover, p->base, p->picture }, list,
                                     p->pool);
    }
    // Base colour and background are opaque, so pixels of both formats can be compared as whole
    // colours, alpha included.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ (rgb.at (x, y), argb.at (x, y)) << x << ", " << y;
    EXPECT_NE (rgb.at (5, 3), kBase) << "the floor light and the layer are drawn";
    EXPECT_NE (rgb.at (25, 12), kBase) << "the reflection is drawn where there is no floor light";
}
