#pragma once
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// The pixel work of the source rail's card: the tint that follows the track's colour, the
// angle table and lit part of a value arc, and the tinted jewel. Message thread.
namespace sennwick::ui::rail
{
inline constexpr juce::uint32 kDefaultTint = 0xffff288c;

/** The rail's tint for a track colour: the default for a transparent, greyish (saturation
    under 0.15) or BGV-coloured track; else the colour's hue, saturation x 2.4 (at most 0.84),
    full brightness. */
juce::Colour tintFor (std::uint32_t trackColour);

/** Outside the ring of an arc image. */
inline constexpr float kOutsideArc = 1.0e9f;

/** M x M angles, row-major, of the pixels of an arc image of art scale artScale: degrees
    clockwise from straight up (-180 .. 180) for a pixel 28 .. 52 design units from the
    centre, kOutsideArc elsewhere. */
std::vector<float> arcAngleTable (int size, float artScale);

/** The arc image lit from -135° up to angleDegrees with a 3° soft edge; pixels outside the
    ring are transparent. Null when the image is not size x size of the table. */
juce::Image litArc (const juce::Image& arc, const std::vector<float>& angles, float angleDegrees);

/** The image as neutral light: each pixel's colour channels all take its brightest one, the
    alpha stays. The rail's light art is drawn in the art's own accent; tinting multiplies
    channel by channel, so it is made neutral first and the tint alone gives the colour. */
juce::Image neutralLight (const juce::Image& image);

/** Lays the jewel image, tinted, over the region of the composite: where the jewel has alpha
    a, each channel w becomes (a k + 1 - a) w + j k for the jewel's channel j and the tint's
    k, so the jewel takes the tint and the card shows through its clear parts. */
void tintJewel (juce::Image& composite, juce::Rectangle<int> region, const juce::Image& jewel, juce::Colour tint);
} // namespace sennwick::ui::rail
