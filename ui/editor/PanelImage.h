#pragma once
#include <juce_graphics/juce_graphics.h>

// Small pixel helpers the panels share for their composite images. Message thread.
namespace sennwick::ui::panel
{
/** The smallest whole-pixel rectangle that holds the area, clipped to the image. */
juce::Rectangle<int> enclosingRegion (juce::Rectangle<float> area, const juce::Image& image);

/** Copies the pixels of a region from one image to another of the same size and format,
    replacing what was there (no blending). Regions outside either image are clipped. */
void copyRegion (const juce::Image& from, juce::Image& to, juce::Rectangle<int> region);

/** The physical pixels per component pixel of a graphics context, at least 1. */
float displayScaleOf (juce::Graphics& g);
} // namespace sennwick::ui::panel
