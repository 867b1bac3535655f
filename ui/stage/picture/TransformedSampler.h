#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace sennwick::ui
{
/** The smallest whole-pixel rectangle that holds a width x height image under transform,
    grown by one pixel on every side; empty when the transform is not finite or throws the
    image out of any sane range (no float reaches an int conversion unchecked). */
juce::Rectangle<int> transformedFootprint (int width, int height, const juce::AffineTransform& transform);

/** The footprint of image under transform, inside bounds; empty for a null image and when
    nothing of it falls inside. */
juce::Rectangle<int> clippedFootprint (const juce::Image& image, const juce::AffineTransform& transform,
                                       juce::Rectangle<int> bounds);

/** The image itself when it is ARGB, else an ARGB copy (the sampler reads four bytes a pixel). */
juce::Image argbImage (const juce::Image& image);

/** Bilinear resampling of a premultiplied ARGB image through an affine transform. Each output
    pixel is worked out from its own position in the target, so a pixel's value does not
    depend on which band, clip or temporary image asked for it: incremental redraws and any
    number of band workers give the same bytes. Read-only after construction; any thread. */
class TransformedSampler
{
public:
    /** source (an ARGB image) must outlive the sampler; transform maps its pixels to target pixels. */
    TransformedSampler (const juce::Image::BitmapData& source, const juce::AffineTransform& transform);

    /** False when the transform cannot be inverted (nothing is then drawn). */
    bool isValid() const noexcept { return valid; }

    /** Writes count pixels of target row y from column x as premultiplied bytes in the image
        layout (blue, green, red, alpha); pixels that fall outside the source are 0. */
    void sampleRow (int x, int y, int count, std::uint8_t* out) const noexcept;

private:
    const juce::Image::BitmapData& source;
    double i00 = 0, i01 = 0, i02 = 0, i10 = 0, i11 = 0, i12 = 0;
    bool valid = false;
    bool wholeShift = false; // a translation by whole pixels: samples are plain copies
    int shiftX = 0, shiftY = 0;
};
} // namespace sennwick::ui
