#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// Pixel operations that light the panel art: they work on software images in the ARGB
// format (premultiplied; in memory blue, green, red, alpha). The in-place operations also
// accept opaque RGB images, whose alpha counts as 255. Message thread (paint code, art
// cache); the caller owns the images it passes.
namespace sennwick::ui::art
{
/** A coverage mask: width x height floats, row-major, normally in 0..1. */
using CoverageMask = std::vector<float>;

/** For each output index, the (input index, weight) pairs of a box filter. */
using BoxFilterWeights = std::vector<std::vector<std::pair<int, float>>>;

/** Adds colour x gain x mask to the image in linear light, each channel capped at its
    pixel's alpha. position is where the mask's top-left pixel falls in the image. */
void tintLinear (juce::Image& image, juce::Point<int> position, const float* mask, int maskWidth, int maskHeight,
                 juce::Colour colour, float gain);

/** The linear light of each pixel's brightest colour byte (alpha plays no part). */
CoverageMask coverageMask (const juce::Image& image);

/** Multiplies the colour channels under the (anti-aliased) path by amount, capped at alpha. */
void brightenArea (juce::Image& image, const juce::Path& path, float amount);

/** Adds a light image, drawn through transform and tinted by colour x gain, to the target
    inside area (which is clipped to the target in place). Channels are capped at the target
    pixel's alpha, so a target with transparency stays validly premultiplied. */
void drawImageTransformed (juce::Image& target, juce::Rectangle<int>& area, const juce::Image& light,
                           const juce::AffineTransform& transform, juce::Colour colour, float gain);

/** Box-filter weights from inSize to outSize samples (each output's weights sum to 1). */
BoxFilterWeights boxFilterWeights (int inSize, int outSize);

/** A new width x height (at least 1 x 1) software ARGB image: the box-filtered image. */
juce::Image resampleImage (const juce::Image& image, int width, int height);

/** Two separable box passes per axis of the given radius, in place. */
void boxBlur (juce::Image& image, int radius);
} // namespace sennwick::ui::art
