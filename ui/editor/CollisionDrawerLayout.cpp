/*
 * Places the drawer's parts as multiples of one scale, measured from the edges of its panel, and
 * finds what a point hits by testing those same rectangles. A caller builds the geometry first and
 * passes it to the hit test. Masking bands are turned into a frequency and then a short text here
 * too, and no state is kept between calls.
 */
#include "ui/editor/CollisionDrawerLayout.h"

#include <cmath>

namespace sennwick::ui
{
juce::Rectangle<float> CollisionDrawerGeometry::row (int index) const
{
    // Rows touch without a gap: at scale 1, row 2 starts 50 + 2 * 34 = 118 below the panel's top.
    const float s = scale;
    return { panel.getX() + 20.0f * s, panel.getY() + (50.0f + 34.0f * (float) index) * s,
             panel.getWidth() - 40.0f * s, 34.0f * s };
}

juce::Rectangle<float> CollisionDrawerGeometry::apply (int index) const
{
    const auto r = row (index);
    return { r.getRight() - 76.0f * scale, r.getCentreY() - 12.0f * scale, 76.0f * scale, 24.0f * scale };
}

juce::Rectangle<float> CollisionDrawerGeometry::close() const
{
    return { panel.getRight() - 46.0f * scale, panel.getY() + 13.0f * scale, 26.0f * scale, 26.0f * scale };
}

juce::Rectangle<float> CollisionDrawerGeometry::chipCount() const
{
    return { panel.getX() + 132.0f * scale, panel.getY() + 7.0f * scale, 35.0f * scale, 18.0f * scale };
}

float drawerScale (int parentWidth) noexcept
{
    return parentWidth > 0 ? (float) parentWidth / 1440.0f : 1.0f;
}

CollisionDrawerGeometry drawerGeometry (juce::Rectangle<float> localBounds, float scale) noexcept
{
    const float margin = 24.0f * scale;
    CollisionDrawerGeometry geometry;
    geometry.scale = scale;
    // Bounds smaller than both margins give a panel of size zero, which the half-open test can
    // never hit.
    geometry.panel = { localBounds.getX() + margin, localBounds.getY() + margin,
                       juce::jmax (0.0f, localBounds.getWidth() - 2.0f * margin),
                       juce::jmax (0.0f, localBounds.getHeight() - 2.0f * margin) };
    return geometry;
}

bool containsPoint (juce::Rectangle<float> box, juce::Point<float> point) noexcept
{
    return point.x >= box.getX() && point.x < box.getRight() && point.y >= box.getY() && point.y < box.getBottom();
}

int drawerTargetAt (const CollisionDrawerGeometry& geometry, bool open, const std::vector<bool>& rowHasSuggestion,
                    juce::Point<float> point)
{
    if (! open)
        return containsPoint (geometry.panel, point) ? drawerTarget::chip : drawerTarget::nothing;
    if (containsPoint (geometry.close(), point))
        return drawerTarget::close;
    for (size_t i = 0; i < rowHasSuggestion.size(); ++i)
        if (rowHasSuggestion[i] && containsPoint (geometry.apply ((int) i), point))
            return (int) i;
    return drawerTarget::nothing;
}

double maskingBandFrequency (int band) noexcept
{
    const double lo = 21.4 * std::log10 (1.2185), hi = 21.4 * std::log10 (53.44);
    // The half step picks the middle of the band: band 0 comes out near 63.5 Hz, not at the 50 Hz
    // edge.
    const double erb = lo + ((double) band + 0.5) * (hi - lo) / 40.0;
    return (std::pow (10.0, erb / 21.4) - 1.0) / 0.00437;
}

BandText maskingBandText (int band)
{
    const double f = maskingBandFrequency (band);
    if (f >= 1000.0)
        return { juce::String (f / 1000.0, 1), "kHz" };
    return { juce::String (juce::roundToInt (f)), "Hz" };
}
} // namespace sennwick::ui
