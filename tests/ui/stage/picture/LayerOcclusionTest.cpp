/*
 * Checks how bodies in front of a source darken its emit and reflection layers. The fixture builds
 * two opaque bodies and evenly glowing layers, occludeSource() rewrites the display bytes inside
 * an area, and displayAt() reads them back. An emit layer is dimmed by the bodies ranked in front
 * and by the listener, a reflection layer by every body, its own included. Expected bytes go
 * through the same linear to sRGB tables as the layers.
 */
#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/BandPool.h"
#include "ui/stage/picture/LayerOcclusion.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

namespace
{
// A sprite with the same coverage in each pixel: 0 lets all light through, 255 none.
SpriteInstance body (juce::Rectangle<int> rect, std::uint8_t coverage)
{
    SpriteInstance sprite;
    sprite.rect = rect;
    sprite.alpha.assign ((size_t) rect.getWidth() * (size_t) rect.getHeight(), coverage);
    return sprite;
}

// A layer whose linear values and display bytes agree, as they do before any occlusion. The size
// counts channels, so 30 x 20 with 3 channels holds 1800 values.
LayerImage glowing (juce::Rectangle<int> rect, int channels, float value)
{
    LayerImage layer;
    layer.rect = rect;
    layer.channels = channels;
    const auto n = (size_t) rect.getWidth() * (size_t) rect.getHeight() * (size_t) channels;
    layer.linear.assign (n, value);
    layer.display.assign (n, art::linearToSrgbByte (art::linearLightTables(), value));
    return layer;
}

// Reads the first channel at a picture position. That is enough here, since glowing() gives all
// channels the same value. The position must lie inside the layer's rectangle, as nothing checks
// it.
std::uint8_t displayAt (const LayerImage& layer, int x, int y)
{
    return layer.display[((size_t) (y - layer.rect.getY()) * (size_t) layer.rect.getWidth()
                          + (size_t) (x - layer.rect.getX())) * (size_t) layer.channels];
}

std::uint8_t converted (float value)
{
    return art::linearToSrgbByte (art::linearLightTables(), value);
}

// Two sources: 0 behind (rank 0), 1 in front (rank 1), bodies overlapping on x 10..19.
struct TwoSources : ::testing::Test
{
    std::vector<SpriteInstance> sprites { body ({ 0, 0, 20, 20 }, 255), body ({ 10, 0, 20, 20 }, 255) };
    SpriteInstance listener;
    std::vector<int> ranks { 0, 1 };
    // The scene is built from the three members above, so they have to be declared first. Tests
    // replace sprites and the listener afterwards and the scene sees the new ones.
    OcclusionScene scene { sprites, listener, ranks };
    std::vector<SourceLayers> layers = std::vector<SourceLayers> (2);

    void SetUp() override
    {
        for (auto& l : layers)
        {
            l.emitLayer = glowing ({ 0, 0, 30, 20 }, 3, 0.5f);
            l.reflectLayer = glowing ({ 0, 0, 30, 20 }, 1, 0.5f);
        }
    }
};
} // namespace

TEST_F (TwoSources, OnlyTheSourceBehindLosesEmitLightAndReflectionsHideUnderEveryBody)
{
    for (int s = 0; s < 2; ++s)
        occludeSource (scene, s, { 0, 0, 30, 20 }, layers[(size_t) s]);
    const auto full = converted (0.5f);
    EXPECT_EQ (displayAt (layers[0].emitLayer, 15, 5), 0) << "behind source 1";
    EXPECT_EQ (displayAt (layers[0].emitLayer, 5, 5), full) << "its own body does not hide its emit layer";
    EXPECT_EQ (displayAt (layers[1].emitLayer, 15, 5), full) << "nothing in front of source 1";
    EXPECT_EQ (displayAt (layers[1].reflectLayer, 25, 5), 0) << "its own body hides its reflection";
    EXPECT_EQ (displayAt (layers[1].reflectLayer, 5, 5), 0) << "a body behind it hides its reflection too";
}

TEST_F (TwoSources, PartialCoveragesMultiplyAndTheListenerAlwaysHides)
{
    sprites[0] = body ({ 0, 0, 20, 20 }, 128);
    sprites[1] = body ({ 0, 0, 20, 20 }, 128);
    occludeSource (scene, 0, { 0, 0, 30, 20 }, layers[0]);
    // Coverage 128 lets 1 - 128 / 255 = 0.498 through. The reflection lies under both bodies and
    // keeps 0.498 * 0.498 * 0.5 = 0.124; the emit layer lies under the front body alone and keeps
    // 0.249.
    const float through = 1.0f - 128.0f / 255.0f;
    EXPECT_EQ (displayAt (layers[0].reflectLayer, 5, 5), converted (through * through * 0.5f));
    EXPECT_EQ (displayAt (layers[0].emitLayer, 5, 5), converted (through * 0.5f));

    // Both bodies now end at x 20, so at (27, 12) the listener is the one thing that can hide
    // source 1, which has nothing ranked in front of it.
    listener = body ({ 25, 10, 5, 5 }, 255);
    occludeSource (scene, 1, { 0, 0, 30, 20 }, layers[1]);
    EXPECT_EQ (displayAt (layers[1].emitLayer, 27, 12), 0);
}

TEST_F (TwoSources, OcclusionIsRepeatableAndStaysInsideItsArea)
{
    occludeSource (scene, 0, { 0, 0, 30, 20 }, layers[0]);
    const auto once = layers[0].emitLayer.display;
    occludeSource (scene, 0, { 0, 0, 30, 20 }, layers[0]);
    EXPECT_EQ (layers[0].emitLayer.display, once);

    const auto untouched = layers[1].emitLayer.display;
    const auto untouchedReflection = layers[1].reflectLayer.display;
    // An area beside the layer, one without width and one without height: each must leave the
    // bytes as they are.
    occludeSource (scene, 1, { 40, 0, 10, 10 }, layers[1]);
    occludeSource (scene, 1, { 0, 0, 0, 20 }, layers[1]);
    occludeSource (scene, 1, { 0, 0, 30, 0 }, layers[1]);
    EXPECT_EQ (layers[1].emitLayer.display, untouched);
    EXPECT_EQ (layers[1].reflectLayer.display, untouchedReflection);

    // Both bodies cover x 11 and x 12 alike, so the edge of the area at x 12 is what keeps the
    // pixel at x 11 lit.
    occludeSource (scene, 0, { 12, 2, 3, 3 }, layers[1]);
    EXPECT_EQ (displayAt (layers[1].reflectLayer, 11, 2), converted (0.5f)) << "outside the area";
    EXPECT_EQ (displayAt (layers[1].reflectLayer, 12, 2), 0);
}

TEST_F (TwoSources, StripsOnWorkersEqualOneWholePass)
{
    BandPool three (3);
    const PictureGrid grid { 30, 20, 2, 15, 10 };
    // A copy taken before either pass, so both start from the same unoccluded layer.
    auto strips = layers[0];
    occludeStrips (scene, 0, strips, grid, &three);
    occludeSource (scene, 0, { 0, 0, 30, 20 }, layers[0]);
    EXPECT_EQ (strips.emitLayer.display, layers[0].emitLayer.display);
    EXPECT_EQ (strips.reflectLayer.display, layers[0].reflectLayer.display);
}
