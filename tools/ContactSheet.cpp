// Writes one PNG that shows the embedded art as the panels would use it: the bars with
// their keys and lamps, the rail with lit knobs, the drawer, glow text and the brand mark.
//     sennwick_contactsheet <output.png> [pixels per design unit, default 1]
#include "ui/kit/ArtFonts.h"
#include "ui/kit/BrandMark.h"
#include "ui/kit/EmbeddedResources.h"
#include "ui/kit/GlowText.h"
#include "ui/kit/ImageEffects.h"
#include "ui/kit/ImageSets.h"
#include "ui/kit/KnobFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace sennwick::ui::art;
using R = juce::Rectangle<float>;

// The editor's palette: the accent pair and its three text tones.
const juce::Colour kLight { 0xffaba3dd };
const juce::Colour kHighlight { 0xffe4e0ff };
const juce::Colour kLightText { 0xffece9f8 };
const juce::Colour kMidText { 0xffb4b0c6 };
const juce::Colour kDimText { 0xff8c88a0 };

// The tier the sheet's art comes from: the one the panels would pick at its pixel density.
float artTier = 2.0f;

// Draws an image of the art tier at its design size with its corner at (x, y).
R put (juce::Graphics& g, const juce::Image& image, float x, float y)
{
    // Nothing is drawn and the returned box is empty at the origin, so a row that continues from
    // getRight() starts again near x = 0.
    if (! image.isValid())
        return {};
    // Pixels divided by the tier give design units: 192 pixels at tier 2 are 96 units.
    R box (x, y, (float) image.getWidth() / artTier, (float) image.getHeight() / artTier);
    g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    return box;
}

// A knob as the rail draws it: the body frame with its lens light tinted in.
void knob (juce::Graphics& g, float cx, float cy, int frame, float pixelsPerUnit, bool lit, juce::Colour colour)
{
    const auto& tier = knobTier (pixelsPerUnit * 2.0f);
    const int size = juce::roundToInt (96.0f * pixelsPerUnit);
    // juce::Image objects share their pixels when copied, so the tint below needs a deep copy or
    // it would colour the frame that knobFrame handed out.
    auto body = knobFrame (tier, kKnobBodyStrip, frame, size).createCopy();
    // Asked for at the same size as the body, so that the light mask lies over it pixel for pixel.
    auto lens = knobFrame (tier, lit ? kKnobLensStrip : kKnobLensIdleStrip, frame, size);
    if (! body.isValid())
        return;
    auto mask = coverageMask (lens);
    tintLinear (body, {}, mask.data(), lens.getWidth(), lens.getHeight(), colour, 1.4f);
    // The frame was requested at 96 units times the sheet's density, so it lands close to one
    // image pixel per sheet pixel.
    g.drawImage (body, R (96.0f, 96.0f).withCentre ({ cx, cy }), juce::RectanglePlacement::stretchToFit);
}

// Paints from back to front: each panel first, then what lies on it. Positions are design units,
// as main has scaled the Graphics; pixelsPerUnit is still needed to choose the art and to size the
// pictures composed off-screen.
void paintSheet (juce::Graphics& g, float pixelsPerUnit)
{
    g.fillAll (juce::Colour (0xff06070a));
    const auto& header = headerArt (pixelsPerUnit);
    const auto& keys = keysArt (pixelsPerUnit);
    const auto& deck = deckArt (pixelsPerUnit);
    const auto& footer = footerArt (pixelsPerUnit);
    // Has to be set before the first put(), which sizes every image by it. One value serves all
    // the sets, so they must come from the same tier.
    artTier = keys.scale;

    // Header bar with the brand, scene keys, view keys, a seat and a lamp.
    put (g, header.header, 20.0f, 16.0f);
    drawBrandMark (g, R (40.0f, 30.0f, 200.0f, 50.0f));
    float x = 330.0f;
    for (size_t i = 0; i < 4; ++i, x += 32.0f)
        put (g, header.keys[i], x, 38.0f);
    // The four scene keys stand at 330, 362, 394 and 426, which leaves x at 458; the gap moves the
    // view keys to 482.
    x += 24.0f;
    // These keys differ from the scene keys in being placed by their own width, each starting 6
    // units after the one before.
    for (size_t i = 4; i < 7; ++i)
        x = put (g, header.keys[i], x, 36.0f).getRight() + 6.0f;
    auto seat = put (g, header.seat, 760.0f, 49.0f);
    glowText (g, "STAGE 1", captionFont (11.0f), kLightText, seat.translated (0.0f, -16.0f),
              juce::Justification::centred, 0.4f);
    put (g, header.cap, 900.0f, 42.0f);
    put (g, header.lamp, 930.0f, 45.0f);
    glowText (g, "LINKED", captionFont (10.0f), kLight, R (956.0f, 45.0f, 80.0f, 19.0f),
              juce::Justification::centredLeft, 0.5f);

    // The rail: deck panel, jewel, arcs with knobs at several frames, keys.
    auto rail = put (g, keys.deck, 20.0f, 120.0f);
    // From here the rail's contents are placed from the box put() returned, so moving the panel
    // moves them all.
    glowText (g, "LEAD VOCAL", nameFont (15.0f), kLightText, R (rail.getX() + 60.0f, rail.getY() + 16.0f, 240.0f, 22.0f),
              juce::Justification::centredLeft, 0.35f);
    put (g, keys.jewel, rail.getX() + 22.0f, rail.getY() + 10.0f);
    // The three arrays run in parallel, one entry per knob. Frames go from 0 to 60, the full turn.
    const int frames[] = { 0, 18, 36, 60, 45, 24 };
    const juce::Colour colours[] = { kLight, kLight, kHighlight, kLight, kHighlight, kLight };
    const char* labels[] = { "DISTANCE", "WIDTH", "HEIGHT", "ROOM", "AIR", "AIM" };
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 3, column = i % 3;
        // Three to a row, 116 apart, with rows 150 apart. The fifth knob, i = 4, is in row 1 and
        // column 1, so its arc starts 140 right of and 224 below the rail's corner.
        auto ax = rail.getX() + 24.0f + (float) column * 116.0f, ay = rail.getY() + 74.0f + (float) row * 150.0f;
        auto arc = put (g, keys.arcs[(size_t) (row * 3 + column)], ax, ay);
        // The knob takes its centre from the arc, whatever the arc's size. The last one is drawn
        // with the idle lens to show both states.
        knob (g, arc.getCentreX(), arc.getCentreY(), frames[i], pixelsPerUnit, i != 5, colours[i]);
        glowText (g, labels[i], captionFont (9.5f), kDimText,
                  R (arc.getX(), arc.getBottom() + 2.0f, arc.getWidth(), 14.0f), juce::Justification::centred, 0.0f);
        // Whole-number percentage of the 60 steps: frame 18 reads 30 %, frame 45 reads 75 %.
        glowText (g, juce::String (frames[i] * 100 / 60) + " %", valueFont (12.0f), colours[i],
                  R (arc.getX(), arc.getBottom() + 16.0f, arc.getWidth(), 14.0f), juce::Justification::centred, 0.5f);
    }
    for (size_t i = 0; i < 3; ++i)
        put (g, keys.keys[i], rail.getX() + 36.0f + (float) i * 110.0f, rail.getY() + 420.0f);
    // Lit lock key: its light slot added on top as the rail does it.
    juce::Image lit = keys.keys[0].createCopy();
    // The slot is marked in the image's own pixels, hence the factor: at tier 2 it is 48 by 6
    // pixels at (30, 6). The key is a deep copy, so the shared art stays unlit.
    juce::Path slot;
    slot.addRoundedRectangle (R (15.0f, 3.0f, 24.0f, 3.0f) * artTier, 1.5f * artTier);
    brightenArea (lit, slot, 1.9f);
    put (g, lit, rail.getX() + 36.0f, rail.getY() + 480.0f);
    glowText (g, "unit  read  track", unitFont (11.0f), kMidText,
              R (rail.getX() + 150.0f, rail.getY() + 490.0f, 200.0f, 16.0f), juce::Justification::centredLeft, 0.0f);
    glowText (g, "-12.5 dB", readFont (18.0f), kLight, R (rail.getX() + 150.0f, rail.getY() + 510.0f, 200.0f, 24.0f),
              juce::Justification::centredLeft, 0.5f);
    glowText (g, "Drums Overhead", trackFont (14.0f), kLightText,
              R (rail.getX() + 150.0f, rail.getY() + 540.0f, 200.0f, 20.0f), juce::Justification::centredLeft, 0.25f);

    // The drawer composed as the editor does it: row art, lamps tinted by the tracks' colours,
    // meters lit as far as each pair masks, APPLY lit under the pointer on the first row.
    auto drawerAt = [&] (float left, float top, bool withMoves)
    {
        const R box (left, top, (float) deck.drawer.getWidth() / artTier, (float) deck.drawer.getHeight() / artTier);
        // Resampled first to the size it will have on the sheet, so the lamps and meters are added
        // at final resolution and the finished picture is not scaled noticeably again.
        auto picture = resampleImage (deck.drawer, juce::roundToInt (box.getWidth() * pixelsPerUnit),
                                      juce::roundToInt (box.getHeight() * pixelsPerUnit));
        // k is sheet pixels per design unit, t art pixels per unit. Dividing by t and multiplying
        // by k takes an art size to a size in this picture.
        const float k = pixelsPerUnit, t = artTier;
        const auto& strip = withMoves ? deck.rows : deck.rowsNotAvailable;
        {
            // This Graphics ends with its block, before the lamps and meters are added to the same
            // image.
            juce::Graphics pg (picture);
            pg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            pg.drawImage (strip, juce::Rectangle<float> (24.0f * k, 72.0f * k, (float) strip.getWidth() / t * k,
                                                         (float) strip.getHeight() / t * k));
        }
        const char* names[] { "Lead Vox  \xc3\x97  Kick In", "Bass DI  \xc3\x97  Kick In", "Guitar L  \xc3\x97  Keys", "Pad  \xc3\x97  Strings" };
        const juce::uint32 colours[][2] { { 0xffffb38a, 0xffff6b5e }, { 0xff6fa8ff, 0xffff6b5e },
                                          { 0xffff9f43, 0xff8fe6ff }, { 0xffb08cff, 0xffd6a5ff } };
        const char* bands[][2] { { "1.7", "kHz" }, { "63", "Hz" }, { "2.4", "kHz" }, { "11.4", "kHz" } };
        const char* moves[] { "Move Kick In 0.68 m right: 49 % less masking.", "Move Bass DI 0.21 m back and 0.34 m left: 41 % less masking.",
                              "Move Keys 0.44 m back: 53 % less masking.", "Move Strings a step: 62 % less masking." };
        const float scores[] { 0.92f, 0.64f, 0.41f, 0.27f };
        // Adds one light to the picture. The area is in units from the drawer's corner; the
        // transform stretches the whole image over it, and the pixel bounds are rounded outwards
        // so that partly covered edge pixels are included.
        auto light = [&] (const juce::Image& image, R area, juce::Colour colour, float gain)
        {
            auto pixels = (area * k).getSmallestIntegerContainer();
            drawImageTransformed (picture, pixels, image,
                                  juce::AffineTransform::scale (area.getWidth() * k / (float) image.getWidth(),
                                                                area.getHeight() * k / (float) image.getHeight())
                                      .translated (area.getX() * k, area.getY() * k),
                                  colour, gain);
        };
        for (int i = 0; i < 4; ++i)
        {
            // Middle of the row: 91 for the first and 193 for the last. The text below uses rows
            // of 34 starting at 74, which have the same centres.
            const float G = ((float) i + 0.5f) * 34.0f + 74.0f;
            for (int side = 0; side < 2; ++side)
            {
                const auto c = juce::Colour (colours[i][side]);
                // The pair's lamps are 18.8 wide but only 14 apart, so their halos overlap.
                // Brightness goes to full and saturation is held between 0.3 and 0.75, so a pale
                // track colour still tints and a strong one does not turn harsh.
                light (deck.lamp, R (18.8f, 18.8f).withCentre ({ side == 0 ? 49.0f : 63.0f, G }),
                       c.withSaturation (juce::jlimit (0.3f, 0.75f, c.getSaturation())).withBrightness (1.0f), 1.0f);
            }
            // A fresh copy for each row, because the loop below darkens the pixels for good.
            auto lit = deck.meter.createCopy();
            {
                juce::Image::BitmapData data (lit, juce::Image::BitmapData::readWrite);
                for (int j = 0; j < data.width; ++j)
                {
                    // How far this column is lit. The bar is 60 units times the score plus 2 long,
                    // with a soft end two units wide: a score of 0.92 gives 57.2, full light up to
                    // 56.2 and none from 58.2 on.
                    const float f = juce::jlimit (0.0f, 1.0f, 0.5f * (60.0f * scores[i] + 2.0f - (float) j / t) + 0.5f);
                    // Every byte of the pixel is scaled, alpha too if there is one, so the light
                    // fades without changing its colour.
                    for (int y = 0; y < data.height; ++y)
                        for (int c = 0; c < data.pixelStride; ++c)
                            data.getPixelPointer (j, y)[c] = (juce::uint8) juce::roundToInt (data.getPixelPointer (j, y)[c] * f);
                }
            }
            light (lit, R (370.0f, G - 6.0f, 64.0f, 12.0f), kHighlight, 1.0f);
            if (withMoves && i == 0)
            {
                // APPLY is laid faintly over its own place in the row art, which lightens it as if
                // the pointer were there.
                juce::Graphics pg (picture);
                pg.setOpacity (0.25f);
                pg.drawImage (deck.apply, R (981.0f, G - 15.0f, 82.0f, 30.0f) * k);
            }
        }
        // The text comes after the picture and goes straight to the sheet, so it lies over the
        // lights and is never resampled.
        g.drawImage (picture, box, juce::RectanglePlacement::stretchToFit);
        for (int i = 0; i < 4; ++i)
        {
            const float y = top + 74.0f + 34.0f * (float) i;
            // The names hold a character outside ASCII as UTF-8 bytes, which juce::String's plain
            // char constructor does not accept; hence fromUTF8.
            glowText (g, juce::String::fromUTF8 (names[i]), nameFont (12.5f), kLightText, R (left + 74.0f, y, 206.0f, 34.0f),
                      juce::Justification::centredLeft, 0.25f);
            // The same font object measures and draws the number, so the unit behind it cannot
            // drift.
            const auto valueFontNow = valueFont (13.0f);
            const float v = valueFontNow.getStringWidthFloat (bands[i][0]);
            glowText (g, bands[i][0], valueFontNow, kLightText, R (left + 280.0f, y, v + 4.0f, 34.0f), juce::Justification::centredLeft, 0.3f);
            // The unit starts 3 units after the number. Its box gives up the number's width, so it
            // ends 363 from the left however long the number is, short of the meter at 370.
            glowText (g, bands[i][1], captionFont (9.0f), kDimText, R (left + 283.0f + v, y + 1.0f, 80.0f - v, 34.0f),
                      juce::Justification::centredLeft, 0.0f);
            glowText (g, withMoves ? moves[i] : "No nearby place clears it.", captionFont (11.5f), withMoves ? kMidText : kDimText,
                      R (left + 452.0f, y, 518.0f, 34.0f), juce::Justification::centredLeft, 0.0f);
        }
        return box;
    };
    drawerAt (406.0f, 96.0f, true);
    // The second drawer shows the other state: the row art without moves, one dimmed sentence in
    // each row and no lit APPLY.
    drawerAt (406.0f, 348.0f, false);

    // The folded chip with its lamp lit and the count.
    const R chip (430.0f, 610.0f, (float) deck.chip.getWidth() / artTier, (float) deck.chip.getHeight() / artTier);
    {
        // Composed like the drawer: the chip at sheet resolution, then its lamp added on top. The
        // lamp's 20 by 20 area at (31, 30) counts from the chip's corner, so the picture's own
        // origin is used, not the sheet's.
        const float k = pixelsPerUnit;
        auto picture = resampleImage (deck.chip, juce::roundToInt (chip.getWidth() * k), juce::roundToInt (chip.getHeight() * k));
        auto pixels = (R (31.0f, 30.0f, 20.0f, 20.0f) * k).getSmallestIntegerContainer();
        drawImageTransformed (picture, pixels, deck.chipLamp,
                              juce::AffineTransform::scale (20.0f * k / (float) deck.chipLamp.getWidth(),
                                                            20.0f * k / (float) deck.chipLamp.getHeight())
                                  .translated (31.0f * k, 30.0f * k),
                              kHighlight, 1.0f);
        g.drawImage (picture, chip, juce::RectanglePlacement::stretchToFit);
    }
    glowText (g, "6", valueFont (11.5f), kHighlight, R (chip.getX() + 156.0f, chip.getY() + 31.0f, 35.0f, 18.0f),
              juce::Justification::centred, 0.5f);
    put (g, decodeEmbeddedImage (artFileName ("pointer", artTier)), 740.0f, 644.0f);

    // Brand mark large, and the knob strips at several frames.
    drawBrandMark (g, R (830.0f, 634.0f, 300.0f, 95.0f));
    // Frames 0, 10 and so on up to 60, one every 100 units, show a full turn of the lit knob.
    for (int i = 0; i < 7; ++i)
        knob (g, 480.0f + (float) i * 100.0f, 792.0f, i * 10, pixelsPerUnit, true, kLight);

    // Footer bar with its keys, play button and time line, below the rail.
    constexpr float footerY = 852.0f;
    put (g, footer.footer, 20.0f, footerY);
    // x is used again, now for the footer. The keys advance it by their own widths, and the play
    // button, time line and clock are placed from where it ends.
    x = 40.0f;
    for (const auto* image : { &footer.keyOpen, &footer.keyLoop, &footer.keyExport })
        x = put (g, *image, x, footerY + 10.0f).getRight() + 8.0f;
    put (g, footer.play, x + 10.0f, footerY + 7.0f);
    put (g, footer.time, x + 70.0f, footerY + 22.0f);
    glowText (g, "01:24.380", valueFont (16.0f), kLight, R (x + 770.0f, footerY + 16.0f, 120.0f, 22.0f),
              juce::Justification::centredLeft, 0.5f);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: sennwick_contactsheet <output.png> [pixels per design unit]\n";
        return 2;
    }
    // Declared before the image and the fonts are made, so it is destroyed after them. The
    // variable may be called juce because a name in front of :: is looked up among namespaces and
    // types only.
    juce::ScopedJuceInitialiser_GUI juce;
    // Text that is not a number reads as 0 and is raised to the lower limit of 0.5.
    const float pixelsPerUnit = argc > 2 ? juce::jlimit (0.5f, 4.0f, (float) std::atof (argv[2])) : 1.0f;
    // The sheet is 1560 by 928 units; at 2 pixels per unit that is 3120 by 1856. What paintSheet
    // places must stay within it or is cut off.
    juce::Image sheet (juce::Image::RGB, juce::roundToInt (1560.0f * pixelsPerUnit),
                       juce::roundToInt (928.0f * pixelsPerUnit), true, juce::SoftwareImageType());
    {
        // The block ends the Graphics, so the drawing is complete before the image is encoded.
        juce::Graphics g (sheet);
        g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        paintSheet (g, pixelsPerUnit);
    }
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // An existing file would be opened at its end and the new PNG appended to it, so it is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // The test for an open file comes first, so nothing is encoded when the path cannot be
    // written.
    if (! out.openedOk() || ! png.writeImageToStream (sheet, out))
    {
        std::cerr << "sennwick_contactsheet: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
