/*
 * Exercises a JUCE look-and-feel by painting controls into offscreen images and judging the
 * pixels, without stored reference pictures. Cached knob images are compared by the identity of
 * their pixel data, which tells a cache hit from an equal redraw. Painted controls are judged by
 * counting pixels in which one colour channel dominates, or by comparing alpha between two states.
 * The fixture owns the look; controls are locals of each test, and those that were given the look
 * are detached from it at the end. Fonts and colours are asked of the look directly.
 */
#include "ui/kit/GlassLookAndFeel.h"

#include <gtest/gtest.h>

using tavik4::glass::GlassLookAndFeel;

namespace
{
class GlassLookAndFeelTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so JUCE is running before the look
    // is made and until after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    GlassLookAndFeel look;
};

// A juce::Image is a shared handle: copies of one image give the same address here. A redraw gives
// another address only while the old image is still held, so callers keep it.
const void* pixels (const juce::Image& image) { return image.getPixelData(); }

// The component needs its size before this call, because the image takes it over. The image starts
// transparent, so alpha in the result comes from the component alone.
juce::Image paint (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** Pixels where one colour channel clearly stands out: red, green or blue. */
int countDominant (const juce::Image& image, int channel)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const int rgb[3] = { p.getRed(), p.getGreen(), p.getBlue() };
            // The modulo wraps round to the two other channels: for blue, 2, they are 0 and 1.
            const int other1 = rgb[(channel + 1) % 3], other2 = rgb[(channel + 2) % 3];
            // Both gaps must exceed 60, so greys and whites do not count: (200, 139, 100) counts
            // as red, (200, 140, 100) does not. Faint pixels are left out because getPixelAt
            // undoes the premultiplication, which leaves their colour coarse.
            count += (p.getAlpha() > 40 && rgb[channel] > other1 + 60 && rgb[channel] > other2 + 60) ? 1 : 0;
        }
    return count;
}

std::unique_ptr<juce::Slider> makeKnob (GlassLookAndFeel& look, int size, double position)
{
    auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob->setLookAndFeel (&look);
    // With a range of 0 to 1 the position is also the fraction of the knob's travel. The range
    // comes before the value, because a slider clamps its value to the range in force.
    knob->setRange (0.0, 1.0);
    knob->setValue (position, juce::dontSendNotification);
    knob->setSize (size, size);
    return knob;
}
} // namespace

TEST_F (GlassLookAndFeelTest, KnobCacheHoldsAtMost24AndReplacesTheLeastRecentlyUsed)
{
    // The images are held here, so no new image can take the place in memory of an old one.
    std::map<int, juce::Image> first;
    // Thirty diameters, 10 to 39, go into 24 places, so 10 to 15 are pushed out.
    for (int d = 10; d < 40; ++d)
        first[d] = look.glassImageCache (d, 1.0f);
    EXPECT_EQ (look.cachedKnobImageCount(), GlassLookAndFeel::knobCacheSize);

    // The 24 most recent diameters are served from the cache.
    for (int d = 16; d < 40; ++d)
        EXPECT_EQ (pixels (look.glassImageCache (d, 1.0f)), pixels (first[d])) << d;

    // An evicted diameter is drawn again, in the place of the least recently used one.
    EXPECT_NE (pixels (look.glassImageCache (10, 1.0f)), pixels (first[10]));
    EXPECT_EQ (look.cachedKnobImageCount(), GlassLookAndFeel::knobCacheSize);
    // 17 has to be asked for before 16. Drawing 10 pushed out 16 and left 17 as the oldest entry,
    // so the redraw of 16 below would push out 17 if it had not just been used.
    EXPECT_EQ (pixels (look.glassImageCache (17, 1.0f)), pixels (first[17]));
    EXPECT_NE (pixels (look.glassImageCache (16, 1.0f)), pixels (first[16]));
}

TEST_F (GlassLookAndFeelTest, KnobImagesAreReusedWithinAColourBucketAndRedrawnOutsideIt)
{
    // Holding the image keeps its address taken, so a different address later means a new drawing.
    const auto base = look.glassImageCache (40, 1.0f);
    std::vector<juce::Image> held { base };
    EXPECT_EQ (base.getWidth(), 40 + 2 * 12);

    // A nudge of the accent that stays in its hue, saturation and brightness bucket.
    const auto nudged = juce::Colour (0xffff4c2d);
    // Guards the premise of the next check: if the default accent moved to another bucket, the
    // test stops here and not at a puzzling cache miss.
    ASSERT_EQ (GlassLookAndFeel::knobColourKey (nudged), GlassLookAndFeel::knobColourKey (look.getAccent()));
    look.setAccent (nudged, look.getAccentHighlight());
    EXPECT_EQ (pixels (look.glassImageCache (40, 1.0f)), pixels (base));

    look.setAccent (juce::Colour (0xffaba3dd), juce::Colour (0xffe4e0ff));
    const auto lavender = look.glassImageCache (40, 1.0f);
    held.push_back (lavender);
    EXPECT_NE (pixels (lavender), pixels (base));
    // One entry, not two: the images of the former colour are dropped when the bucket changes, not
    // kept beside the new ones. The change of scale below does the same.
    EXPECT_EQ (look.cachedKnobImageCount(), 1);

    // Another display scale renders at that density.
    const auto sharp = look.glassImageCache (40, 2.0f);
    EXPECT_NE (pixels (sharp), pixels (lavender));
    EXPECT_EQ (sharp.getWidth(), 2 * (40 + 2 * 12));
    EXPECT_EQ (look.cachedKnobImageCount(), 1);

    // Small diameters are drawn at least 8 wide, and never into an empty image.
    EXPECT_EQ (look.glassImageCache (2, 1.0f).getWidth(), 8 + 2 * 3);
    // At a scale of 0.01 the whole picture is narrower than one pixel, so the width is held at 1.
    EXPECT_EQ (look.glassImageCache (11, 0.01f).getWidth(), 1);
}

// Each case is rendered enabled and then disabled, and the alpha of every pixel has to fall to
// 0.38 of its value. This catches parts that are dimmed one by one: two opaque parts on top of
// each other would give 1 - 0.62 x 0.62, about 0.62, where they overlap.
TEST_F (GlassLookAndFeelTest, DisabledControlsAreDrawnWholeAt38Percent)
{
    juce::TextButton off ("Plan"), on ("Stage");
    on.setToggleState (true, juce::dontSendNotification);
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    linear.setValue (0.6 * linear.getMaximum(), juce::dontSendNotification);
    linear.setSize (160, 24);
    auto knob = makeKnob (look, 80, 0.6);
    // Only the two sliders are painted as components and need the look set. The buttons are passed
    // straight to the look's drawing methods.
    linear.setLookAndFeel (&look);

    // Each drawing call is one layer: it is compared on its own.
    using Draw = std::function<void (juce::Graphics&)>;
    // The control is the one whose enabled state is switched; draw paints it, or one layer of it,
    // into an image of the given size.
    struct Case { const char* name; juce::Component* control; Draw draw; int width, height; };
    const Case cases[] = {
        { "off background", &off, [&] (auto& g) { look.drawButtonBackground (g, off, {}, false, false); }, 90, 28 },
        { "on background", &on, [&] (auto& g) { look.drawButtonBackground (g, on, {}, true, false); }, 90, 28 },
        { "off text", &off, [&] (auto& g) { look.drawButtonText (g, off, true, false); }, 90, 28 },
        { "on text", &on, [&] (auto& g) { look.drawButtonText (g, on, false, false); }, 90, 28 },
        { "linear slider", &linear, [&] (auto& g) { linear.paintEntireComponent (g, false); }, 160, 24 },
        { "knob", knob.get(), [&] (auto& g) { knob->paintEntireComponent (g, false); }, 80, 80 },
    };
    // The lambdas hold the buttons by reference and run in the loop below, so sizes set after the
    // table is built still apply.
    off.setSize (90, 28);
    on.setSize (90, 28);

    for (const auto& c : cases)
    {
        auto render = [&]
        {
            juce::Image image (juce::Image::ARGB, c.width, c.height, true);
            juce::Graphics g (image);
            c.draw (g);
            return image;
        };
        const auto enabled = render();
        c.control->setEnabled (false);
        const auto disabled = render();
        // Both buttons appear in two cases, so each has to be enabled again before its next one.
        c.control->setEnabled (true);

        int compared = 0;
        for (int y = 0; y < enabled.getHeight(); ++y)
            for (int x = 0; x < enabled.getWidth(); ++x)
            {
                const auto a = enabled.getPixelAt (x, y).getAlpha();
                const auto b = disabled.getPixelAt (x, y).getAlpha();
                // The tolerance covers rounding: an alpha of 255 gives 96.9, so 95 to 98 pass.
                ASSERT_NEAR (b, a * 0.38, 2.0) << c.name << " at " << x << "," << y;
                // Counts the nearly opaque pixels. Without them a drawing that came out empty
                // would pass, since 0 matches 0.38 x 0.
                compared += a > 200 ? 1 : 0;
            }
        EXPECT_GT (compared, 10) << c.name;
    }
    linear.setLookAndFeel (nullptr);
    knob->setLookAndFeel (nullptr);
}

TEST_F (GlassLookAndFeelTest, ValueArcAndDotFollowThePositionAndSkipTinyKnobs)
{
    // Pure red for the accent and pure blue for the highlight let the arc and the dot be counted
    // apart.
    look.setAccent (juce::Colour (0xffff0000), juce::Colour (0xff0000ff));
    constexpr int red = 0, blue = 2;

    auto half = makeKnob (look, 90, 0.5);
    const auto halfImage = paint (*half);
    EXPECT_GT (countDominant (halfImage, red), 20);
    EXPECT_GT (countDominant (halfImage, blue), 5);

    // Slightly above zero, so it also shows that an arc this short is left out while the dot
    // stays.
    auto zero = makeKnob (look, 90, 0.004);
    const auto zeroImage = paint (*zero);
    EXPECT_EQ (countDominant (zeroImage, red), 0);
    EXPECT_GT (countDominant (zeroImage, blue), 5); // the value dot

    // Too small for its arcs: no arc, no dot, only the body.
    for (int size : { 8, 12, 20 })
    {
        // At full position the arc would be at its longest, so its absence comes from the size
        // alone.
        auto tiny = makeKnob (look, size, 1.0);
        const auto image = paint (*tiny);
        EXPECT_EQ (countDominant (image, red), 0) << size;
        EXPECT_EQ (countDominant (image, blue), 0) << size;
        tiny->setLookAndFeel (nullptr);
    }

    half->setLookAndFeel (nullptr);
    zero->setLookAndFeel (nullptr);
}

TEST_F (GlassLookAndFeelTest, ToggledButtonUsesTheAccentPanel)
{
    look.setAccent (juce::Colour (0xff00c000), juce::Colour (0xff40ff40));
    juce::TextButton button ("On");
    button.setLookAndFeel (&look);
    button.setSize (90, 28);
    EXPECT_EQ (countDominant (paint (button), 1), 0);
    button.setToggleState (true, juce::dontSendNotification);
    // The button has 90 x 28 = 2520 pixels; more than 500 green ones mean a filled panel, not just
    // a tinted edge or caption.
    EXPECT_GT (countDominant (paint (button), 1), 500);
    button.setLookAndFeel (nullptr);
}

TEST_F (GlassLookAndFeelTest, FontsAndColours)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&look);
    // Fetched after setLookAndFeel, because a slider rebuilds its text box when its look changes
    // and an earlier pointer would dangle.
    auto* valueLabel = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    ASSERT_NE (valueLabel, nullptr);
    EXPECT_FLOAT_EQ (look.getLabelFont (*valueLabel).getHeight(), 13.5f);
    EXPECT_TRUE (look.getLabelFont (*valueLabel).isBold());
    // The property is read on each request for the font, so the same label changes from 13.5 to
    // 10.5 without being rebuilt.
    slider.getProperties().set ("t4TightValue", true);
    EXPECT_FLOAT_EQ (look.getLabelFont (*valueLabel).getHeight(), 10.5f);
    EXPECT_EQ (valueLabel->findColour (juce::Label::outlineWhenEditingColourId), look.getAccent().withAlpha ((juce::uint8) 0x99));
    slider.setLookAndFeel (nullptr);

    juce::Label plain;
    // A label outside a slider keeps the font it was given.
    plain.setFont (juce::Font (21.0f));
    EXPECT_FLOAT_EQ (look.getLabelFont (plain).getHeight(), 21.0f);

    juce::TextButton button;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 40).getHeight(), 10.5f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 40).getExtraKerningFactor(), 0.08f);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_FALSE (look.getPopupMenuFont().isBold());

    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff050608));
    // setAccent also has to renew the colours registered with the look. The menu highlight is the
    // accent at alpha 0xe6, about 90 percent.
    look.setAccent (juce::Colour (0xffaba3dd), juce::Colour (0xffe4e0ff));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xe6aba3dd));
    EXPECT_EQ (look.findColour (juce::CaretComponent::caretColourId), juce::Colour (0xffaba3dd));
}
