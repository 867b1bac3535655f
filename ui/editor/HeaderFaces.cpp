/*
 * Paints the resting controls from the zone table, multiplying design units by l. The seat track
 * goes down first, from its own art; one pass over the zones then sends circles and pills to the
 * vector helpers and draws keys from their images. The seat zone matches no branch of that pass,
 * as its track is already there. Images that are not valid are left out.
 */
#include "ui/editor/HeaderFaces.h"

#include "ui/editor/HeaderLayout.h"

namespace sennwick::ui
{
namespace
{
    using namespace header;

    constexpr float restingKeyOpacity = 0.55f;
    constexpr float restingSeatOpacity = 0.8f;
    const juce::Colour glyphColour { 0xffb9b5d0 };

    /** The glyph of a round button in a unit box centred on (0, 0), stroked. */
    juce::Path glyphFor (int z)
    {
        juce::Path p;
        switch (z)
        {
            case zone::previousRoom:
                p.startNewSubPath (1.5f, -4.0f); p.lineTo (-2.5f, 0.0f); p.lineTo (1.5f, 4.0f);
                break;
            case zone::nextRoom:
                p.startNewSubPath (-1.5f, -4.0f); p.lineTo (2.5f, 0.0f); p.lineTo (-1.5f, 4.0f);
                break;
            case zone::undo:
            case zone::redo:
            {
                // A hook turning back over itself, mirrored for redo.
                const float m = z == zone::undo ? 1.0f : -1.0f;
                p.startNewSubPath (-4.0f * m, -1.5f);
                p.lineTo (1.0f * m, -1.5f);
                p.cubicTo (5.5f * m, -1.5f, 5.5f * m, 4.5f, 1.0f * m, 4.5f);
                p.lineTo (-1.5f * m, 4.5f);
                // The arrowhead is a sub-path of its own; its tip lies at x = -4.5 for undo and at
                // 4.5 for redo.
                p.startNewSubPath (-1.5f * m, -4.5f);
                p.lineTo (-4.5f * m, -1.5f);
                p.lineTo (-1.5f * m, 1.5f);
                break;
            }
            default: break;
        }
        return p;
    }

    void drawRoundButton (juce::Graphics& g, int z, float l)
    {
        const auto area = kZones[(size_t) z].area * l;
        const auto body = area.reduced (1.0f * l);
        g.setColour (juce::Colour (0xff07080d).withAlpha (0.85f));
        g.fillEllipse (body);
        juce::ColourGradient rim (juce::Colours::white.withAlpha (0.22f), body.getCentreX(), body.getY(),
                                  juce::Colours::white.withAlpha (0.04f), body.getCentreX(), body.getBottom(), false);
        g.setGradientFill (rim);
        // A stroke straddles its path, so insetting by half the 0.8 width keeps the rim's outer
        // edge on the body's edge.
        g.drawEllipse (body.reduced (0.4f * l), 0.8f * l);

        const auto centre = area.getCentre();
        g.setColour (glyphColour);
        if (z == zone::more)
        {
            // The dots sit 4.5 units apart: around the zone's centre at x = 1316 they fall at
            // 1311.5, 1316 and 1320.5.
            for (int i = -1; i <= 1; ++i)
                g.fillEllipse (juce::Rectangle<float> (2.2f * l, 2.2f * l).withCentre (centre.translated ((float) i * 4.5f * l, 0.0f)));
            return;
        }
        auto glyph = glyphFor (z);
        // Scaling comes first, while the glyph is still centred on the origin; the centre is
        // already in pixels and must not be scaled again.
        glyph.applyTransform (juce::AffineTransform::scale (l).translated (centre));
        g.strokePath (glyph, juce::PathStrokeType (1.3f * l, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawPillWell (juce::Graphics& g, int z, float l)
    {
        const auto body = (kZones[(size_t) z].area * l).reduced (1.0f * l);
        g.setColour (juce::Colour (0xff05060a).withAlpha (0.7f));
        g.fillRoundedRectangle (body, 6.0f * l);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.drawRoundedRectangle (body.reduced (0.4f * l), 6.0f * l, 0.8f * l);
    }
} // namespace

void drawHeaderFaces (juce::Graphics& g, const art::HeaderArt& art, float l)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The seat's track at rest; the lit fill is added over it up to the knob.
    if (art.seat.isValid())
    {
        g.setOpacity (restingSeatOpacity);
        // Dividing by the art's own scale turns its pixels into design units: 240 pixels at scale
        // 2 span 120 units, which is 180 image pixels when l is 1.5.
        g.drawImage (art.seat, juce::Rectangle<float> (670.0f, 22.0f, (float) art.seat.getWidth() / art.scale,
                                                       (float) art.seat.getHeight() / art.scale) * l,
                     juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }
    for (int z = 0; z < kNumZones; ++z)
    {
        const auto& spec = kZones[(size_t) z];
        if (spec.shape == ZoneShape::circle)
            drawRoundButton (g, z, l);
        else if (spec.shape == ZoneShape::pill)
            drawPillWell (g, z, l);
        else if (spec.shape == ZoneShape::key && art.keys[(size_t) spec.keyArt].isValid())
        {
            g.setOpacity (restingKeyOpacity);
            // The art reaches 3 units past the zone on each side: the key at x = 935, 22 wide, is
            // drawn from 932 to 960 and overlaps the next key's art, which starts at 958.
            g.drawImage (art.keys[(size_t) spec.keyArt], spec.area.expanded (3.0f) * l, juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
    }
}
} // namespace sennwick::ui
