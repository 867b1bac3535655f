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

const juce::Colour kLight { 0xff52dcec };

// The tier the sheet's art comes from: the one the panels would pick at its pixel density.
float artTier = 2.0f;

// Draws an image of the art tier at its design size with its corner at (x, y).
R put (juce::Graphics& g, const juce::Image& image, float x, float y)
{
    if (! image.isValid())
        return {};
    R box (x, y, (float) image.getWidth() / artTier, (float) image.getHeight() / artTier);
    g.drawImage (image, box, juce::RectanglePlacement::stretchToFit);
    return box;
}

// A knob as the rail draws it: the body frame with its lens light tinted in.
void knob (juce::Graphics& g, float cx, float cy, int frame, float pixelsPerUnit, bool lit, juce::Colour colour)
{
    const auto& tier = knobTier (pixelsPerUnit * 2.0f);
    const int size = juce::roundToInt (96.0f * pixelsPerUnit);
    auto body = knobFrame (tier, kKnobBodyStrip, frame, size).createCopy();
    auto lens = knobFrame (tier, lit ? kKnobLensStrip : kKnobLensIdleStrip, frame, size);
    if (! body.isValid())
        return;
    auto mask = coverageMask (lens);
    tintLinear (body, {}, mask.data(), lens.getWidth(), lens.getHeight(), colour, 1.4f);
    g.drawImage (body, R (96.0f, 96.0f).withCentre ({ cx, cy }), juce::RectanglePlacement::stretchToFit);
}

void paintSheet (juce::Graphics& g, float pixelsPerUnit)
{
    g.fillAll (juce::Colour (0xff05060a));
    const auto& header = headerArt (pixelsPerUnit);
    const auto& keys = keysArt (pixelsPerUnit);
    const auto& deck = deckArt (pixelsPerUnit);
    const auto& footer = footerArt (pixelsPerUnit);
    artTier = keys.scale;

    // Header bar with the brand, scene keys, view keys, a seat and a lamp.
    put (g, header.header, 20.0f, 16.0f);
    drawBrandMark (g, R (40.0f, 30.0f, 200.0f, 50.0f));
    float x = 330.0f;
    for (size_t i = 0; i < 4; ++i, x += 32.0f)
        put (g, header.keys[i], x, 38.0f);
    x += 24.0f;
    for (size_t i = 4; i < 7; ++i)
        x = put (g, header.keys[i], x, 36.0f).getRight() + 6.0f;
    auto seat = put (g, header.seat, 760.0f, 49.0f);
    glowText (g, "STAGE 1", captionFont (11.0f), juce::Colour (0xffc9d1e2), seat.translated (0.0f, -16.0f),
              juce::Justification::centred, 0.4f);
    put (g, header.cap, 900.0f, 42.0f);
    put (g, header.lamp, 930.0f, 45.0f);
    glowText (g, "LINKED", captionFont (10.0f), kLight, R (956.0f, 45.0f, 80.0f, 19.0f),
              juce::Justification::centredLeft, 0.5f);

    // The rail: deck panel, jewel, arcs with knobs at several frames, keys.
    auto rail = put (g, keys.deck, 20.0f, 120.0f);
    glowText (g, "LEAD VOCAL", nameFont (15.0f), juce::Colour (0xffeef2f8), R (rail.getX() + 60.0f, rail.getY() + 16.0f, 240.0f, 22.0f),
              juce::Justification::centredLeft, 0.35f);
    put (g, keys.jewel, rail.getX() + 22.0f, rail.getY() + 10.0f);
    const int frames[] = { 0, 18, 36, 60, 45, 24 };
    const juce::Colour colours[] = { kLight, kLight, juce::Colour (0xffffb85c), kLight, juce::Colour (0xffb48cff),
                                     kLight };
    const char* labels[] = { "DISTANCE", "WIDTH", "HEIGHT", "ROOM", "AIR", "AIM" };
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 3, column = i % 3;
        auto ax = rail.getX() + 24.0f + (float) column * 116.0f, ay = rail.getY() + 74.0f + (float) row * 150.0f;
        auto arc = put (g, keys.arcs[(size_t) (row * 3 + column)], ax, ay);
        knob (g, arc.getCentreX(), arc.getCentreY(), frames[i], pixelsPerUnit, i != 5, colours[i]);
        glowText (g, labels[i], captionFont (9.5f), juce::Colour (0xff7f899f),
                  R (arc.getX(), arc.getBottom() + 2.0f, arc.getWidth(), 14.0f), juce::Justification::centred, 0.0f);
        glowText (g, juce::String (frames[i] * 100 / 60) + " %", valueFont (12.0f), colours[i],
                  R (arc.getX(), arc.getBottom() + 16.0f, arc.getWidth(), 14.0f), juce::Justification::centred, 0.5f);
    }
    for (size_t i = 0; i < 3; ++i)
        put (g, keys.keys[i], rail.getX() + 36.0f + (float) i * 110.0f, rail.getY() + 420.0f);
    // Lit lock key: its light slot added on top as the rail does it.
    juce::Image lit = keys.keys[0].createCopy();
    juce::Path slot;
    slot.addRoundedRectangle (R (15.0f, 3.0f, 24.0f, 3.0f) * artTier, 1.5f * artTier);
    brightenArea (lit, slot, 1.9f);
    put (g, lit, rail.getX() + 36.0f, rail.getY() + 480.0f);
    glowText (g, "unit  read  track", unitFont (11.0f), juce::Colour (0xff9aa6bd),
              R (rail.getX() + 150.0f, rail.getY() + 490.0f, 200.0f, 16.0f), juce::Justification::centredLeft, 0.0f);
    glowText (g, "-12.5 dB", readFont (18.0f), kLight, R (rail.getX() + 150.0f, rail.getY() + 510.0f, 200.0f, 24.0f),
              juce::Justification::centredLeft, 0.5f);
    glowText (g, "Drums Overhead", trackFont (14.0f), juce::Colour (0xffc9d1e2),
              R (rail.getX() + 150.0f, rail.getY() + 540.0f, 200.0f, 20.0f), juce::Justification::centredLeft, 0.25f);

    // The drawer with its rows, chips, lamps, meter and apply key.
    auto drawer = put (g, deck.drawer, 430.0f, 120.0f);
    glowText (g, "COLLISIONS", captionFont (11.0f), juce::Colour (0xffc9d1e2),
              R (drawer.getX() + 24.0f, drawer.getY() + 14.0f, 160.0f, 16.0f), juce::Justification::centredLeft, 0.4f);
    auto rows = put (g, deck.rows, drawer.getX() + 24.0f, drawer.getY() + 52.0f);
    for (int i = 0; i < 4; ++i)
    {
        auto y = rows.getY() + 35.0f * (float) i + 8.0f;
        put (g, deck.lamp, rows.getX() + 12.0f, y);
        glowText (g, juce::StringArray { "Kick / Bass", "Vox / Keys", "Gtr L / Gtr R", "Pad / Strings" }[i],
                  trackFont (12.0f), juce::Colour (0xffc9d1e2), R (rows.getX() + 40.0f, y, 200.0f, 19.0f),
                  juce::Justification::centredLeft, 0.0f);
        auto meter = put (g, deck.meter, rows.getX() + 380.0f, y + 3.0f);
        juce::Image fill = deck.meter.createCopy();
        auto area = (R (3.0f, 3.0f, 10.0f + 12.5f * (float) i, 6.0f) * artTier).toNearestInt();
        drawImageTransformed (fill, area, deck.meter, {}, kLight, 0.9f);
        g.drawImage (fill, meter, juce::RectanglePlacement::stretchToFit);
        put (g, deck.apply, rows.getX() + 900.0f, y - 6.0f);
    }
    // The same drawer with its rows out of use.
    auto idle = put (g, deck.drawer, 430.0f, 372.0f);
    glowText (g, "COLLISIONS", captionFont (11.0f), juce::Colour (0xff7f899f),
              R (idle.getX() + 24.0f, idle.getY() + 14.0f, 160.0f, 16.0f), juce::Justification::centredLeft, 0.0f);
    put (g, deck.rowsNotAvailable, idle.getX() + 24.0f, idle.getY() + 52.0f);

    auto chip = put (g, deck.chip, 470.0f, 634.0f);
    put (g, deck.chipLamp, chip.getRight() - 34.0f, chip.getY() + 14.0f);
    glowText (g, "Scene B", nameFont (14.0f), juce::Colour (0xffeef2f8),
              R (chip.getX() + 24.0f, chip.getY() + 14.0f, 150.0f, 20.0f), juce::Justification::centredLeft, 0.3f);
    glowText (g, "7 sources", unitFont (11.0f), juce::Colour (0xff7f899f),
              R (chip.getX() + 24.0f, chip.getY() + 40.0f, 150.0f, 16.0f), juce::Justification::centredLeft, 0.0f);
    put (g, decodeEmbeddedImage (artFileName ("pointer", artTier)), 740.0f, 644.0f);

    // Brand mark large, and the knob strips at several frames.
    drawBrandMark (g, R (830.0f, 634.0f, 300.0f, 95.0f));
    for (int i = 0; i < 7; ++i)
        knob (g, 480.0f + (float) i * 100.0f, 792.0f, i * 10, pixelsPerUnit, true, kLight);

    // Footer bar with its keys, play button and time line, below the rail.
    constexpr float footerY = 852.0f;
    put (g, footer.footer, 20.0f, footerY);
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
    juce::ScopedJuceInitialiser_GUI juce;
    const float pixelsPerUnit = argc > 2 ? juce::jlimit (0.5f, 4.0f, (float) std::atof (argv[2])) : 1.0f;
    juce::Image sheet (juce::Image::RGB, juce::roundToInt (1560.0f * pixelsPerUnit),
                       juce::roundToInt (928.0f * pixelsPerUnit), true, juce::SoftwareImageType());
    {
        juce::Graphics g (sheet);
        g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        paintSheet (g, pixelsPerUnit);
    }
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (sheet, out))
    {
        std::cerr << "sennwick_contactsheet: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
