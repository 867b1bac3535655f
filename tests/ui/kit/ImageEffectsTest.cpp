/*
 * Checks pixel routines that resize, tint, brighten, add and blur images, by comparing exact
 * bytes. The images are premultiplied, so a colour channel may not exceed its alpha, and most
 * cases here push light past that limit to see it capped. Resizing, tinting and masks go through
 * tables between sRGB bytes and linear light; brightening and adding work on the stored bytes. Bad
 * input such as NaN, zero sizes, empty images and huge radii has a defined result.
 */
#include "ui/kit/ImageEffects.h"
#include "ui/kit/LinearLightTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sennwick::ui::art;

namespace
{
// A software image gives direct access to its bytes, which the helpers below read and write.
juce::Image filled (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// Raw premultiplied bytes of a pixel: blue, green, red, alpha.
std::array<int, 4> bytesAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto* p = data.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

// Writes the bytes as they are, without converting from a colour, so a test can set exact
// premultiplied values. Colour bytes should stay at or below the alpha.
void setBytes (juce::Image& image, int x, int y, std::array<int, 4> bgra)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    auto* p = data.getPixelPointer (x, y);
    for (int c = 0; c < 4; ++c)
        p[c] = (juce::uint8) bgra[(size_t) c];
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (LinearLightTables, EndPointsAndMidGrey)
{
    const auto& t = linearLightTables();
    // Both calls return the same object: the tables are shared, not built for each caller.
    EXPECT_EQ (&t, &linearLightTables());
    EXPECT_EQ (t.toLinear[0], 0.0f);
    EXPECT_EQ (t.toLinear[255], 1.0f);
    EXPECT_NEAR (t.toLinear[188], 0.5029f, 1e-3f);
    EXPECT_EQ (t.toSrgb[0], 0);
    EXPECT_EQ (t.toSrgb[65535], 255);
    // The byte nearest to 0.5 is 188, whose linear value is 0.5029.
    EXPECT_EQ (linearToSrgbByte (t, 0.5f), 188);
    EXPECT_EQ (linearToSrgbByte (t, -0.25f), 0);
    EXPECT_EQ (linearToSrgbByte (t, 7.0f), 255);
    // NaN has to be caught before the value becomes a table index, because converting it to an
    // integer is undefined.
    EXPECT_EQ (linearToSrgbByte (t, kNaN), 0);
    EXPECT_EQ (linearToSrgbByte (t, std::numeric_limits<float>::infinity()), 255);
    // The table has to be fine enough for dark bytes, which lie closest together: bytes 0 and 1
    // are about 0.0003 apart in linear light, some 20 of its 65536 steps.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (linearToSrgbByte (t, t.toLinear[(size_t) i]), i) << "round trip of byte " << i;
}

TEST (ImageEffects, BoxFilterWeights)
{
    using W = BoxFilterWeights;
    // Each inner list belongs to one target pixel and pairs source indices with weights that add
    // up to 1. From 4 to 2, each target covers two whole sources, so each gets 0.5.
    EXPECT_EQ (boxFilterWeights (4, 2), (W { { { 0, 0.5f }, { 1, 0.5f } }, { { 2, 0.5f }, { 3, 0.5f } } }));
    // When enlarging, a target pixel covers only half a source, but the weight is still scaled up
    // to 1.
    EXPECT_EQ (boxFilterWeights (2, 4), (W { { { 0, 1.0f } }, { { 0, 1.0f } }, { { 1, 1.0f } }, { { 1, 1.0f } } }));
    // Each target spans 1.5 sources: the whole one weighs 1 / 1.5 and the half one 0.5 / 1.5.
    const auto thirds = boxFilterWeights (3, 2);
    ASSERT_EQ (thirds.size(), 2u);
    ASSERT_EQ (thirds[0].size(), 2u);
    ASSERT_EQ (thirds[1].size(), 2u);
    EXPECT_EQ (thirds[0][0].first, 0);
    EXPECT_NEAR (thirds[0][0].second, 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ (thirds[0][1].first, 1);
    EXPECT_NEAR (thirds[0][1].second, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ (thirds[1][0].first, 1);
    EXPECT_NEAR (thirds[1][0].second, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ (thirds[1][1].first, 2);
    EXPECT_NEAR (thirds[1][1].second, 2.0f / 3.0f, 1e-6f);
    // Without source pixels the lists are empty, but there is still one for each target.
    EXPECT_TRUE (boxFilterWeights (0, 3)[0].empty());
}

TEST (ImageEffects, ResampleKeepsCoverageAndPremultiplication)
{
    // A size of zero is raised to 1 x 1. An empty source gives a transparent image of that size.
    const auto tiny = resampleImage (filled (10, 10, juce::Colours::white), 0, 0);
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);
    EXPECT_EQ (resampleImage ({}, 0, 0).getPixelAt (0, 0).getAlpha(), 0);

    auto opaque = filled (7, 5, juce::Colour (0xff204080));
    // One strong blue pixel makes the colours uneven while the alpha stays 255 throughout, so
    // rounding in the weights would show up as a lower alpha.
    setBytes (opaque, 3, 2, { 255, 0, 0, 255 });
    const auto smaller = resampleImage (opaque, 3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (bytesAt (smaller, x, y)[3], 255);

    // A half-covered source never yields a channel above its alpha.
    auto edge = filled (4, 1, juce::Colours::transparentBlack);
    setBytes (edge, 0, 0, { 255, 255, 255, 255 });
    setBytes (edge, 1, 0, { 255, 255, 255, 255 });
    // Two of four pixels are covered, so the alpha is 127.5, rounded to 128. Half of full light in
    // linear terms is byte 188, which would be above that alpha and has to be held down to it.
    const auto half = resampleImage (edge, 1, 1);
    const auto px = bytesAt (half, 0, 0);
    EXPECT_EQ (px[3], 128);
    EXPECT_LE (px[0], px[3]);
}

TEST (ImageEffects, TintLinearAddsLightInsideTheOverlapOnly)
{
    auto image = filled (4, 4, juce::Colour (0xff000000));
    // The mask is read row by row, so its last value, 1, is the one that lands on the image; the
    // others fall outside.
    const float mask[4] = { 1.0f, 1.0f, 0.00001f, 1.0f };
    // Mask of 2 x 2 placed at (-1, -1): only its last pixel lands on (0, 0).
    tintLinear (image, { -1, -1 }, mask, 2, 2, juce::Colour (0xff808080), 1.0f);
    EXPECT_EQ (bytesAt (image, 0, 0), (std::array<int, 4> { 128, 128, 128, 255 }));
    EXPECT_EQ (bytesAt (image, 1, 0), (std::array<int, 4> { 0, 0, 0, 255 }));
    EXPECT_EQ (bytesAt (image, 0, 1), (std::array<int, 4> { 0, 0, 0, 255 }));

    // Values of 0.00001 and below change nothing; nor do bad gains or NaN masks.
    auto still = filled (1, 1, juce::Colour (0xff000000));
    for (float m : { 0.00001f, 0.0f, -1.0f, kNaN })
        tintLinear (still, {}, &m, 1, 1, juce::Colours::white, 1.0f);
    const float one = 1.0f;
    for (float gain : { 0.0f, -2.0f, kNaN })
        tintLinear (still, {}, &one, 1, 1, juce::Colours::white, gain);
    EXPECT_EQ (bytesAt (still, 0, 0), (std::array<int, 4> { 0, 0, 0, 255 }));

    // Transparent pixels stay transparent; half-covered ones are capped at their alpha.
    auto clear = filled (2, 1, juce::Colours::transparentBlack);
    // With a gain of 50 the light goes far past white, and the cap brings each channel down to the
    // alpha of 100. The pixel beside it has alpha 0, so its cap is 0.
    setBytes (clear, 1, 0, { 10, 10, 10, 100 });
    const float full[2] = { 1.0f, 1.0f };
    tintLinear (clear, {}, full, 2, 1, juce::Colours::white, 50.0f);
    EXPECT_EQ (bytesAt (clear, 0, 0), (std::array<int, 4> { 0, 0, 0, 0 }));
    EXPECT_EQ (bytesAt (clear, 1, 0), (std::array<int, 4> { 100, 100, 100, 100 }));

    // A huge gain saturates instead of overflowing the conversion.
    tintLinear (image, {}, full, 2, 1, juce::Colours::white, std::numeric_limits<float>::infinity());
    EXPECT_EQ (bytesAt (image, 1, 0), (std::array<int, 4> { 255, 255, 255, 255 }));
}

TEST (ImageEffects, CoverageMaskTakesTheBrightestChannelInLinearLight)
{
    EXPECT_TRUE (coverageMask ({}).empty());
    auto image = filled (2, 1, juce::Colours::black);
    // Green is at 255 and sets the mask to 1, whatever the weaker red and blue are.
    image.setPixelAt (1, 0, juce::Colour (0xff10ff20));
    const auto mask = coverageMask (image);
    ASSERT_EQ (mask.size(), 2u);
    EXPECT_EQ (mask[0], 0.0f);
    EXPECT_EQ (mask[1], 1.0f);
}

TEST (ImageEffects, BrightenAreaScalesUnderThePathAndCapsAtAlpha)
{
    auto image = filled (12, 12, juce::Colour (0xffc8c8c8));
    juce::Path square;
    square.addRectangle (4.0f, 4.0f, 4.0f, 4.0f);

    // createCopy is needed because plain copies of a juce::Image share their pixels, and changing
    // one would change the other.
    auto unchanged = image.createCopy();
    brightenArea (unchanged, square, 1.0f);
    EXPECT_EQ (bytesAt (unchanged, 5, 5), (std::array<int, 4> { 200, 200, 200, 255 }));

    brightenArea (image, square, 2.0f);
    // 200 x 2 = 400 is capped at the alpha of 255.
    EXPECT_EQ (bytesAt (image, 5, 5), (std::array<int, 4> { 255, 255, 255, 255 }));
    EXPECT_EQ (bytesAt (image, 3, 5), (std::array<int, 4> { 200, 200, 200, 255 })) << "border pixel, mask 0";
    EXPECT_EQ (bytesAt (image, 0, 0), (std::array<int, 4> { 200, 200, 200, 255 }));

    auto dim = filled (12, 12, juce::Colour (0xffc8c8c8));
    brightenArea (dim, square, 0.5f);
    // The factor applies to the stored byte, 200 x 0.5 = 100, without a detour through linear
    // light.
    EXPECT_EQ (bytesAt (dim, 6, 6), (std::array<int, 4> { 100, 100, 100, 255 }));

    auto glass = filled (12, 12, juce::Colours::transparentBlack);
    setBytes (glass, 5, 5, { 60, 60, 60, 80 });
    // 60 x 3 = 180 is capped at the pixel's alpha of 80.
    brightenArea (glass, square, 3.0f);
    EXPECT_EQ (bytesAt (glass, 5, 5), (std::array<int, 4> { 80, 80, 80, 80 }));
}

TEST (ImageEffects, DrawImageTransformedAddsTintedLightCappedAtAlpha)
{
    auto light = filled (4, 4, juce::Colour (0xff808080));
    auto target = filled (8, 8, juce::Colour (0xff101010));

    // The area is passed by reference and comes back clipped to the target, so the caller learns
    // what was touched; here that is nothing.
    juce::Rectangle<int> outside (20, 20, 4, 4);
    drawImageTransformed (target, outside, light, {}, juce::Colours::white, 1.0f);
    EXPECT_EQ (outside, juce::Rectangle<int> ());
    EXPECT_EQ (bytesAt (target, 0, 0), (std::array<int, 4> { 16, 16, 16, 255 }));

    juce::Rectangle<int> area (-2, -2, 4, 4);
    drawImageTransformed (target, area, light, {}, juce::Colour (0xffff0000), 1.25f);
    EXPECT_EQ (area, juce::Rectangle<int> (0, 0, 2, 2));
    // Red only: 16 + round (1.25 x 128) = 176; blue and green keep 16.
    EXPECT_EQ (bytesAt (target, 0, 0), (std::array<int, 4> { 16, 16, 176, 255 }));
    EXPECT_EQ (bytesAt (target, 2, 2), (std::array<int, 4> { 16, 16, 16, 255 }));

    // A target with transparency stays validly premultiplied.
    auto glass = filled (2, 2, juce::Colours::transparentBlack);
    // 20 + 2 x 128 = 276 is capped at 64. The pixel with alpha 0 takes no light at all.
    setBytes (glass, 0, 0, { 20, 20, 20, 64 });
    juce::Rectangle<int> all (0, 0, 2, 2);
    drawImageTransformed (glass, all, light, {}, juce::Colours::white, 2.0f);
    EXPECT_EQ (bytesAt (glass, 0, 0), (std::array<int, 4> { 64, 64, 64, 64 }));
    EXPECT_EQ (bytesAt (glass, 1, 1), (std::array<int, 4> { 0, 0, 0, 0 }));

    auto before = target.createCopy();
    for (float gain : { 0.0f, kNaN })
    {
        // Made anew for each gain because the call may change it.
        juce::Rectangle<int> a (0, 0, 8, 8);
        drawImageTransformed (target, a, light, {}, juce::Colours::white, gain);
    }
    EXPECT_EQ (bytesAt (target, 0, 0), bytesAt (before, 0, 0));
}

TEST (ImageEffects, BoxBlurOfAFivePixelRow)
{
    auto row = filled (5, 1, juce::Colours::transparentBlack);
    setBytes (row, 2, 0, { 255, 255, 255, 255 });
    boxBlur (row, 1);
    // First horizontal pass: 0, 85, 85, 85, 0; the vertical pass of one row changes nothing;
    // second horizontal pass: 85/2, 170/3, 255/3, 170/3, 85/2, truncated.
    const int expected[5] = { 42, 56, 85, 56, 42 };
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ (bytesAt (row, x, 0), (std::array<int, 4> { expected[x], expected[x], expected[x], expected[x] }))
            << "pixel " << x;

    auto same = row.createCopy();
    // A radius of 0 leaves the image as it is.
    boxBlur (same, 0);
    EXPECT_EQ (bytesAt (same, 0, 0), bytesAt (row, 0, 0));

    // A radius past the line's length is a window over the whole line, however large it is.
    auto wide = filled (5, 1, juce::Colours::transparentBlack);
    setBytes (wide, 2, 0, { 255, 255, 255, 255 });
    auto huge = wide.createCopy();
    boxBlur (wide, 5);
    // A window size of 2 x radius + 1 would overflow an int here, so the radius has to be limited
    // first. With the whole row in each window, every pixel becomes 255 / 5 = 51.
    boxBlur (huge, std::numeric_limits<int>::max());
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ (bytesAt (huge, x, 0), bytesAt (wide, x, 0)) << "pixel " << x;
}
