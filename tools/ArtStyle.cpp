/*
 * Paints the glass bodies, lamps, glows and labels that the art is composed of, in design units on
 * the Graphics it is given. Shadows, label glows and the light round a key's slot go through
 * dropShadow, which draws a path into a one-channel mask at the real pixel density, blurs it and
 * paints it back in a colour. The label typeface is the one piece of shared state:
 * setLabelTypeface stores it and labelPath reads it under the same mutex. It has to be set before
 * the first label is made, or that label comes out in the default font.
 */
#include "tools/ArtStyle.h"

#include <mutex>

namespace sennwick::tools
{
namespace
{
// A static inside a function is built on first use, and C++ makes that safe between threads, so
// the mutex exists whichever thread asks first.
std::mutex& typefaceLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out the shared pointer itself, so a caller must hold typefaceLock() for as long as it uses
// the reference.
juce::Typeface::Ptr& labelTypeface()
{
    static juce::Typeface::Ptr typeface;
    return typeface;
}

// Physical pixels per design unit, with the transforms on the Graphics counted in. The floor keeps
// the 1 / s in dropShadow finite.
float pixelScale (juce::Graphics& g)
{
    return juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace

// A null typeface is allowed: it releases the stored one and sends later labels to the default
// font.
void setLabelTypeface (juce::Typeface::Ptr typeface)
{
    std::lock_guard<std::mutex> hold (typefaceLock());
    labelTypeface() = std::move (typeface);
}

juce::Path labelPath (const juce::String& text, float height, float cx, float baselineY, float tracking)
{
    // The typeface engine is not re-entrant: the painters run on several threads.
    std::lock_guard<std::mutex> hold (typefaceLock());
    juce::Font font = labelTypeface() != nullptr ? juce::Font (labelTypeface()) : juce::Font();
    font = font.withHeight (height).withExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    // Laid out with its baseline at y = 0, so the later shift by baselineY puts the baseline
    // exactly there.
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    // The box is made of the glyphs' layout cells with spaces included, not of the ink, so the
    // centring follows the advance widths.
    auto bounds = glyphs.getBoundingBox (0, -1, true);
    path.applyTransform (juce::AffineTransform::translation (cx - bounds.getCentreX(), baselineY));
    return path;
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour colour, float glowAmount)
{
    // Cap height of the face is about 0.7 of the font height.
    auto baseline = box.getCentreY() + height * 0.36f;
    // With height 10 in a box centred at y = 20 the baseline is 23.6; capitals about 7 high then
    // reach up to 16.6 and sit in the middle.
    auto path = labelPath (text, height, box.getCentreX(), baseline);
    // A label wider than its box (with a little air at each end) is set smaller, about its
    // baseline centre, rather than run into the key's edges.
    const float room = box.getWidth() - 2.0f * juce::jmax (2.5f, height * 0.45f);
    const float width = path.getBounds().getWidth();
    if (room > 0.0f && width > room)
    {
        // The height shrinks along with the outline, so the glow and the dark copy below keep
        // their proportion to the letters. A box 54 wide at height 10 leaves room for 45; a label
        // 60 wide is scaled by 0.75 and its height becomes 7.5. Where the margins use up the whole
        // box the label keeps its size.
        height *= room / width;
        path.applyTransform (juce::AffineTransform::scale (room / width, room / width, box.getCentreX(), baseline));
    }
    if (glowAmount > 0.0f)
        dropShadow (g, path, height * 0.35f, 0.0f, glowAmount, colour);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, height * 0.06f));
    g.setColour (colour);
    g.fillPath (path);
}

// Works in device pixels, so the blur is as fine as the tier allows, and goes back to design units
// only when the mask is drawn. The shape itself is not painted; callers fill it afterwards, on
// top.
void dropShadow (juce::Graphics& g, const juce::Path& shape, float radius, float offsetY, float opacity,
                 juce::Colour colour)
{
    const float s = pixelScale (g);
    // The margin gives the blur space to fade out. The offset is part of these bounds, so the mask
    // already lies where the shadow falls.
    auto bounds = shape.getBounds().expanded (radius * 2.0f + 1.0f).translated (0.0f, offsetY);
    auto px = (bounds * s).getSmallestIntegerContainer();
    if (px.getWidth() < 3 || px.getHeight() < 3)
        return;
    juce::Image mask (juce::Image::SingleChannel, px.getWidth(), px.getHeight(), true);
    {
        // The Graphics ends with this block, so the drawing is finished before the pixels are read
        // below.
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        // Design units to mask pixels: scale first, then take off the mask's own corner and add
        // the offset, which has to be scaled as well.
        mg.fillPath (shape, juce::AffineTransform::scale (s).translated ((float) -px.getX(),
                                                                         (float) -px.getY() + offsetY * s));
    }
    // Three box passes approximate a gaussian of the given radius.
    const int r = juce::jmax (1, juce::roundToInt (radius * s / 1.7f));
    juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    // One scratch line serves both directions, hence the longer side.
    std::vector<int> line ((size_t) juce::jmax (px.getWidth(), px.getHeight()) + 1);
    // Blurs each of count lines three times in place. The line is copied out before each repeat,
    // so the averages read old values and not those just written. A radius of 3 at 2 pixels per
    // unit gives r = 4, a window of 9 pixels.
    auto pass = [&] (int count, int length, auto pixelAt)
    {
        for (int c = 0; c < count; ++c)
            for (int rep = 0; rep < 3; ++rep)
            {
                for (int i = 0; i < length; ++i)
                    line[(size_t) i] = *pixelAt (c, i);
                // The window round pixel 0. Positions beyond an end repeat the end pixel, so the
                // divisor stays 2r + 1 throughout.
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += line[(size_t) juce::jlimit (0, length - 1, i)];
                for (int i = 0; i < length; ++i)
                {
                    *pixelAt (c, i) = (juce::uint8) (sum / (2 * r + 1));
                    sum += line[(size_t) juce::jlimit (0, length - 1, i + r + 1)]
                         - line[(size_t) juce::jlimit (0, length - 1, i - r)];
                }
            }
    };
    // Rows first, then columns: a box blur splits into the two directions, which is far cheaper
    // than a square window.
    pass (px.getHeight(), px.getWidth(), [&] (int y, int x) { return data.getPixelPointer (x, y); });
    pass (px.getWidth(), px.getHeight(), [&] (int x, int y) { return data.getPixelPointer (x, y); });

    g.saveState();
    g.setColour (colour.withMultipliedAlpha (opacity));
    // The inverse of the mask's transform: shift to its corner in pixels, then divide by the
    // scale. The final true makes the mask act as alpha for the current colour.
    g.drawImageTransformed (mask, juce::AffineTransform::translation ((float) px.getX(), (float) px.getY())
                                      .scaled (1.0f / s),
                            true);
    g.restoreState();
}

// Layers go from back to front: shadow, body, lights, rim. A depth of 0 leaves out the shadow; 1
// gives a radius of 3 and a drop of 1.5.
void glassSlab (juce::Graphics& g, juce::Rectangle<float> box, float corner, float depth, juce::Colour top,
                juce::Colour bottom)
{
    juce::Path body;
    body.addRoundedRectangle (box, corner);
    if (depth > 0.0f)
        dropShadow (g, body, 3.0f * depth, 1.5f * depth, 0.7f, juce::Colours::black);

    g.setGradientFill (juce::ColourGradient::vertical (top, box.getY(), bottom, box.getBottom()));
    g.fillPath (body);

    // The lights below are plain rectangles, so the clip is what keeps them inside the rounded
    // corners.
    g.saveState();
    g.reduceClipRegion (body);
    // A broad sheen on the upper half, as light falling on smoked glass.
    auto sheen = box.withHeight (box.getHeight() * 0.5f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.075f), sheen.getY(),
                                                       juce::Colours::white.withAlpha (0.0f), sheen.getBottom()));
    g.fillRect (sheen);
    // A soft reflection from the upper left.
    juce::ColourGradient reflection (juce::Colours::white.withAlpha (0.05f), box.getX() + box.getWidth() * 0.18f,
                                     box.getY(), juce::Colours::white.withAlpha (0.0f),
                                     box.getX() + box.getWidth() * 0.18f + juce::jmax (box.getHeight(), 40.0f) * 1.6f,
                                     box.getY() + juce::jmax (box.getHeight(), 40.0f) * 1.2f, true);
    // The gradient is radial, its radius being the distance between its two points. The minimum of
    // 40 keeps it broad on low slabs: up to that height the steps are 64 and 48, a radius of 80.
    g.setGradientFill (reflection);
    g.fillRect (box);
    // Edge light along the top, fading at both ends.
    juce::ColourGradient edge (juce::Colours::white.withAlpha (0.0f), box.getX(), 0.0f,
                               juce::Colours::white.withAlpha (0.0f), box.getRight(), 0.0f, false);
    edge.addColour (0.2, juce::Colours::white.withAlpha (0.22f));
    edge.addColour (0.8, juce::Colours::white.withAlpha (0.22f));
    g.setGradientFill (edge);
    g.fillRect (box.getX(), box.getY() + 0.6f, box.getWidth(), 0.7f);
    // Dark inner line along the bottom.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (box.getX(), box.getBottom() - 1.2f, box.getWidth(), 1.2f);
    g.restoreState();

    // Stroked after the clip is lifted; inside it the outer half of the line would be cut away.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.16f), box.getY(),
                                                       juce::Colours::white.withAlpha (0.03f), box.getBottom()));
    g.strokePath (body, juce::PathStrokeType (0.8f));
}

void glassKey (juce::Graphics& g, juce::Rectangle<float> box, float corner, bool slot)
{
    glassSlab (g, box, corner, 1.0f, palette::keyTop, palette::keyBottom);
    if (! slot)
        return;
    auto led = juce::Rectangle<float> (box.getX() + box.getWidth() * 0.3f, box.getY() + 3.0f,
                                       box.getWidth() * 0.4f, 1.6f);
    // The glow goes down before the slot is filled, so the slot keeps its sharp edge.
    dropShadow (g, [&] { juce::Path p; p.addRoundedRectangle (led, 0.8f); return p; }(), 2.2f, 0.0f, 0.55f,
                palette::light);
    g.setColour (palette::light.withMultipliedBrightness (0.75f));
    g.fillRoundedRectangle (led, 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // Leaves a bright core of 60 % of the slot's length and 0.6 of its 1.6 height.
    g.fillRoundedRectangle (led.reduced (led.getWidth() * 0.2f, 0.5f), 0.4f);
}

void glassWell (juce::Graphics& g, juce::Rectangle<float> box, float corner)
{
    juce::Path well;
    well.addRoundedRectangle (box, corner);
    g.setGradientFill (juce::ColourGradient::vertical (palette::well, box.getY(), juce::Colour (0xff14121d),
                                                       box.getBottom()));
    g.fillPath (well);
    g.saveState();
    g.reduceClipRegion (well);
    // Inner shadow from above.
    juce::Path outer;
    // A larger rectangle with the well cut out of it. Its shadow falls inwards over the well's
    // edges, and the clip hides the rest; the 8 units keep the outer border of the rectangle away
    // from the visible area.
    outer.addRectangle (box.expanded (8.0f));
    outer.addRoundedRectangle (box, corner);
    // Even-odd filling makes the inner outline a hole whichever way the two outlines run.
    outer.setUsingNonZeroWinding (false);
    // A well 5 high gets a radius of 1.5; from a height of about 8.3 the limit of 2.5 holds, so
    // flat troughs are not filled with shadow.
    dropShadow (g, outer, juce::jmin (2.5f, box.getHeight() * 0.3f), 0.8f, 0.9f, juce::Colours::black);
    g.restoreState();
    // Dark above and light below, the reverse of the slab's rim, which makes the edge read as
    // sunk.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.4f), box.getY(),
                                                       juce::Colours::white.withAlpha (0.12f), box.getBottom()));
    g.strokePath (well, juce::PathStrokeType (0.7f));
}

void glow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    juce::ColourGradient gradient (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
    // Falls faster than a straight fade: about a third of the way out only 35 % of the centre's
    // alpha is left.
    gradient.addColour (0.35, colour.withMultipliedAlpha (0.35f));
    g.setGradientFill (gradient);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

// Sizes follow the shorter side. In a box of 20 the halo is 20 wide, the bezel 12 and the dome 10.
// Intensity acts on the halo alone; the dome looks the same at any value.
void lamp (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float intensity)
{
    auto c = box.getCentre();
    auto r = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    glow (g, c, r, colour.withAlpha (0.55f * intensity));
    auto bezel = juce::Rectangle<float> (r * 1.2f, r * 1.2f).withCentre (c);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff050408), bezel.getY(),
                                                       juce::Colour (0xff3f3b57), bezel.getBottom()));
    g.fillEllipse (bezel);
    auto dome = bezel.reduced (r * 0.1f);
    // The core starts a little above the centre and its gradient ends just outside the dome, so
    // the darkest tone is barely reached at the edge.
    juce::ColourGradient core (juce::Colours::white.interpolatedWith (colour, 0.35f), c.translated (0.0f, -r * 0.05f),
                               colour.withMultipliedBrightness (0.45f), c.translated (r * 0.55f, 0.0f), true);
    core.addColour (0.45, colour);
    g.setGradientFill (core);
    g.fillEllipse (dome);
    // Specular highlight on the dome.
    auto spec = juce::Rectangle<float> (dome.getWidth() * 0.5f, dome.getHeight() * 0.3f)
                    .withCentre ({ c.x, dome.getY() + dome.getHeight() * 0.26f });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.75f), spec.getY(),
                                                       juce::Colours::white.withAlpha (0.0f), spec.getBottom()));
    g.fillEllipse (spec);
}
} // namespace sennwick::tools
