/*
 * Holds the paint routines for the flat panels, keys, lamps and knob rings of the interface, and
 * the table that gives each a name and pixel sizes. renderPanel takes a table entry, makes a
 * transparent image for one of two size tiers, scales it to design units and calls the entry's
 * painter with a box in those units. Painters draw back to front, so a later call covers an
 * earlier one. Some are shared pieces, such as labelledKey, iconKey, railKey and arc, which small
 * wrappers bind to a text, icon or column. The drawer and its rows are separate images whose
 * coordinates have to agree.
 */
#include "tools/PanelArt.h"

#include "tools/ArtStyle.h"

namespace sennwick::tools
{
namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::Graphics;
using juce::Path;
using R = juce::Rectangle<float>;

// Draws a thin horizontal light that fades in over the first quarter of the box and out over the
// last. Only the box's left edge and width count; the height comes from y, in the same coordinates
// as the box.
void accentLine (Graphics& g, R box, float y, float opacity)
{
    juce::ColourGradient line (palette::light.withAlpha (0.0f), box.getX(), 0.0f, palette::light.withAlpha (0.0f),
                               box.getRight(), 0.0f, false);
    line.addColour (0.25, palette::light.withAlpha (opacity));
    line.addColour (0.75, palette::light.withAlpha (opacity));
    g.setGradientFill (line);
    g.fillRect (box.getX(), y, box.getWidth(), 0.8f);
    // This changes the gradient in place, so the sharp line has to be drawn first. An opacity of
    // 0.45 leaves 0.081 for the 7-unit halo around it.
    line.multiplyOpacity (0.18f);
    g.setGradientFill (line);
    g.fillRect (box.getX(), y - 3.0f, box.getWidth(), 7.0f);
}

// The light runs along the inner edge of the bar: the bottom of the header, the top of the footer.
void bar (Graphics& g, R box, bool lightBelow)
{
    glassSlab (g, box, 0.0f, 0.0f, Colour (0xff1e1c2e), Colour (0xff0a0910));
    accentLine (g, box, lightBelow ? box.getBottom() - 1.6f : box.getY() + 0.8f, 0.45f);
}

void header (Graphics& g, R box) { bar (g, box, true); }
void footer (Graphics& g, R box) { bar (g, box, false); }

void seat (Graphics& g, R box)
{
    // For the 112 by 12 box of the table the well is 110 by 9. Half its height as corner radius
    // gives fully round ends.
    auto well = box.reduced (1.0f, 1.5f);
    glassWell (g, well, well.getHeight() * 0.5f);
    juce::ColourGradient inner (palette::light.withAlpha (0.0f), well.getX(), 0.0f, palette::light.withAlpha (0.0f),
                                well.getRight(), 0.0f, false);
    inner.addColour (0.5, palette::light.withAlpha (0.18f));
    g.setGradientFill (inner);
    // The inset of 36 percent above and below leaves 28 percent of the well's height, about 2.5
    // units, for the strip of light.
    g.fillRoundedRectangle (well.reduced (3.0f, well.getHeight() * 0.36f), 1.0f);
}

void cap (Graphics& g, R box)
{
    auto body = box.reduced (2.0f, 2.0f);
    glassKey (g, body, body.getWidth() * 0.5f, false);
    // Three grip lines, 3 units apart. The first starts 3.5 left of the centre so that the group,
    // 6.8 wide, sits almost exactly in the middle.
    g.setColour (Colours::white.withAlpha (0.12f));
    for (int i = 0; i < 3; ++i)
        g.fillRect (body.getCentreX() - 3.5f + (float) i * 3.0f, body.getY() + 7.0f, 0.8f, body.getHeight() - 14.0f);
}

void accentLamp (Graphics& g, R box) { lamp (g, box, palette::light); }

// A lamp's light alone, white on transparent: the panels tint it by a track's colour or the
// accent and add it over a socket of their own art.
void lampLight (Graphics& g, R box)
{
    auto c = box.getCentre();
    // The shorter side sets the radius, so the lamp stays round and inside a box that is not
    // square.
    auto r = juce::jmin (box.getWidth(), box.getHeight()) * 0.5f;
    glow (g, c, r, Colours::white.withAlpha (0.5f));
    // The core's bright point lies slightly above the centre. It fades to nothing at about 0.43 of
    // the radius, close to the edge of the disc filled below, which is 0.42.
    juce::ColourGradient core (Colours::white, c.translated (0.0f, -r * 0.08f), Colours::white.withAlpha (0.0f),
                               c.translated (r * 0.42f, 0.0f), true);
    core.addColour (0.55, Colours::white.withAlpha (0.85f));
    g.setGradientFill (core);
    g.fillEllipse (R (r * 0.84f, r * 0.84f).withCentre (c));
}

// The dark glass socket a tinted lamp light sits in.
void lampSocket (Graphics& g, juce::Point<float> centre, float radius)
{
    auto bezel = R (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff050408), bezel.getY(), Colour (0xff2c2940),
                                                       bezel.getBottom()));
    g.fillEllipse (bezel);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff1a1826), bezel.getY(), Colour (0xff0a0910),
                                                       bezel.getBottom()));
    // The inset leaves the glass 78 percent of the radius: 5.46 for a socket of 7. Its gradient
    // runs light to dark, against the bezel's dark to light, which makes it look sunken.
    g.fillEllipse (bezel.reduced (radius * 0.22f));
    g.setColour (Colours::white.withAlpha (0.08f));
    g.drawEllipse (bezel, 0.5f);
}

// A line of text in the label face set from its left edge.
void leftLabel (Graphics& g, const juce::String& text, float x, float centreY, float height, juce::Colour colour,
                float glowAmount, float tracking = 0.08f)
{
    // labelPath places text by its middle, so the width is measured first and half of it added to
    // x. Text 60 wide at x = 32 is centred on 62. Both calls need the same height and tracking, or
    // the left edge drifts.
    const float width = labelPath (text, height, 0.0f, 0.0f, tracking).getBounds().getWidth();
    auto path = labelPath (text, height, x + width * 0.5f, centreY + height * 0.36f, tracking);
    if (glowAmount > 0.0f)
        dropShadow (g, path, height * 0.35f, 0.0f, glowAmount, colour);
    g.setColour (colour);
    g.fillPath (path);
}

// The face is inset by 1.5 units inside the box. Trimming 3 units from the top of the label's area
// moves the word's centre down by 1.5.
void labelledKey (Graphics& g, R box, const juce::String& text, float height, float corner)
{
    auto body = box.reduced (1.5f, 1.5f);
    glassKey (g, body, corner);
    drawLabel (g, text, body.withTrimmedTop (3.0f), height, palette::label, 0.25f);
}

// These wrappers fix text, size and corner so that each has the plain graphics-and-box form in
// which renderPanel calls a painter.
void sceneA (Graphics& g, R box) { labelledKey (g, box, "A", 13.0f, 4.0f); }
void sceneB (Graphics& g, R box) { labelledKey (g, box, "B", 13.0f, 4.0f); }
void sceneC (Graphics& g, R box) { labelledKey (g, box, "C", 13.0f, 4.0f); }
void sceneD (Graphics& g, R box) { labelledKey (g, box, "D", 13.0f, 4.0f); }
void plotsKey (Graphics& g, R box) { labelledKey (g, box, "PLOTS", 10.0f, 6.0f); }
void stageKey (Graphics& g, R box) { labelledKey (g, box, "STAGE", 10.0f, 6.0f); }
void planKey (Graphics& g, R box) { labelledKey (g, box, "PLAN", 10.0f, 6.0f); }
// The APPLY key of a drawer row.
void applyFace (Graphics& g, R body)
{
    glassKey (g, body, 6.0f, false);
    drawLabel (g, "APPLY", body, 9.5f, palette::light, 0.55f);
}

// The light laid over APPLY while the pointer is on it: the key's face lit from within.
void applyGlow (Graphics& g, R box)
{
    // The table's box is 82 by 30, so the face is 76 by 24, the cell that rows reserves for APPLY.
    // The 3 units around it hold the halo. The word is set again at the same size because this
    // opaque face covers the one beneath.
    auto body = box.reduced (3.0f);
    Path face;
    face.addRoundedRectangle (body, 6.0f);
    dropShadow (g, face, 3.0f, 0.0f, 0.9f, palette::light);
    g.setGradientFill (juce::ColourGradient::vertical (palette::lightHigh, body.getY(), palette::light, body.getBottom()));
    g.fillPath (face);
    drawLabel (g, "APPLY", body, 9.5f, Colours::white, 0.0f);
}

// Footer keys carry a small line icon to the left of their word.
void iconKey (Graphics& g, R box, const juce::String& text, const Path& icon)
{
    auto body = box.reduced (1.5f, 1.5f);
    glassKey (g, body, 7.0f);
    // Icon, gap and word are centred as one group. With a word 30 wide the total is 11 + 6 + 30 =
    // 47, and the icon starts 23.5 left of the middle.
    auto textWidth = labelPath (text, 10.5f, 0.0f, 0.0f).getBounds().getWidth();
    auto iconSize = 11.0f;
    auto total = iconSize + 6.0f + textWidth;
    auto left = body.getCentreX() - total * 0.5f;
    // The 1.5 matches the label's area below, which starts 3 units lower and so has its centre 1.5
    // lower.
    auto cy = body.getCentreY() + 1.5f;
    auto placed = icon;
    // The icon may be drawn in units of any size, as it is fitted into the square with its
    // proportions kept. Stroking comes after the fit, so the line is 1.3 wide whatever the icon's
    // own scale.
    placed.applyTransform (icon.getTransformToScaleToFit (R (left, cy - iconSize * 0.5f, iconSize, iconSize), true));
    juce::PathStrokeType stroke (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    Path outline;
    stroke.createStrokedPath (outline, placed);
    dropShadow (g, outline, 2.0f, 0.0f, 0.5f, palette::light);
    g.setColour (palette::light.brighter (0.2f));
    g.fillPath (outline);
    // The word's own width plus the air drawLabel keeps at each end, so it is set at full size.
    drawLabel (g, text, R (left + iconSize + 6.0f, body.getY() + 3.0f, textWidth, body.getHeight() - 3.0f).expanded (6.0f, 0.0f),
               10.5f, palette::label, 0.25f);
}

void openKey (Graphics& g, R box)
{
    Path folder;
    folder.startNewSubPath (0, 2);
    folder.lineTo (4, 2);
    folder.lineTo (5.5f, 3.5f);
    folder.lineTo (10, 3.5f);
    folder.lineTo (10, 9);
    folder.lineTo (0, 9);
    folder.closeSubPath();
    iconKey (g, box, "OPEN", folder);
}

void loopKey (Graphics& g, R box)
{
    Path loop;
    // The arc leaves a gap of 0.8 radians at the top. The arrowhead is a second sub-path whose tip
    // lies just past the arc's end, so the loop reads as clockwise.
    loop.addCentredArc (5, 5, 4.5f, 4.5f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
    loop.startNewSubPath (3.0f, -1.0f);
    loop.lineTo (5.6f, 0.6f);
    loop.lineTo (3.4f, 2.6f);
    iconKey (g, box, "LOOP", loop);
}

void exportKey (Graphics& g, R box)
{
    Path arrow;
    // Three sub-paths: shaft, arrowhead and the open tray below. They are stroked and never
    // filled, so the tray needs no closing line.
    arrow.startNewSubPath (5, 7);
    arrow.lineTo (5, 0);
    arrow.startNewSubPath (2, 3);
    arrow.lineTo (5, 0);
    arrow.lineTo (8, 3);
    arrow.startNewSubPath (0, 6);
    arrow.lineTo (0, 10);
    arrow.lineTo (10, 10);
    arrow.lineTo (10, 6);
    iconKey (g, box, "EXPORT", arrow);
}

void playButton (Graphics& g, R box)
{
    auto body = box.reduced (3.0f);
    Path disc;
    disc.addEllipse (body);
    dropShadow (g, disc, 3.0f, 1.5f, 0.8f);
    g.setGradientFill (juce::ColourGradient::vertical (palette::keyTop.brighter (0.1f), body.getY(),
                                                       palette::keyBottom.darker (0.3f), body.getBottom()));
    g.fillPath (disc);
    g.saveState();
    // The gloss is a plain rectangle and needs the disc as its clip. It fades out at the centre,
    // so only the upper half brightens. The clip is lifted before the edge is stroked, since the
    // outer half of that line lies outside the disc.
    g.reduceClipRegion (disc);
    g.setGradientFill (juce::ColourGradient::vertical (Colours::white.withAlpha (0.14f), body.getY(),
                                                       Colours::white.withAlpha (0.0f), body.getCentreY()));
    g.fillRect (body);
    g.restoreState();
    g.setGradientFill (juce::ColourGradient::vertical (Colours::white.withAlpha (0.28f), body.getY(),
                                                       Colours::white.withAlpha (0.04f), body.getBottom()));
    g.strokePath (disc, juce::PathStrokeType (0.9f));
    auto c = body.getCentre();
    Path triangle;
    // The triangle reaches 4.5 left and 7.5 right of the centre. That puts its centre of mass only
    // 0.5 off the middle, so it looks centred in the disc.
    triangle.addTriangle (c.x - 4.5f, c.y - 7.0f, c.x - 4.5f, c.y + 7.0f, c.x + 7.5f, c.y);
    triangle = triangle.createPathWithRoundedCorners (1.5f);
    dropShadow (g, triangle, 3.0f, 0.0f, 0.8f, palette::light);
    g.setGradientFill (juce::ColourGradient::vertical (palette::light.brighter (0.5f), c.y - 7.0f, palette::light,
                                                       c.y + 7.0f));
    g.fillPath (triangle);
}

void timeLine (Graphics& g, R box)
{
    auto well = box.reduced (1.0f, 2.0f);
    glassWell (g, well, well.getHeight() * 0.5f);
    // Starts at 1 and stops at 39 because the ends of the well are rounded and carry no tick.
    // Every fourth is major: in a well 8 high it is 5 tall, the others 3.
    for (int i = 1; i < 40; ++i)
    {
        auto x = well.getX() + well.getWidth() * (float) i / 40.0f;
        auto major = i % 4 == 0;
        g.setColour (Colours::white.withAlpha (major ? 0.16f : 0.07f));
        g.fillRect (x - 0.3f, well.getY() + (major ? 1.5f : 2.5f), 0.6f, well.getHeight() - (major ? 3.0f : 5.0f));
    }
}

void deck (Graphics& g, R box)
{
    // The card stands 28 units inside the image on every side (the rail's margin, which
    // shows the stage); its title band holds the jewel, the track's name and role line.
    constexpr float margin = 28.0f, band = 64.0f;
    auto body = box.reduced (margin);
    glassSlab (g, body, 14.0f, 1.5f);
    g.saveState();
    Path clip;
    clip.addRoundedRectangle (body, 14.0f);
    // Down to restoreState all drawing stays within the rounded card. Without the clip the title
    // band would show square corners and the halo of the top light would spill into the margin.
    g.reduceClipRegion (clip);
    // Title band and a faint inner frame.
    g.setColour (Colours::white.withAlpha (0.03f));
    g.fillRect (body.withHeight (band));
    g.setColour (Colours::black.withAlpha (0.5f));
    // A dark line with a pale one directly under it reads as a cut in the glass. The pale line
    // starts 0.8 lower, exactly where the dark one ends.
    g.fillRect (body.getX(), body.getY() + band, body.getWidth(), 0.8f);
    g.setColour (Colours::white.withAlpha (0.07f));
    g.fillRect (body.getX(), body.getY() + band + 0.8f, body.getWidth(), 0.6f);
    g.setColour (Colours::white.withAlpha (0.04f));
    // The inset of 8 and the trim of 66 add up: the frame begins 74 units below the card's top, 10
    // below the band.
    g.drawRoundedRectangle (body.reduced (8.0f).withTrimmedTop (band + 2.0f), 9.0f, 0.7f);
    // Light falling in from the top edge.
    accentLine (g, body.reduced (24.0f, 0.0f), body.getY() + 0.5f, 0.35f);
    g.restoreState();
}

void jewel (Graphics& g, R box)
{
    auto c = box.getCentre();
    glow (g, c, 17.0f, palette::light.withAlpha (0.45f));
    const float r = 10.5f;
    Path gem;
    for (int i = 0; i < 8; ++i)
    {
        // The half step turns the octagon by 22.5 degrees, so it has a flat side on top instead of
        // a corner. The facet loop below must use the same angles to meet the corners.
        auto a = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / 8.0f;
        auto p = c + juce::Point<float> (std::sin (a), -std::cos (a)) * r;
        if (i == 0)
            gem.startNewSubPath (p);
        else
            gem.lineTo (p);
    }
    gem.closeSubPath();
    g.setColour (Colour (0xff05060a));
    // The dark setting has a radius of 1.25 r, about 13.1, and shows as a ring once the gem covers
    // its middle.
    g.fillEllipse (R (r * 2.5f, r * 2.5f).withCentre (c));
    juce::ColourGradient body (Colours::white, c.translated (-2.0f, -3.0f), palette::light.darker (0.6f),
                               c.translated (r, r), true);
    body.addColour (0.3, palette::light.brighter (0.4f));
    g.setGradientFill (body);
    g.fillPath (gem);
    // Facet lines from the table to the girdle.
    auto table = R (r, r).withCentre (c);
    g.setColour (Colours::white.withAlpha (0.35f));
    g.drawRect (table, 0.5f);
    for (int i = 0; i < 8; ++i)
    {
        auto a = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / 8.0f;
        auto p = c + juce::Point<float> (std::sin (a), -std::cos (a)) * r;
        // Half the side of the table square times 1.41, roughly the root of two, is the distance
        // from the centre to its corners, about 7.4. The facet lines end on the circle through
        // them.
        auto q = c + juce::Point<float> (std::sin (a), -std::cos (a)) * (r * 0.5f * 1.41f);
        g.drawLine ({ p, q }, 0.45f);
    }
    g.setColour (Colours::white.withAlpha (0.5f));
    g.strokePath (gem, juce::PathStrokeType (0.6f));
}

// Draws the groove, its light and the scale marks around a knob. The column changes only the
// marks: 0 has both ends, 1 a full scale, 2 both ends and a strong mark at the top.
void arc (Graphics& g, R box, int column)
{
    using juce::MathConstants;
    auto c = box.getCentre();
    // The ends lie at -135 and +135 degrees, the same sweep the knob frames turn through. The
    // table's box is 104 wide, so a radius of 46 leaves 6 units for the marks.
    const float radius = 46.0f, start = -0.75f * MathConstants<float>::pi, end = 0.75f * MathConstants<float>::pi;
    Path track;
    track.addCentredArc (c.x, c.y, radius, radius, 0.0f, start, end, true);
    Path groove;
    juce::PathStrokeType (4.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (groove, track);
    // Shadow, dark groove, pale edge and light are laid down in this order; the light is narrower
    // (1.6 against 4.2), so groove shows on both sides of it.
    dropShadow (g, groove, 1.5f, 0.6f, 0.8f);
    g.setColour (palette::well);
    g.fillPath (groove);
    g.setColour (Colours::white.withAlpha (0.1f));
    g.strokePath (groove, juce::PathStrokeType (0.5f));
    {
        // The lit ring: light in the groove, brightest at the top. Every knob's arc carries it,
        // so the rail lights all six alike.
        juce::ColourGradient lit (palette::light.withAlpha (0.75f), c.x, c.y - radius, palette::light.withAlpha (0.2f),
                                  c.x, c.y + radius, false);
        Path core;
        juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (core, track);
        dropShadow (g, core, 2.5f, 0.0f, 0.7f, palette::light);
        g.setGradientFill (lit);
        g.fillPath (core);
    }
    // Draws one radial mark between two distances from the centre. Its angles count clockwise from
    // the top, as those of the arc do, so start and end can be passed directly.
    auto tick = [&] (float angle, float inner, float outer, float width, float alpha)
    {
        auto dir = juce::Point<float> (std::sin (angle), -std::cos (angle));
        g.setColour (Colours::white.withAlpha (alpha));
        g.drawLine ({ c + dir * inner, c + dir * outer }, width);
    };
    // Eleven marks, 27 degrees apart, with the first, middle and last brighter. They end at 46 +
    // 5.6 = 51.6, just inside the half box of 52.
    if (column == 1)
        for (int i = 0; i <= 10; ++i)
            tick (start + (end - start) * (float) i / 10.0f, radius + 3.2f, radius + 5.6f, 0.7f,
                  i % 5 == 0 ? 0.4f : 0.2f);
    if (column == 2)
    {
        // Angle 0 is the middle of the sweep, so this longer, brighter mark shows the centre
        // position.
        tick (0.0f, radius + 3.0f, radius + 6.5f, 1.1f, 0.55f);
        tick (start, radius + 3.0f, radius + 5.0f, 0.8f, 0.3f);
        tick (end, radius + 3.0f, radius + 5.0f, 0.8f, 0.3f);
    }
    if (column == 0)
    {
        tick (start, radius + 3.0f, radius + 5.0f, 0.8f, 0.3f);
        tick (end, radius + 3.0f, radius + 5.0f, 0.8f, 0.3f);
    }
}

// The first digit has no effect on the drawing. The entries still stay separate because their
// large-tier heights differ: 375 for arc_00 to arc_02 and 374 for arc_10 to arc_12.
void arc00 (Graphics& g, R box) { arc (g, box, 0); }
void arc01 (Graphics& g, R box) { arc (g, box, 1); }
void arc02 (Graphics& g, R box) { arc (g, box, 2); }
void arc10 (Graphics& g, R box) { arc (g, box, 0); }
void arc11 (Graphics& g, R box) { arc (g, box, 1); }
void arc12 (Graphics& g, R box) { arc (g, box, 2); }

// Unlike iconKey this puts the icon above the word. In the table's 54 by 42 box the face is 39
// high: the icon takes 11.5 to 23.5 from its top and the word 26 to 36.
void railKey (Graphics& g, R box, const juce::String& text, const Path& icon)
{
    auto body = box.reduced (1.5f);
    glassKey (g, body, 6.0f);
    auto placed = icon;
    placed.applyTransform (icon.getTransformToScaleToFit (R (12.0f, 12.0f).withCentre ({ body.getCentreX(),
                                                                                          body.getY() + 17.5f }),
                                                          true));
    juce::PathStrokeType stroke (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    Path outline;
    stroke.createStrokedPath (outline, placed);
    g.setColour (palette::label);
    g.fillPath (outline);
    drawLabel (g, text, R (body.getX(), body.getBottom() - 13.0f, body.getWidth(), 10.0f), 7.5f, palette::labelDim,
               0.0f);
}

void lockKey (Graphics& g, R box)
{
    Path lock;
    lock.addRoundedRectangle (0.0f, 5.0f, 10.0f, 7.0f, 1.2f);
    lock.startNewSubPath (2.5f, 5.0f);
    lock.lineTo (2.5f, 3.0f);
    // The arc is added without starting a new sub-path, so left post, bow and right post form one
    // unbroken stroke. It runs from (2.5, 3) over the top to (7.5, 3).
    lock.addCentredArc (5.0f, 3.0f, 2.5f, 2.5f, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::halfPi);
    lock.lineTo (7.5f, 5.0f);
    railKey (g, box, "LOCK", lock);
}

void soloKey (Graphics& g, R box)
{
    Path solo;
    // Both ellipses are centred on (6, 6). railKey strokes the icon, so they appear as two rings.
    solo.addEllipse (0.0f, 0.0f, 12.0f, 12.0f);
    solo.addEllipse (4.0f, 4.0f, 4.0f, 4.0f);
    railKey (g, box, "SOLO", solo);
}

void roomOnlyKey (Graphics& g, R box)
{
    Path room;
    room.startNewSubPath (0.0f, 5.0f);
    room.lineTo (6.0f, 0.0f);
    room.lineTo (12.0f, 5.0f);
    room.startNewSubPath (1.5f, 4.0f);
    room.lineTo (1.5f, 12.0f);
    room.lineTo (10.5f, 12.0f);
    room.lineTo (10.5f, 4.0f);
    room.addEllipse (4.8f, 6.8f, 2.4f, 2.4f);
    railKey (g, box, "ROOM ONLY", room);
}

void pointer (Graphics& g, R box)
{
    auto c = box.getCentre();
    // A light cone pointing up from the puck: the direction a source faces.
    Path cone;
    // The cone opens 0.42 radians, about 24 degrees, to each side of straight up. Its radius is 28
    // and the gradient is gone at 27, so no edge shows at the far end.
    cone.addPieSegment (R (56.0f, 56.0f).withCentre (c), -0.42f, 0.42f, 0.0f);
    juce::ColourGradient beam (palette::light.withAlpha (0.55f), c, palette::light.withAlpha (0.0f),
                               c.translated (0.0f, -27.0f), true);
    g.setGradientFill (beam);
    g.fillPath (cone);
    glow (g, c, 20.0f, palette::light.withAlpha (0.4f));
    auto puck = R (20.0f, 20.0f).withCentre (c);
    g.setGradientFill (juce::ColourGradient::vertical (palette::keyTop.brighter (0.2f), puck.getY(),
                                                       palette::keyBottom, puck.getBottom()));
    // The puck goes over the cone and the glow and hides the point where the cone starts.
    g.fillEllipse (puck);
    g.setColour (palette::light);
    g.drawEllipse (puck.reduced (0.8f), 1.6f);
    g.setColour (Colours::white.withAlpha (0.85f));
    g.fillEllipse (R (5.0f, 5.0f).withCentre (c));
    Path tip;
    // The tip occupies 12 to 18.5 units above the centre, clear of the puck's radius of 10.
    tip.addTriangle (c.x, c.y - 18.5f, c.x - 4.0f, c.y - 12.0f, c.x + 4.0f, c.y - 12.0f);
    g.setColour (palette::light.brighter (0.4f));
    g.fillPath (tip);
}

// The drawer's panels lie 24 units inside their art on every side; the margin holds the shadow.
constexpr float kDrawerMargin = 24.0f;

// Row geometry of the drawer, in the row art's own units (its left edge sits 24 units into
// the drawer, its top 72): four rows of 34 from y = 2, 1016 wide from x = 20.
constexpr float kRowX = 20.0f, kRowTop = 2.0f, kRowPitch = 34.0f, kRowWidth = 1016.0f;
// Column edges of a row: names | band | meter | move | APPLY.
constexpr float kColumnEdges[] { 256.0f, 342.0f, 414.0f, 946.0f };
// Measured from the left edge of the row art, like the column edges, and not from the start of the
// row at 20. The centres are 14 apart, which leaves 3 units between two sockets of radius 5.5.
constexpr float kLampX[] { 25.0f, 39.0f };
// The meter's well is 64 wide and runs from 346 to 410, 4 units clear of the edges at 342 and 414.
// The APPLY cell is 76 wide and ends at 1036, the right end of the row.
constexpr float kMeterX = 346.0f, kApplyX = 960.0f;

void chip (Graphics& g, R box)
{
    auto body = box.reduced (kDrawerMargin);
    glassSlab (g, body, 10.0f, 1.0f, Colour (0xff252236), Colour (0xff12101b));
    // Lamp socket, word, and the little window the count is written in.
    lampSocket (g, { body.getX() + 17.0f, body.getCentreY() }, 7.0f);
    leftLabel (g, "COLLISIONS", body.getX() + 32.0f, body.getCentreY(), 9.0f, palette::label, 0.2f, 0.12f);
    // The body is 176 by 32 in the table's box, so the window ends 8 units from its right side and
    // sits 6.5 from top and bottom.
    glassWell (g, R (body.getX() + 131.0f, body.getY() + 6.5f, 37.0f, 19.0f), 5.0f);
}

void meter (Graphics& g, R box)
{
    // Light only: sixteen white segments, the drawer lights as many as the masking is strong.
    auto lane = R (box.getX() + 3.0f, box.getCentreY() - 2.5f, box.getWidth() - 6.0f, 5.0f);
    // The table's box is 64 by 12, the size of the well in a row. The lane is then 58 wide and a
    // step 3.625, of which 0.8 is gap. Eight lit segments end before x = 3 + 8 * 3.625 = 32.
    const float step = lane.getWidth() / 16.0f;
    Path segments;
    for (int i = 0; i < 16; ++i)
        segments.addRoundedRectangle (lane.getX() + step * (float) i + 0.4f, lane.getY(), step - 0.8f, lane.getHeight(), 0.8f);
    dropShadow (g, segments, 2.0f, 0.0f, 0.6f, Colours::white);
    g.setColour (Colours::white.withAlpha (0.92f));
    g.fillPath (segments);
}

void closeKey (Graphics& g, R box)
{
    glassKey (g, box, 6.0f, false);
    // The cross sits half a unit below the middle of the key. The box is used as the key's face
    // without an inset, so the caller has to pass the final size.
    const auto c = box.getCentre().translated (0.0f, 0.5f);
    Path cross;
    cross.startNewSubPath (c.translated (-4.0f, -4.0f));
    cross.lineTo (c.translated (4.0f, 4.0f));
    cross.startNewSubPath (c.translated (4.0f, -4.0f));
    cross.lineTo (c.translated (-4.0f, 4.0f));
    Path stroke;
    juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, cross);
    g.setColour (palette::label);
    g.fillPath (stroke);
}

void drawer (Graphics& g, R box)
{
    auto body = box.reduced (kDrawerMargin);
    glassSlab (g, body, 16.0f, 1.5f);
    g.saveState();
    Path clip;
    clip.addRoundedRectangle (body, 16.0f);
    // Keeps the title band inside the rounded top corners and cuts off the part of the light's
    // halo that would rise above the drawer.
    g.reduceClipRegion (clip);
    // Title band over the rows, with the columns named where the rows write them.
    g.setColour (Colours::white.withAlpha (0.025f));
    g.fillRect (body.withHeight (46.0f));
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillRect (body.getX() + 16.0f, body.getY() + 46.0f, body.getWidth() - 32.0f, 0.8f);
    g.setColour (Colours::white.withAlpha (0.07f));
    g.fillRect (body.getX() + 16.0f, body.getY() + 46.8f, body.getWidth() - 32.0f, 0.6f);
    accentLine (g, body.reduced (60.0f, 0.0f), body.getY() + 0.5f, 0.4f);
    g.restoreState();

    // The 20 units equal kRowX. The row art starts at the body's left edge, so the title lines up
    // with the start of the rows.
    const float titleY = body.getY() + 26.0f, rowLeft = body.getX() + 20.0f;
    leftLabel (g, "COLLISIONS", rowLeft, titleY, 11.0f, palette::label, 0.3f, 0.12f);
    const struct
    {
        const char* text;
        float x;
    } captions[] { { "WHERE", kColumnEdges[0] }, { "HOW MUCH", kColumnEdges[1] + 4.0f }, { "MOVE THAT CLEARS IT", kColumnEdges[2] + 14.0f } };
    // Column positions belong to the row art, and kDrawerMargin carries them over into the drawer.
    // HOW MUCH starts at 24 + 342 + 4 = 370, level with the left side of the meter wells.
    for (const auto& caption : captions)
        leftLabel (g, caption.text, kDrawerMargin + caption.x, titleY, 7.5f, palette::labelDim, 0.0f, 0.14f);

    // The key's right side is 20 units inside the body, in line with the end of the rows, and its
    // centre is 26 below the top, the height of the title.
    closeKey (g, R (body.getRight() - 46.0f, body.getY() + 13.0f, 26.0f, 26.0f));
}

// Paints the empty furniture of four rows; texts and lamp lights are not part of it. With
// available false the APPLY cell stays bare and everything else is identical, so the two images
// can replace each other.
void rows (Graphics& g, R box, bool available)
{
    for (int i = 0; i < 4; ++i)
    {
        // The pitch includes the gap. Row 2 covers 70 to 104 and is drawn from 71.5 to 102.5,
        // which leaves 3 units between neighbours.
        auto row = R (box.getX() + kRowX, box.getY() + kRowTop + kRowPitch * (float) i, kRowWidth, kRowPitch).reduced (0.0f, 1.5f);
        g.setGradientFill (juce::ColourGradient::vertical (Colours::white.withAlpha (i % 2 == 0 ? 0.045f : 0.03f),
                                                           row.getY(), Colours::white.withAlpha (0.012f),
                                                           row.getBottom()));
        g.fillRoundedRectangle (row, 6.0f);
        g.setColour (Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (row, 6.0f, 0.6f);
        // Each column edge is a dark hairline with a pale one to its right. They stop 7 units
        // short of the row's top and bottom, so 17 of 31 units are drawn.
        for (auto x : kColumnEdges)
        {
            g.setColour (Colours::black.withAlpha (0.35f));
            g.fillRect (box.getX() + x, row.getY() + 7.0f, 0.7f, row.getHeight() - 14.0f);
            g.setColour (Colours::white.withAlpha (0.04f));
            g.fillRect (box.getX() + x + 0.7f, row.getY() + 7.0f, 0.5f, row.getHeight() - 14.0f);
        }
        const float centreY = row.getCentreY();
        for (auto x : kLampX)
            lampSocket (g, { box.getX() + x, centreY }, 5.5f);
        glassWell (g, R (box.getX() + kMeterX, centreY - 6.0f, 64.0f, 12.0f), 3.0f);
        if (available)
            applyFace (g, R (box.getX() + kApplyX, centreY - 12.0f, 76.0f, 24.0f).reduced (1.0f));
    }
}

void rowsAvailable (Graphics& g, R box) { rows (g, box, true); }
void rowsNotAvailable (Graphics& g, R box) { rows (g, box, false); }
} // namespace

const std::vector<PanelArt>& panelArtTable()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. An entry holds the name, width and height of the small tier, width and height
    // of the large tier, and the painter. The large sizes are listed rather than calculated,
    // because equal small sizes do not always have equal large ones: 208 goes with both 375 and
    // 374.
    static const std::vector<PanelArt> table {
        { "arc_00", 208, 208, 375, 375, arc00 },
        { "arc_01", 208, 208, 375, 375, arc01 },
        { "arc_02", 208, 208, 375, 375, arc02 },
        { "arc_10", 208, 208, 375, 374, arc10 },
        { "arc_11", 208, 208, 375, 374, arc11 },
        { "arc_12", 208, 208, 375, 374, arc12 },
        { "chip", 448, 160, 806, 288, chip },
        { "chiplamp", 40, 40, 72, 72, lampLight },
        { "dapply", 164, 60, 295, 108, applyGlow },
        { "deck", 784, 1392, 1411, 2506, deck },
        { "dlamp", 38, 38, 67, 67, lampLight },
        { "dmeter", 128, 24, 230, 43, meter },
        { "drawer", 2208, 488, 3974, 878, drawer },
        { "drows", 2112, 280, 3802, 504, rowsAvailable },
        { "drows_na", 2112, 280, 3802, 504, rowsNotAvailable },
        { "fkey_export", 204, 72, 367, 130, exportKey },
        { "fkey_loop", 136, 72, 245, 130, loopKey },
        { "fkey_open", 160, 72, 288, 130, openKey },
        { "footer", 2880, 112, 5184, 202, footer },
        { "fplay", 84, 84, 151, 151, playButton },
        { "ftime", 1360, 24, 2448, 43, timeLine },
        { "hcap", 36, 52, 65, 94, cap },
        { "header", 2880, 156, 5184, 281, header },
        { "hkey_plan", 108, 68, 194, 122, planKey },
        { "hkey_plots", 140, 68, 252, 122, plotsKey },
        { "hkey_scene_A", 56, 60, 101, 108, sceneA },
        { "hkey_scene_B", 56, 60, 101, 108, sceneB },
        { "hkey_scene_C", 56, 60, 101, 108, sceneC },
        { "hkey_scene_D", 56, 60, 101, 108, sceneD },
        { "hkey_stage", 116, 68, 209, 122, stageKey },
        { "hlamp", 38, 38, 68, 68, accentLamp },
        { "hseat", 224, 24, 403, 43, seat },
        { "jewel", 68, 68, 122, 122, jewel },
        { "key_lock", 108, 84, 195, 151, lockKey },
        { "key_roomonly", 108, 84, 195, 151, roomOnlyKey },
        { "key_solo", 108, 84, 195, 151, soloKey },
        { "pointer", 116, 116, 209, 209, pointer },
    };
    return table;
}

juce::Image renderPanel (const PanelArt& art, bool largeTier)
{
    const int w = largeTier ? art.width36x : art.width2x;
    const int h = largeTier ? art.height36x : art.height2x;
    // The design box is half the small tier's size for both tiers, so a painter sees the same
    // coordinates whichever image it fills. The deck is 392 by 696 units either way.
    const float designW = (float) art.width2x * 0.5f, designH = (float) art.height2x * 0.5f;
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Width and height are scaled separately so that the art fills the listed size exactly. For
    // the large arc_10 the factors are 375 / 104 and 374 / 104, a difference too small to see.
    g.addTransform (juce::AffineTransform::scale ((float) w / designW, (float) h / designH));
    art.paint (g, R (0.0f, 0.0f, designW, designH));
    return image;
}
} // namespace sennwick::tools
