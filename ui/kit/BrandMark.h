#pragma once

#include <juce_graphics/juce_graphics.h>

// The maker's mark and wordmark. Message thread only.
namespace sennwick::ui::art
{
/** Where drawBrandMark puts its two parts for a box: the mark's rectangle and the
    transform from the wordmark's drawing units. The box height stands for 190 units. */
struct BrandMarkLayout
{
    juce::Rectangle<float> mark;
    juce::AffineTransform wordmark;
};

BrandMarkLayout brandMarkLayout (juce::Rectangle<float> box);

/** Draws the mark and wordmark from box's top-left corner, scaled to its height (its width
    plays no part). Leaves g's resampling quality high. */
void drawBrandMark (juce::Graphics& g, juce::Rectangle<float> box);
} // namespace sennwick::ui::art
