/*
 * Draws the three key images at half opacity, the six knob captions and a small cross through the
 * graphics context it is given, working in design units multiplied by D.
 */
#include "ui/editor/RailFaces.h"

#include "ui/editor/RailKnobs.h"
#include "ui/kit/ArtFonts.h"

namespace sennwick::ui
{
void drawRailFaces (juce::Graphics& g, const art::KeysArt& art, float D)
{
    // Knob and key centres are written in the card's own coordinates; adding card moves them past
    // the 28-unit margin of the component.
    constexpr float card = 28.0f, restingKeyOpacity = 0.5f;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (restingKeyOpacity);
    for (int i = 0; i < 3; ++i)
        if (art.keys[(size_t) i].isValid())
            g.drawImage (art.keys[(size_t) i],
                         juce::Rectangle<float> (54.0f, 42.0f).withCentre ({ 68.0f + 100.0f * (float) i + card, 602.0f }) * D,
                         juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);

    g.setColour (juce::Colour (0xff888a92));
    g.setFont (art::captionFont (7.5f * D).withExtraKerningFactor (0.14f));
    for (int k = 0; k < kNumRailKnobs; ++k)
    {
        // Knob 4 sits in column 1 of the lower row: cx is 68 + 100 + 28 = 196 and cy is 432 + 28 =
        // 460.
        const float cx = 68.0f + 100.0f * (float) (k % 3) + card, cy = (k < 3 ? 246.0f : 432.0f) + card;
        g.drawText (kRailKnobs[(size_t) k].label, juce::Rectangle<float> (cx - 50.0f, cy - 68.0f, 100.0f, 11.0f) * D,
                    juce::Justification::centred, false);
    }

    // This centre already includes the margin, so card is not added.
    const juce::Point<float> centre (330.0f, 65.0f);
    juce::Path cross;
    cross.startNewSubPath ((centre + juce::Point<float> (-4.0f, -4.0f)) * D);
    cross.lineTo ((centre + juce::Point<float> (4.0f, 4.0f)) * D);
    cross.startNewSubPath ((centre + juce::Point<float> (4.0f, -4.0f)) * D);
    cross.lineTo ((centre + juce::Point<float> (-4.0f, 4.0f)) * D);
    g.setColour (juce::Colour (0xff9698a0));
    g.strokePath (cross, juce::PathStrokeType (1.3f * D, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace sennwick::ui
