/*
 * Checks text that is rendered once into an image with a halo, kept in a map under a string key,
 * and copied from there on later draws. The key and size calculations are tested as plain
 * functions; drawing is judged by the pixels on a canvas and by the number of images in the map.
 * That map belongs to a singleton shared by the tests, so those that count its entries empty it
 * first. The last test covers the brand mark, whose pictures are held by the same cache.
 */
#include "ui/kit/ArtFonts.h"
#include "ui/kit/BrandMark.h"
#include "ui/kit/Cache.h"
#include "ui/kit/GlowText.h"

#include <gtest/gtest.h>

using namespace sennwick::ui::art;

namespace
{
struct Juce : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;

    // A software image keeps its pixels in main memory, so they can be read back directly after
    // drawing.
    juce::Image canvas { juce::Image::ARGB, 200, 80, true, juce::SoftwareImageType() };

    // Draws into a fixed place, at (10, 10) and 20 high. The canvas is not cleared, so repeated
    // calls paint over each other.
    void draw (const juce::String& text, juce::Colour colour = juce::Colours::white, float glow = 0.0f,
               float width = 80.0f, float scale = 1.0f)
    {
        juce::Graphics g (canvas);
        // The scale is applied to the context and not passed on; glowText has to find it there to
        // render at the right density.
        g.addTransform (juce::AffineTransform::scale (scale));
        glowText (g, text, valueFont (12.0f), colour, { 10.0f, 10.0f, width, 20.0f }, juce::Justification::centred,
                  glow);
    }

    std::map<juce::String, juce::Image>& images() { return Cache::getInstance()->textImages; }
};
} // namespace

// The key records the size of the area but not its position, so a label that moves can reuse its
// picture. Numbers have a fixed count of decimals, and the justification appears as its flags: 34
// is right (2) plus vertically centred (32), and 33 is left (1) plus 32.
TEST_F (Juce, KeyHoldsEverythingThatChangesThePicture)
{
    const auto font = valueFont (8.4f);
    const auto family = font.getTypefaceName();
    EXPECT_EQ (glowTextKey ("LEVEL", font, juce::Colour (0xff8c88a0), 2.0f, { 0, 0, 80, 12 },
                            juce::Justification::centredRight, 0.0f),
               "LEVEL|" + family + "/Regular/0.000/1.000|8.40|ff8c88a0|2.00|80.0x12.0|34|0.00");
    // The colour is written as hex without leading zeros, so 0x0000ff00 becomes ff00. The glow
    // stands in the key as passed, 2.00, although drawing limits it.
    EXPECT_EQ (glowTextKey ("A", font, juce::Colour (0x0000ff00), 1.0f, { 0, 0, 1, 1 },
                            juce::Justification::centredLeft, 2.0f),
               "A|" + family + "/Regular/0.000/1.000|8.40|ff00|1.00|1.0x1.0|33|2.00");

    // Bold and regular of one family, or another kerning or horizontal scale, are other pictures.
    const auto regular = glowTextKey ("A", font, juce::Colours::white, 1.0f, { 0, 0, 9, 9 },
                                      juce::Justification::centred, 0.0f);
    EXPECT_NE (glowTextKey ("A", font.boldened(), juce::Colours::white, 1.0f, { 0, 0, 9, 9 },
                            juce::Justification::centred, 0.0f),
               regular);
    EXPECT_NE (glowTextKey ("A", font.withExtraKerningFactor (0.1f), juce::Colours::white, 1.0f, { 0, 0, 9, 9 },
                            juce::Justification::centred, 0.0f),
               regular);
    EXPECT_NE (glowTextKey ("A", font.withHorizontalScale (0.8f), juce::Colours::white, 1.0f, { 0, 0, 9, 9 },
                            juce::Justification::centred, 0.0f),
               regular);
}

// The margin is 0.35 of the font height but at least 4: a height of 8 would give 2.8 and gets 4,
// while 20 gives 7. It is added on both sides before scaling, so the second width is (80 + 14) x 2
// = 188.
TEST_F (Juce, ImageSizesFollowMarginAndScale)
{
    const auto one = glowTextLayout (8.0f, { 0, 0, 80, 12 }, 1.0f);
    EXPECT_EQ (one.margin, 4.0f);
    EXPECT_EQ (one.width, 88);
    EXPECT_EQ (one.height, 20);
    const auto two = glowTextLayout (20.0f, { 0, 0, 80, 12 }, 2.0f);
    EXPECT_FLOAT_EQ (two.margin, 7.0f);
    EXPECT_EQ (two.width, 188);
    EXPECT_EQ (two.height, 52);
    EXPECT_EQ (two.blurRadius, 6);
    // The blur radius does not drop below 1, even for a tiny font.
    EXPECT_EQ (glowTextLayout (2.0f, { 0, 0, 1, 1 }, 1.0f).blurRadius, 1);
}

TEST_F (Juce, RendersOncePerKeyAndDrawsWhereTheTextBelongs)
{
    images().clear();
    draw ("LEVEL");
    ASSERT_EQ (images().size(), 1u);
    // This copy shares the pixels and keeps them alive, so equal pixel data after the second draw
    // proves that nothing was rendered again.
    const auto first = images().begin()->second;
    EXPECT_EQ (first.getWidth(), 88) << "80 + 2 x 4.2, rounded";
    EXPECT_EQ (first.getHeight(), 28);
    draw ("LEVEL");
    EXPECT_EQ (images().size(), 1u);
    EXPECT_EQ (images().begin()->second.getPixelData(), first.getPixelData());

    // Text pixels land inside the area, none far outside it.
    int inside = 0, outside = 0;
    // The rectangle is the label's area grown by 2 on each side, which leaves room for soft edges.
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > 0)
                (juce::Rectangle<int> (8, 8, 84, 24).contains (x, y) ? inside : outside)++;
    EXPECT_GT (inside, 20);
    EXPECT_EQ (outside, 0);

    // Each call changes one part of the key: text, colour, width, scale. With the first picture
    // that makes five.
    draw ("LEVELS");
    draw ("LEVEL", juce::Colours::red);
    draw ("LEVEL", juce::Colours::white, 0.0f, 81.0f);
    draw ("LEVEL", juce::Colours::white, 0.0f, 80.0f, 2.0f);
    EXPECT_EQ (images().size(), 5u);

    draw ("");
    draw ("LEVEL", juce::Colours::white, 0.0f, 0.0f);
    // NaN fails every ordered comparison, so a plain test for a width of zero or less would let it
    // through.
    draw ("LEVEL", juce::Colours::white, 0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (images().size(), 5u) << "empty text or area caches nothing";
}

TEST_F (Juce, ALabelOutsideTheClipDrawsAndCachesNothing)
{
    images().clear();
    const juce::Rectangle<float> area (10.0f, 10.0f, 80.0f, 20.0f); // its picture reaches 5.8 .. 94.2
    // Draws the same label into any image, with drawing limited to the clip.
    const auto drawClipped = [&] (juce::Image& target, juce::Rectangle<int> clip) {
        juce::Graphics g (target);
        g.reduceClipRegion (clip);
        glowText (g, "LEVEL", valueFont (12.0f), juce::Colours::white, area, juce::Justification::centred, 0.5f);
    };
    juce::Image away (juce::Image::ARGB, 200, 80, true, juce::SoftwareImageType());
    // The clip starts at x 120, well past the right end of the picture.
    drawClipped (away, { 120, 0, 80, 80 });
    EXPECT_TRUE (images().empty()) << "nothing of it would show";
    for (int y = 0; y < away.getHeight(); ++y)
        for (int x = 0; x < away.getWidth(); ++x)
            ASSERT_EQ (away.getPixelAt (x, y).getARGB(), 0u) << x << ", " << y;

    // A clip through the text draws the label there and keeps it.
    juce::Image sliver (juce::Image::ARGB, 200, 80, true, juce::SoftwareImageType());
    // Four columns, 48 to 51, around the middle of the area at x 50, where the centred word has a
    // letter.
    drawClipped (sliver, { 48, 0, 4, 80 });
    EXPECT_EQ (images().size(), 1u);
    int lit = 0;
    for (int y = 0; y < sliver.getHeight(); ++y)
        lit += sliver.getPixelAt (50, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (lit, 3);
}

TEST_F (Juce, HaloOpacityFollowsGlow)
{
    images().clear();
    // Columns just right of the crisp stroke of a centred "I": only the halo reaches them.
    draw ("I");
    // Row 20 is the middle of the area. The last lit column on it, drawn without glow, is the
    // right edge of the stroke.
    int right = 0;
    for (int x = 0; x < canvas.getWidth(); ++x)
        if (canvas.getPixelAt (x, 20).getAlpha() > 0)
            right = x;
    ASSERT_GT (right, 0);
    // Sums the alpha of the three columns right of the stroke. The canvas is cleared first, since
    // the halo of an earlier draw would add to the sum.
    auto haloAt = [this, right] (float glow)
    {
        canvas.clear (canvas.getBounds());
        draw ("I", juce::Colours::white, glow);
        int sum = 0;
        for (int x = right + 1; x <= right + 3; ++x)
            sum += canvas.getPixelAt (x, 20).getAlpha();
        return sum;
    };
    const int none = haloAt (0.0f), half = haloAt (0.5f), full = haloAt (2.0f);
    EXPECT_EQ (none, 0);
    EXPECT_GT (half, 0);
    EXPECT_GT (full, half);
    // A glow of 2 acts as 1: without that limit the ratio of 0.5 to 2 would be 0.25, not 0.5.
    EXPECT_NEAR ((double) half / full, 0.5, 0.15);
    EXPECT_EQ (images().count (glowTextKey ("I", valueFont (12.0f), juce::Colours::white, 1.0f, { 10, 10, 80, 20 },
                                            juce::Justification::centred, 2.0f)),
               1u);
}

TEST_F (Juce, The258thLabelEmptiesTheMap)
{
    images().clear();
    // The numbers 0 to 256 make 257 different keys.
    for (int i = 0; i < 257; ++i)
        draw (juce::String (i));
    EXPECT_EQ (images().size(), 257u);
    draw ("5");
    EXPECT_EQ (images().size(), 257u) << "a hit keeps the map";
    // A new key finds the map full, so the map is emptied and then takes just this picture.
    draw ("257");
    EXPECT_EQ (images().size(), 1u);
}

TEST_F (Juce, BrandMarkGeometryAndLoading)
{
    // The width of 999 plays no part; the mark takes its size from the height alone, which is why
    // the drawing below works with a width of 0.
    const auto layout = brandMarkLayout ({ 10.0f, 20.0f, 999.0f, 95.0f });
    EXPECT_FLOAT_EQ (layout.mark.getX(), 10.0f);
    EXPECT_FLOAT_EQ (layout.mark.getY(), 20.0f);
    EXPECT_FLOAT_EQ (layout.mark.getWidth(), 60.365f);
    EXPECT_FLOAT_EQ (layout.mark.getHeight(), 95.0f);
    float x = 0.0f, y = 0.0f;
    // transformPoint changes its arguments in place. The origin of the wordmark lands 22 right of
    // the mark, 60.365 + 22 = 82.365, and 22.5 below its top.
    layout.wordmark.transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 10.0f + 82.365f);
    EXPECT_FLOAT_EQ (y, 20.0f + 22.5f);
    float x2 = 100.0f, y2 = 0.0f;
    layout.wordmark.transformPoint (x2, y2);
    EXPECT_FLOAT_EQ (x2 - x, 50.0f) << "half the drawing size";

    auto* cache = Cache::getInstance();
    juce::Image image (juce::Image::ARGB, 400, 120, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // The first draw loads the pictures into the cache, so the checks on the cache have to
        // follow it.
        drawBrandMark (g, { 10.0f, 20.0f, 0.0f, 95.0f });
    }
    EXPECT_TRUE (cache->brandLoaded);
    EXPECT_EQ (cache->brandMark.getWidth(), 203);
    EXPECT_EQ (cache->brandMark.getHeight(), 320);
    ASSERT_NE (cache->wordmark, nullptr);
    EXPECT_GT (cache->wordmark->getDrawableBounds().getWidth(), 100.0f);

    int mark = 0, word = 0, stray = 0;
    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
        {
            if (image.getPixelAt (px, py).getAlpha() == 0)
                continue;
            // The mark's rectangle is grown by about 2 for soft edges. The wordmark starts at x
            // 92.365, y 42.5; a pixel in the gap between the two counts as stray.
            if (juce::Rectangle<int> (8, 18, 64, 99).contains (px, py))
                ++mark;
            else if (px >= 92 && py >= 42 && py < 20 + 95)
                ++word;
            else
                ++stray;
        }
    EXPECT_GT (mark, 500);
    EXPECT_GT (word, 500);
    EXPECT_EQ (stray, 0);
}
