#pragma once

#include <juce_graphics/juce_graphics.h>

// Shared drawing vocabulary of the generated art: dark smoked glass with a violet cast,
// soft rims, and the editor's lavender light (its accent pair). Every painter works in design units; the caller scales the
// Graphics to the tier's pixels.
namespace sennwick::tools
{
namespace palette
{
inline const juce::Colour glassTop { 0xff201e2f };
inline const juce::Colour glassBottom { 0xff0c0b13 };
inline const juce::Colour keyTop { 0xff2e2b40 };
inline const juce::Colour keyBottom { 0xff181623 };
inline const juce::Colour well { 0xff08070d };
inline const juce::Colour rim { 0x2effffff };
inline const juce::Colour label { 0xffdcd8ea };
inline const juce::Colour labelDim { 0xff8c88a0 };
inline const juce::Colour light { 0xffaba3dd };
inline const juce::Colour lightHigh { 0xffe4e0ff };
} // namespace palette

/** Loads the typeface the art labels are set in (from the committed font files). */
void setLabelTypeface (juce::Typeface::Ptr typeface);

/** Outline of a text line in the label typeface, its baseline centred on (cx, baselineY).
    Safe to call from several threads: glyph outlines are made under a lock. */
juce::Path labelPath (const juce::String& text, float height, float cx, float baselineY, float tracking = 0.08f);

/** Fills a label outline with a faint glow under it. */
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour colour, float glow = 0.35f);

/** A soft blurred copy of a shape in a colour: shadows (offset downwards) and glows. */
void dropShadow (juce::Graphics& g, const juce::Path& shape, float radius, float offsetY, float opacity,
                 juce::Colour colour = juce::Colours::black);

/** A smoked-glass slab: shadow, vertical body gradient, top sheen, rim and edge lines. */
void glassSlab (juce::Graphics& g, juce::Rectangle<float> box, float corner, float depth = 1.0f,
                juce::Colour top = palette::glassTop, juce::Colour bottom = palette::glassBottom);

/** A raised glass key with an unlit-but-glowing light slot along its top. */
void glassKey (juce::Graphics& g, juce::Rectangle<float> box, float corner, bool slot = true);

/** A recessed well (meter troughs, seats, time line). */
void glassWell (juce::Graphics& g, juce::Rectangle<float> box, float corner);

/** A lit lamp: glass dome with a light core and a halo. */
void lamp (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, float intensity = 1.0f);

/** Radial glow: colour at the centre fading to transparent at radius. */
void glow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);
} // namespace sennwick::tools
