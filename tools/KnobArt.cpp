/*
 * Paints single frames of a rotary knob, either the full-colour body or a black-and-white map of
 * the light it gives off. renderKnobFrame turns the frame number into an angle, sets a scale from
 * the 96-unit design box to the requested pixels, and hands over to paintBody or paintLens. Both
 * painters build on the same radii and the same angle helpers, so the light falls exactly on the
 * lens and groove of the body. Nothing is kept between calls: a frame depends on its arguments
 * alone.
 */
#include "tools/KnobArt.h"

#include "tools/ArtStyle.h"

namespace sennwick::tools
{
namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::Path;
using R = juce::Rectangle<float>;
using P = juce::Point<float>;

// Design box of a frame: 96 units, knob centred.
constexpr float kBox = 96.0f, kCx = 48.0f, kCy = 48.0f;
// Nested radii, outermost first. The skirt reaches 36 of the 48 units from centre to edge, which
// leaves 12 for its shadow before the image cuts it off.
constexpr float kSkirt = 36.0f, kCap = 28.0f, kLens = 10.5f;

// Sixty steps share 270 degrees, so a frame turns the knob by 4.5 degrees and frame 30 points
// straight up at 0. Frames outside the range are clamped: 70 gives the angle of 60.
float frameAngle (int frame)
{
    return juce::degreesToRadians (-135.0f + 270.0f * (float) juce::jlimit (0, 60, frame) / 60.0f);
}

// Angle 0 is twelve o'clock and grows clockwise. The cosine is subtracted because y runs
// downwards. addCentredArc measures angles the same way, so both can share a value.
P along (float angle, float radius)
{
    return { kCx + std::sin (angle) * radius, kCy - std::cos (angle) * radius };
}

R circle (float radius)
{
    return R (radius * 2.0f, radius * 2.0f).withCentre ({ kCx, kCy });
}

void paintBody (juce::Graphics& g, float angle)
{
    Path skirt;
    skirt.addEllipse (circle (kSkirt));
    dropShadow (g, skirt, 5.0f, 3.5f, 0.85f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff413d57), kCy - kSkirt, Colour (0xff100f18),
                                                       kCy + kSkirt));
    g.fillPath (skirt);
    // Knurled grip, turning with the knob.
    for (int i = 0; i < 60; ++i)
    {
        // The lines stand 6 degrees apart and alternate light and dark, so the pattern repeats
        // every 12. A frame step of 4.5 degrees therefore shows as movement.
        auto a = angle + juce::MathConstants<float>::twoPi * (float) i / 60.0f;
        g.setColour (i % 2 == 0 ? Colours::white.withAlpha (0.07f) : Colours::black.withAlpha (0.35f));
        g.drawLine ({ along (a, kCap + 3.0f), along (a, kSkirt - 0.6f) }, 0.9f);
    }
    g.setGradientFill (juce::ColourGradient::vertical (Colours::white.withAlpha (0.32f), kCy - kSkirt,
                                                       Colours::white.withAlpha (0.02f), kCy + kSkirt));
    g.drawEllipse (circle (kSkirt - 0.4f), 0.8f);

    // Spun-metal cap: static light from above, faint concentric grain.
    Path cap;
    cap.addEllipse (circle (kCap));
    // The cap's shadow has to follow the grip lines, as it darkens their inner ends.
    dropShadow (g, cap, 2.0f, 1.2f, 0.8f);
    juce::ColourGradient metal (Colour (0xff322f43), kCx, kCy - kCap * 0.6f, Colour (0xff15131e), kCx,
                                kCy + kCap, true);
    g.setGradientFill (metal);
    g.fillPath (cap);
    for (int i = 0; i < 9; ++i)
    {
        g.setColour (Colours::white.withAlpha (i % 2 == 0 ? 0.025f : 0.0f));
        // The radii run from 13.5 to 10.5 + 3 + 8 * 1.6 = 26.3, which keeps the grain between the
        // lens and the cap's edge at 28.
        g.drawEllipse (circle (kLens + 3.0f + (float) i * 1.6f), 0.5f);
    }
    auto sheen = R (kCap * 1.5f, kCap * 0.9f).withCentre ({ kCx, kCy - kCap * 0.52f });
    g.setGradientFill (juce::ColourGradient::vertical (Colours::white.withAlpha (0.13f), sheen.getY(),
                                                       Colours::white.withAlpha (0.0f), sheen.getBottom()));
    g.fillEllipse (sheen);
    g.setGradientFill (juce::ColourGradient::vertical (Colours::white.withAlpha (0.2f), kCy - kCap,
                                                       Colours::black.withAlpha (0.5f), kCy + kCap));
    g.drawEllipse (circle (kCap - 0.3f), 0.7f);

    // Indicator: a groove with a pale inlay.
    Path groove;
    // The indicator spans radii 14.5 to 25.5. paintLens repeats these two end points, so a change
    // here has to be made there too or the light leaves its groove.
    groove.startNewSubPath (along (angle, kLens + 4.0f));
    groove.lineTo (along (angle, kCap - 2.5f));
    Path grooveShape;
    juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (grooveShape, groove);
    g.setColour (Colour (0xff08070c));
    g.fillPath (grooveShape);
    g.setColour (Colour (0xffb4b0c6));
    g.strokePath (groove, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The lens: dark glass set into the cap.
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff000000), kCy - kLens - 1.2f, Colour (0xff3f3c53),
                                                       kCy + kLens + 1.2f));
    // This disc is 1.2 units larger than the glass painted over it, and what stays visible is the
    // bezel.
    g.fillEllipse (circle (kLens + 1.2f));
    juce::ColourGradient glass (Colour (0xff1e1c30), kCx, kCy - kLens * 0.3f, Colour (0xff06060b), kCx,
                                kCy + kLens, true);
    g.setGradientFill (glass);
    g.fillEllipse (circle (kLens));
    Path specular;
    // The highlight uses fixed angles instead of the knob's, since a reflection stays put while
    // the knob turns.
    specular.addCentredArc (kCx, kCy, kLens - 2.0f, kLens - 2.0f, 0.0f, -1.25f, 0.35f, true);
    g.setColour (Colours::white.withAlpha (0.45f));
    g.strokePath (specular, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colours::white.withAlpha (0.6f));
    g.fillEllipse (R (2.2f, 2.2f).withCentre ({ kCx - kLens * 0.42f, kCy - kLens * 0.5f }));
}

// Light maps: white light on black, later tinted by the panels.
void paintLens (juce::Graphics& g, float angle, int frame, bool lit)
{
    g.fillAll (Colours::black);
    // The idle map dims everything by one factor: the core's centre goes from 0.95 to about 0.40.
    const float level = lit ? 1.0f : 0.42f;
    // The lens glows from within, brightest at its heart.
    juce::ColourGradient core (Colours::white.withAlpha (0.95f * level), kCx, kCy, Colours::white.withAlpha (0.0f),
                               kCx + kLens, kCy, true);
    core.addColour (0.55, Colours::white.withAlpha (0.55f * level));
    g.setGradientFill (core);
    g.fillEllipse (circle (kLens));
    Path rim;
    rim.addEllipse (circle (kLens + 0.6f));
    juce::Path rimStroke;
    juce::PathStrokeType (0.9f).createStrokedPath (rimStroke, rim);
    // The rim outline itself is not filled. It only gives the shape for a white halo without
    // vertical offset.
    dropShadow (g, rimStroke, 2.5f, 0.0f, 0.7f * level, Colours::white);

    // The indicator's inlay carries the light outwards.
    Path indicator;
    indicator.startNewSubPath (along (angle, kLens + 4.0f));
    indicator.lineTo (along (angle, kCap - 2.5f));
    Path inlay;
    juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (inlay, indicator);
    dropShadow (g, inlay, 3.0f, 0.0f, 0.9f * level, Colours::white);
    g.setColour (Colours::white.withAlpha (level));
    g.fillPath (inlay);

    // Lit strip only: the value runs round the cap's edge from the start position.
    if (lit && frame > 0)
    {
        Path sweep;
        // A radius of 29.6 puts the band just outside the cap (28) and well inside the skirt (36).
        sweep.addCentredArc (kCx, kCy, kCap + 1.6f, kCap + 1.6f, 0.0f, frameAngle (0), angle, true);
        Path band;
        juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (band, sweep);
        dropShadow (g, band, 2.5f, 0.0f, 0.8f, Colours::white);
        g.setColour (Colours::white.withAlpha (0.85f));
        g.fillPath (band);
    }
}
} // namespace

const char* knobStripName (KnobStrip strip)
{
    switch (strip)
    {
        case KnobStrip::body: return "knob_secondary";
        case KnobStrip::lens: return "knob_secondary_lens";
        case KnobStrip::lensIdle: return "knob_secondary_lensidle";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

juce::Image renderKnobFrame (KnobStrip strip, int frame, int pixels)
{
    const bool body = strip == KnobStrip::body;
    // The light maps fill their whole background with black and need no alpha, while the body must
    // stay transparent around the skirt. The software image type keeps the pixels in ordinary
    // memory on every platform.
    juce::Image image (body ? juce::Image::ARGB : juce::Image::RGB, pixels, pixels, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Must be set before painting, because the painters draw in design units. At 192 pixels the
    // factor is 2.
    g.addTransform (juce::AffineTransform::scale ((float) pixels / kBox));
    const float angle = frameAngle (frame);
    if (body)
        paintBody (g, angle);
    else
        paintLens (g, angle, frame, strip == KnobStrip::lens);
    return image;
}
} // namespace sennwick::tools
