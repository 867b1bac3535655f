/*
 * Checks how a stage sprite is made ready for drawing, on small images whose results can be worked
 * out by hand. The first three tests take the steps singly: removing a faint veil, cropping to the
 * visible pixels, and measuring where the object touches the floor. The last one loads PNG files
 * with their JSON metadata and shows the order of the steps: the veil must go before the crop, or
 * its faint alpha would count as visible. Cropping moves the origin, so the sprite's anchor points
 * have to shift with it.
 */
#include "ui/stage/art/SpritePreparation.h"

#include "ui/stage/support/StageFixture.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;
using namespace sennwick::test;

namespace
{
/** A 20 x 20 image whose border ring holds the given alpha bytes in turn and whose inside
    is opaque white. */
juce::Image ringed (std::initializer_list<int> ringAlphas)
{
    auto image = solidImage (20, 20, { 255, 255, 255, 255 });
    std::vector<int> alphas (ringAlphas);
    size_t i = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 3 || y < 3 || x >= 17 || y >= 17)
            {
                // The ring is three pixels wide, 400 - 14 * 14 = 204 pixels, and the alphas repeat
                // along it in row order. With { 4, 6 } each value gets 102 pixels, so the two
                // middle values differ.
                const int a = alphas[i++ % alphas.size()];
                // Bytes are in blue, green, red, alpha order and premultiplied, so no colour may
                // exceed a.
                setBytes (image, x, y, { a / 2, a / 2, a, a });
            }
    return image;
}
} // namespace

TEST (SpritePreparation, VeilLevelDecidesWhetherTheSpriteIsStretched)
{
    struct Case
    {
        std::initializer_list<int> ring;
        float median;
        bool changed;
    };
    const Case cases[] = {
        { { 0 }, 0.0f, false },
        { { 5 }, 5 / 255.0f, false },   // below 0.02
        { { 6 }, 6 / 255.0f, true },
        { { 4, 6 }, 6 / 255.0f, true }, // even count: the upper median
        { { 255 }, 1.0f, false },       // an opaque ring: nothing to stretch, no division by 0
    };
    for (const auto& c : cases)
    {
        auto image = ringed (c.ring);
        // A plain copy of a juce::Image shares its pixels and would change along with the
        // original.
        const auto before = image.createCopy();
        EXPECT_FLOAT_EQ (removeShadowVeil (image), c.median);
        bool same = true;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                same = same && bytesAt (image, x, y) == bytesAt (before, x, y);
        EXPECT_EQ (! same, c.changed) << c.median;
    }

    // After the stretch: the veil's level is transparent, opaque stays as it was, between is
    // stretched linearly with the hue kept.
    auto image = ringed ({ 51 }); // m = 0.2
    // This pixel lies inside the ring, so it is stretched but does not shift the median.
    setBytes (image, 5, 5, { 64, 64, 128, 128 });
    removeShadowVeil (image);
    EXPECT_EQ (bytesAt (image, 0, 0), (Bgra { 0, 0, 0, 0 }));
    EXPECT_EQ (bytesAt (image, 10, 10), (Bgra { 255, 255, 255, 255 }));
    // a = 128: o = (0.50196 - 0.2) / 0.8 = 0.37745, t = 96; colours 127 and 255 unpremultiplied.
    EXPECT_EQ (bytesAt (image, 5, 5), (Bgra { (127 * 96 + 127) >> 8, (127 * 96 + 127) >> 8, (255 * 96 + 127) >> 8, 96 }));
}

TEST (SpritePreparation, CropKeepsVisiblePixelsAndAOnePixelMargin)
{
    StageSprite sprite;
    sprite.image = solidImage (512, 512, { 0, 0, 0, 0 });
    // The visible box is x 100 to 399 and y 50 to 499. With the margin the crop starts at (99, 49)
    // and measures 300 + 2 by 450 + 2, so the anchor (256, 480) becomes (157, 431).
    for (const auto& [x, y] : { std::pair { 100, 50 }, std::pair { 399, 499 }, std::pair { 250, 300 } })
        setBytes (sprite.image, x, y, { 9, 9, 9, 255 });
    sprite.anchor = { 256, 480 };
    sprite.anchorTop = { 256, 60 };
    sprite.beamBase = { 200, 100 };
    sprite.beamTop = { 200, 70 };
    cropToVisible (sprite);
    EXPECT_EQ (sprite.image.getWidth(), 302);
    EXPECT_EQ (sprite.image.getHeight(), 452);
    EXPECT_EQ (sprite.anchor, (std::array<float, 2> { 157, 431 }));
    EXPECT_EQ (sprite.anchorTop, (std::array<float, 2> { 157, 11 }));
    EXPECT_EQ (sprite.beamTop, (std::array<float, 2> { 101, 21 }));
    EXPECT_EQ (bytesAt (sprite.image, 1, 1), (Bgra { 9, 9, 9, 255 }));

    // Visible pixels touching all four edges: nothing changes.
    StageSprite full;
    full.image = solidImage (8, 8, { 0, 0, 0, 0 });
    setBytes (full.image, 0, 0, { 1, 1, 1, 255 });
    setBytes (full.image, 7, 7, { 1, 1, 1, 255 });
    full.anchor = { 4, 4 };
    // Sharing is wanted here: juce::Image compares by its pixel data object, so equality below
    // means the image was not replaced, even by an identical one.
    const auto before = full.image;
    cropToVisible (full);
    EXPECT_EQ (full.image, before);
    EXPECT_EQ (full.anchor, (std::array<float, 2> { 4, 4 }));

    // Black light adds nothing: an emissive sprite whose only alpha is black is not cropped.
    StageSprite dark;
    dark.emissive = true;
    dark.image = solidImage (16, 16, { 0, 0, 0, 0 });
    setBytes (dark.image, 8, 8, { 0, 0, 0, 200 });
    cropToVisible (dark);
    // Counting alpha alone would have cut this to 3 pixels: the one at x = 8 and its margins.
    EXPECT_EQ (dark.image.getWidth(), 16);
}

TEST (SpritePreparation, ContactHeightFromTheLowestOpaqueRow)
{
    StageSprite sprite;
    sprite.image = solidImage (300, 520, { 0, 0, 0, 0 });
    // Alpha 128 is the lowest that counts as opaque. The run covers x 100 to 109, whose middle is
    // 105 measured between pixel edges.
    for (int x = 100; x < 110; ++x)
        setBytes (sprite.image, x, 479, { 0, 0, 0, 128 });
    setBytes (sprite.image, 200, 500, { 0, 0, 0, 127 }); // below half opacity: not counted
    sprite.pixelsPerMetre = 250;
    sprite.hasTop = true;
    sprite.anchor = { 150, 500 };
    sprite.anchorTop = { 100, 100 };
    sprite.topWorldZ = 1.6f;

    float offset[2] {};
    EXPECT_NEAR (measureContact (sprite, offset), 1.54f, 1e-5f);
    // Offsets are measured from anchorTop: 105 - 100 = 5 across, and 480 - 100 = 380 down, 480
    // being the lower edge of row 479.
    EXPECT_FLOAT_EQ (offset[0], 105.0f - 100.0f);
    EXPECT_FLOAT_EQ (offset[1], 380.0f);

    // Each case spoils one precondition of the measurement in a fresh copy of the good sprite.
    struct Case
    {
        const char* what;
        void (*spoil) (StageSprite&);
    };
    const Case cases[] = {
        { "no top", [] (StageSprite& s) { s.hasTop = false; } },
        { "no scale", [] (StageSprite& s) { s.pixelsPerMetre = 0; } },
        { "top at zero height", [] (StageSprite& s) { s.topWorldZ = 0; } },
        { "top below the anchor", [] (StageSprite& s) { s.anchorTop[1] = 500; } },
        { "no image", [] (StageSprite& s) { s.image = {}; } },
        { "nothing opaque", [] (StageSprite& s) { s.image = solidImage (8, 8, { 0, 0, 0, 100 }); } },
    };
    for (const auto& c : cases)
    {
        auto spoiled = sprite;
        c.spoil (spoiled);
        // Start from a value that is not zero, so the check below proves that a failed measurement
        // clears the offset.
        offset[0] = offset[1] = 7.0f;
        EXPECT_EQ (measureContact (spoiled, offset), 0.0f) << c.what;
        EXPECT_EQ (offset[0], 0.0f) << c.what;
    }
}

TEST (SpritePreparation, LoadsFileMetadataAndPreparesTheImage)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room");
    fixture.writePng (room.getChildFile ("solid_512.png"), veiledSprite (64, 64, 20, { 20, 8, 24, 48 }, juce::Colour (0xff8090a0)));
    // Size and metadata differ from the _512 pair, so a mix-up of the two would show in the
    // checks.
    fixture.writePng (room.getChildFile ("solid_256.png"), solidImage (4, 4, { 0, 0, 0, 255 }));
    fixture.writePng (room.getChildFile ("glow_256.png"), veiledSprite (32, 32, 20, { 8, 8, 4, 4 }, juce::Colour (0xffffffff)));
    fixture.writeText (room.getChildFile ("broken_512.png"), "not a picture");

    SpriteIndex index;
    index["solid_512.png"] = juce::JSON::parse (R"({ "anchor": [32, 60], "anchorTop": [32, 8], "pixelsPerMetre": 30,
        "beamBasePx": [30, 20], "beamTopPx": "no", "poolRadiusM": 0.4, "poolGuideRadiusM": 0.7 })");
    index["solid_256.png"] = juce::JSON::parse (R"({ "pixelsPerMetre": 99 })");
    index["broken_512.png"] = juce::JSON::parse (R"({ "anchor": [1, 2], "topWorldZ": 1.5, "anchorTop": [1, 1] })");

    // The _512 file wins and is looked up under its own name; the veil goes, then the crop.
    const auto solid = loadStageSprite (room, index, "solid", false);
    EXPECT_EQ (solid.pixelsPerMetre, 30.0f);
    // The crop starts at (19, 7) and is 24 + 2 by 48 + 2, which takes the anchor from (32, 60) to
    // (13, 53).
    EXPECT_EQ (solid.image.getWidth(), 26);
    EXPECT_EQ (solid.image.getHeight(), 50);
    EXPECT_EQ (solid.anchor, (std::array<float, 2> { 13, 53 }));
    EXPECT_FALSE (solid.hasTop);  // anchorTop without topWorldZ
    EXPECT_EQ (solid.anchorTop, (std::array<float, 2> { 13, 1 }));
    EXPECT_FALSE (solid.hasBeam); // beamTopPx is not a pair
    // With both radii given, the guide radius of 0.7 is used instead of 0.4.
    EXPECT_EQ (solid.poolRadius, 0.7f);
    EXPECT_EQ (bytesAt (solid.image, 0, 0)[3], 0);

    // An emissive sprite keeps its veil (the crop's margin pixel still has it); its black veil
    // adds no light, so the crop ignores it.
    const auto glow = loadStageSprite (room, index, "glow", true);
    EXPECT_TRUE (glow.emissive);
    EXPECT_EQ (glow.image.getWidth(), 6);
    EXPECT_EQ (bytesAt (glow.image, 0, 0)[3], 20);
    // glow has no index entry, so the pool radius stays at its default.
    EXPECT_EQ (glow.poolRadius, 0.5f);

    juce::StringArray notes;
    const auto broken = loadStageSprite (room, index, "broken", false, &notes);
    // An unreadable picture costs only the image: the metadata is still applied, and one note
    // names the file.
    EXPECT_FALSE (broken.image.isValid());
    EXPECT_TRUE (broken.hasTop);
    EXPECT_EQ (broken.anchor, (std::array<float, 2> { 1, 2 }));
    ASSERT_EQ (notes.size(), 1);
    EXPECT_TRUE (notes[0].startsWith ("broken_512.png: ")) << notes[0];

    const auto missing = loadStageSprite (room, index, "missing", true);
    EXPECT_FALSE (missing.image.isValid());
    // With no file at all the sprite stays at its defaults, even though emissive was asked for.
    EXPECT_FALSE (missing.emissive);
    EXPECT_EQ (missing.poolRadius, 0.5f);
}
