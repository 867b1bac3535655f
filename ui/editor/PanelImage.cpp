/*
 * Fits drawing areas to whole pixels, moves pixels between images and reads a context's display
 * scale.
 */
#include "ui/editor/PanelImage.h"

#include <cstring>

namespace sennwick::ui::panel
{
juce::Rectangle<int> enclosingRegion (juce::Rectangle<float> area, const juce::Image& image)
{
    return area.getSmallestIntegerContainer().getIntersection (image.getBounds());
}

void copyRegion (const juce::Image& from, juce::Image& to, juce::Rectangle<int> region)
{
    // Rows are copied as raw bytes with no conversion, so the formats have to match; otherwise the
    // target is left as it was.
    if (! from.isValid() || ! to.isValid() || from.getFormat() != to.getFormat())
        return;
    region = region.getIntersection (from.getBounds()).getIntersection (to.getBounds());
    if (region.isEmpty())
        return;
    const juce::Image::BitmapData source (from, region.getX(), region.getY(), region.getWidth(), region.getHeight());
    juce::Image::BitmapData target (to, region.getX(), region.getY(), region.getWidth(), region.getHeight(),
                                    juce::Image::BitmapData::writeOnly);
    // Counts only the region's own bytes, as the line stride can also span pixels outside the
    // region.
    const auto rowBytes = (size_t) (region.getWidth() * source.pixelStride);
    for (int y = 0; y < region.getHeight(); ++y)
        std::memcpy (target.getLinePointer (y), source.getLinePointer (y), rowBytes);
}

float displayScaleOf (juce::Graphics& g)
{
    return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}
} // namespace sennwick::ui::panel
