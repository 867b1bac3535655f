/*
 * Checks tooltip cards in three stages: how a text is split into a bold title and softer body,
 * where the card goes relative to the pointer, and what is painted. Layout and painting depend on
 * each other, since the bounds come from one text layout and the painting from a second one made
 * for the card's width; both have to break lines alike or words are lost. The window that shows
 * the cards is checked for carrying its own look and for leaving its parent when destroyed.
 */
#include "ui/kit/GlassTooltipWindow.h"
#include "ui/editor/support/Shots.h"
#include "ui/kit/support/TooltipCard.h"

#include <gtest/gtest.h>

using tavik4::ui::GlassTooltipLookAndFeel;

namespace
{
// The expected colours of the title and of the rest of the text.
const juce::Colour ink (0xfff2f5f8);
const juce::Colour softText (0xffc4cad3);
// Built from its code point because a juce::String made from a plain char literal is meant for
// ASCII only.
const juce::String dash = juce::String::charToString ((juce::juce_wchar) 0x2014);

// A stretch of text with one font and one colour, copied out of a layout.
struct Run
{
    juce::String text;
    bool bold;
    juce::Colour colour;
};

// Flattens the layout into its runs in reading order. A run ends at a change of font or colour and
// also at a line break, so a body that wraps gives several runs.
std::vector<Run> runsOf (const juce::String& text, float width = 316.0f)
{
    const auto layout = GlassTooltipLookAndFeel::layoutTooltipText (text, width);
    std::vector<Run> runs;
    for (const auto& line : layout)
        for (const auto* run : line.runs)
            runs.push_back ({ text.substring (run->stringRange.getStart(), run->stringRange.getEnd()), run->font.isBold(), run->colour });
    return runs;
}

class GlassTooltipTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    GlassTooltipLookAndFeel look;
};
} // namespace

TEST_F (GlassTooltipTest, TitleIsBoldInkAndTheRestRegularSoftText)
{
    const auto runs = runsOf ("Room " + dash + " Choose the room the stage stands in");
    // Asserted, not just expected, because the next checks index the first two runs.
    ASSERT_GE (runs.size(), 2u);
    EXPECT_EQ (runs[0].text, "Room");
    EXPECT_TRUE (runs[0].bold);
    EXPECT_EQ (runs[0].colour, ink);
    // The separator belongs to the body: the title ends before the space that precedes the dash.
    EXPECT_TRUE (runs[1].text.startsWith (" " + dash + " "));
    for (size_t i = 1; i < runs.size(); ++i)
    {
        EXPECT_FALSE (runs[i].bold);
        EXPECT_EQ (runs[i].colour, softText);
    }
}

TEST_F (GlassTooltipTest, NoTitleWithoutAnEarlySeparator)
{
    // Each text misses one condition for a title: something before the separator, a separator that
    // begins before index 48, a separator at all, and a space on both sides of the dash.
    const juce::String texts[] = {
        " " + dash + " starts with the separator",
        juce::String::repeatedString ("x", 48) + " " + dash + " separator at 48",
        "No separator at all, but long enough to need a second line when it is laid out in a tooltip card",
        "A dash-without spaces " + dash + "here",
    };
    for (const auto& text : texts)
        for (const auto& run : runsOf (text))
        {
            EXPECT_FALSE (run.bold) << text;
            EXPECT_EQ (run.colour, softText) << text;
        }

    // The third text also proves that wrapping keeps to the width asked for.
    const auto layout = GlassTooltipLookAndFeel::layoutTooltipText (texts[2], 316.0f);
    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), 316.0f);

    // Just under the limit the title still counts.
    EXPECT_TRUE (runsOf (juce::String::repeatedString ("x", 47) + " " + dash + " ok")[0].bold);
}

TEST_F (GlassTooltipTest, BoundsOpenAwayFromTheNearEdgesAndStayInTheArea)
{
    const juce::String tip = "Seat " + dash + " Where the listener sits";
    const auto layout = GlassTooltipLookAndFeel::layoutTooltipText (tip, 316.0f);
    // A card adds 24 to the width and 18 to the height of its text, after rounding the text size
    // up to whole pixels.
    const int w = (int) std::ceil (layout.getWidth()) + 24;
    const int h = (int) std::ceil (layout.getHeight()) + 18;
    // Odd sizes give the area a true centre pixel, so the cases can sit exactly on it and one
    // pixel past it.
    const juce::Rectangle<int> area (100, 50, 801, 601); // centre (500, 350)

    struct Case { juce::Point<int> pointer; juce::Rectangle<int> expected; };
    // Each axis is decided by itself. Up to the centre the card starts 18 right of or 22 below the
    // pointer; past it the card ends 12 left of or 8 above it. For (880, 100) that means left,
    // ending at 868, and below, starting at 122.
    const Case cases[] = {
        { { 200, 100 }, { 218, 122, w, h } },
        { { 500, 350 }, { 518, 372, w, h } },                  // on the centre: right and below
        { { 501, 351 }, { 501 - w - 12, 351 - h - 8, w, h } }, // past it: left and above
        { { 880, 100 }, { 880 - w - 12, 122, w, h } },
        { { 110, 640 }, { 128, 640 - h - 8, w, h } },
        { { 890, 60 }, { 890 - w - 12, 82, w, h } },
        { { 120, 60 }, { 138, 82, w, h } },
        { { 890, 640 }, { 890 - w - 12, 640 - h - 8, w, h } },
        { { 520, 360 }, { 520 - w - 12, 360 - h - 8, w, h } },
        { { 101, 640 }, { 119, 640 - h - 8, w, h } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (look.getTooltipBounds (tip, c.pointer, area), c.expected) << c.pointer.toString();

    // Pushed back inside at the edges.
    EXPECT_EQ (look.getTooltipBounds (tip, { 490, 640 }, area).getBottom(), 640 - 8);
    const auto nearRight = look.getTooltipBounds (tip, { 495, 60 }, juce::Rectangle<int> (0, 0, 1000, 600).withWidth (520));
    EXPECT_LE (nearRight.getRight(), 520);

    // A card larger than the area is cut to it.
    const juce::Rectangle<int> small (10, 20, 60, 30);
    // The result is the area itself, corner included, whatever the pointer position.
    EXPECT_EQ (look.getTooltipBounds (tip, { 30, 30 }, small), small);
}

TEST_F (GlassTooltipTest, WindowUsesItsOwnLookWhateverItsParentUses)
{
    juce::Component parent;
    // The inner scope destroys the window first, so the last check sees whether it removed itself
    // from the parent.
    parent.setSize (400, 300);
    {
        tavik4::ui::GlassTooltipWindow window (&parent, 700);
        EXPECT_EQ (window.getParentComponent(), &parent);
        EXPECT_FALSE (window.isVisible());
        // The window must not claim to be opaque, because the corners of the card are left
        // transparent.
        EXPECT_FALSE (window.isOpaque());
        // Without a look of its own a component would return its parent's or the default one, and
        // this cast would give null.
        EXPECT_NE (dynamic_cast<GlassTooltipLookAndFeel*> (&window.getLookAndFeel()), nullptr);
    }
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST_F (GlassTooltipTest, TheCardShowsItsWholeWrappedTextAtEveryScale)
{
    // Texts whose longest line comes within a pixel of the card's width: laid out any narrower
    // for painting, they wrap onto a line more than the card holds and lose their last words.
    const juce::String texts[] {
        "SCENE B " + dash + " recall this stage, gliding 1 s (prints as automation in write or touch); Shift-click stores it.",
        "PLOTS " + dash + " place every track by its role in one step.",
        "Room " + dash + " Choose the room the stage stands in",
    };
    const juce::Rectangle<int> area (0, 0, 1600, 1000);
    for (const auto& text : texts)
    {
        // The card's width leads back to a text width for painting. Rounding lies between the two,
        // so the line breaks are compared and not only the widths.
        const auto card = look.getTooltipBounds (text, { 100, 100 }, area);
        const auto measured = GlassTooltipLookAndFeel::layoutTooltipText (text, GlassTooltipLookAndFeel::maxTextWidth);
        const auto painted = GlassTooltipLookAndFeel::layoutTooltipText (text, GlassTooltipLookAndFeel::textWidthForCard (card.getWidth()));
        // Asserted because the loop below reads the same line index from both layouts.
        ASSERT_EQ (painted.getNumLines(), measured.getNumLines()) << text;
        for (int i = 0; i < painted.getNumLines(); ++i)
            EXPECT_EQ (painted.getLine (i).stringRange, measured.getLine (i).stringRange) << text << ", line " << i;
        // The text starts 9.5 from the top and leaves 8.5 at the bottom, together the 18 that a
        // card adds to its text height.
        EXPECT_LE (9.5f + painted.getHeight(), (float) card.getHeight() - 8.5f) << text;
        const auto last = painted.getLine (painted.getNumLines() - 1);
        // The last line has to reach the end of the string, which shows that no words were
        // dropped.
        EXPECT_EQ (last.stringRange.getEnd(), text.length()) << text;

        // Drawn at 1x and 2x on a card taller than its bounds: the text ends inside the height
        // the bounds gave it, so no word is left below the card's edge.
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto drawn = sennwick::testsupport::drawTooltipCard (look, text, scale);
            EXPECT_GT (drawn.inkInside, 50) << text << " at " << scale;
            EXPECT_EQ (drawn.inkBelow, 0) << text << " at " << scale;
            const auto name = text.upToFirstOccurrenceOf (" ", false, false).toLowerCase();
            sennwick::testsupport::saveImage (drawn.image, ("tooltip-" + name + (scale > 1.0f ? "@2x" : "") + ".png").toRawUTF8());
        }
    }
}

TEST_F (GlassTooltipTest, CardIsDrawnWithinItsBounds)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    // The size passed in is the whole card, so its rounded corner falls on pixel (0, 0) and its
    // body covers the middle.
    look.drawTooltip (g, "Array " + dash + " The microphone pair", 200, 60);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded corner shows through
    EXPECT_GT (image.getPixelAt (100, 30).getAlpha(), 240);
}
