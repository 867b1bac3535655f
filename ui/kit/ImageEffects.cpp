/*
 * Lights and filters images by working on their bytes directly. The lighting operations clip their
 * rectangle to the image, then change the colour bytes pixel by pixel and cap each at the pixel's
 * alpha, which keeps the data premultiplied. Mask light is added in linear light through the
 * shared tables, while drawn light and path brightening work on the stored sRGB bytes. Paths and
 * transformed lights are first drawn into a temporary software image that serves as a mask or
 * layer. Resizing and blurring are box averages, run along one axis and then the other.
 */
#include "ui/kit/ImageEffects.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/kit/PixelMath.h"

#include <cmath>
#include <limits>

namespace sennwick::ui::art
{
namespace
{
// Byte offsets of a pixel's channels in ARGB and RGB software images (little-endian).
constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

bool editable (const juce::Image& image)
{
    return image.isValid()
        && (image.getFormat() == juce::Image::ARGB || image.getFormat() == juce::Image::RGB);
}

// An RGB pixel takes 3 bytes, so reading offset 3 there would hit the next pixel. With 255
// instead, the cap at alpha becomes the plain byte limit.
int alphaOf (const juce::uint8* pixel, int stride)
{
    return stride >= 4 ? pixel[kAlpha] : 255;
}

// An ARGB image comes back sharing its pixels, not as a copy, so the result is for reading only.
juce::Image asArgb (const juce::Image& image)
{
    return image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat (juce::Image::ARGB);
}
} // namespace

// mask must hold maskWidth x maskHeight floats; only null is checked. It may hang over the image's
// edges, and only the overlap is touched.
void tintLinear (juce::Image& image, juce::Point<int> position, const float* mask, int maskWidth, int maskHeight,
                 juce::Colour colour, float gain)
{
    // The negated comparison refuses a NaN gain too.
    if (! editable (image) || mask == nullptr || ! (gain > 0.0f))
        return;
    // The overlap in image coordinates: a mask 10 wide at position.x = -3 on an image 100 wide
    // gives x0 = 0 and w = 7. Without an overlap, w or h falls below 1.
    const int x0 = juce::jmax (position.x, 0), y0 = juce::jmax (position.y, 0);
    const int w = juce::jmin (image.getWidth(), position.x + maskWidth) - x0;
    const int h = juce::jmin (image.getHeight(), position.y + maskHeight) - y0;
    if (w < 1 || h < 1)
        return;

    const auto& tables = linearLightTables();
    // Blue, green, red, as in memory, so that c indexes both gains and pixel.
    const float gains[3] = { gain * tables.toLinear[colour.getBlue()], gain * tables.toLinear[colour.getGreen()],
                             gain * tables.toLinear[colour.getRed()] };
    juce::Image::BitmapData data (image, x0, y0, w, h, juce::Image::BitmapData::readWrite);
    for (int k = 0; k < h; ++k)
    {
        // Skips the clipped part of the mask: with position.x = -3 each row starts at its fourth
        // float.
        const float* maskRow = mask + (size_t) (y0 + k - position.y) * (size_t) maskWidth + (size_t) (x0 - position.x);
        for (int i = 0; i < w; ++i)
        {
            const float m = maskRow[i];
            if (! (m > 0.00001f))
                continue;
            auto* pixel = data.getPixelPointer (i, k);
            const int alpha = alphaOf (pixel, data.pixelStride);
            for (int c = 0; c < 3; ++c)
            {
                // The linear sum is rounded to a step of the 65536-entry table: 0.5 gives step
                // 32768, which is byte 188. Sums above 1 stop at the last step, so strong light
                // saturates instead of wrapping.
                const int t = truncateClamped ((m * gains[c] + tables.toLinear[pixel[c]]) * 65535.0f + 0.5f, 0, 65535);
                pixel[c] = (juce::uint8) juce::jmin ((int) tables.toSrgb[(size_t) t], alpha);
            }
        }
    }
}

CoverageMask coverageMask (const juce::Image& image)
{
    // The empty mask has no elements, so a caller must not index it by the image's size.
    if (! image.isValid())
        return {};
    const auto argb = asArgb (image);
    const int width = argb.getWidth(), height = argb.getHeight();
    CoverageMask mask ((size_t) width * (size_t) height, 0.0f);
    const auto& tables = linearLightTables();
    const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* pixel = data.getPixelPointer (x, y);
            // The bytes are premultiplied, so half-transparent white (128 in each channel) counts
            // as 128, about 0.216, without its alpha being read.
            const auto brightest = juce::jmax (pixel[kRed], pixel[kGreen], pixel[kBlue]);
            mask[(size_t) y * (size_t) width + (size_t) x] = tables.toLinear[brightest];
        }
    return mask;
}

void brightenArea (juce::Image& image, const juce::Path& path, float amount)
{
    if (! editable (image))
        return;
    if (std::abs (amount - 1.0f) <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (amount), 1.0f))
        return;
    // The extra pixel on each side leaves room for anti-aliased edges.
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (1).getIntersection (
        image.getBounds());
    if (area.isEmpty())
        return;

    juce::Image coverage (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true,
                          juce::SoftwareImageType());
    {
        // The scope ends the Graphics, and with it the drawing, before the mask is read. The path
        // is shifted because the mask's pixel (0, 0) is the area's top-left corner.
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white);
        g.fillPath (path, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }
    const juce::Image::BitmapData maskData (coverage, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const float k = (float) *maskData.getPixelPointer (x, y) / 255.0f;
            if (k <= 0.0f)
                continue;
            // Runs from 1 where the path is absent to amount where it covers fully. With amount
            // 1.5 and a mask byte of 51, k is 0.2 and f is 1.1, so a channel of 100 becomes 110 if
            // alpha allows.
            const float f = (amount - 1.0f) * k + 1.0f;
            auto* pixel = data.getPixelPointer (x, y);
            const int alpha = alphaOf (pixel, data.pixelStride);
            for (int c = 0; c < 3; ++c)
                pixel[c] = (juce::uint8) roundEvenClamped ((float) pixel[c] * f, 0, alpha);
        }
}

void drawImageTransformed (juce::Image& target, juce::Rectangle<int>& area, const juce::Image& light,
                           const juce::AffineTransform& transform, juce::Colour colour, float gain)
{
    // Clipping comes before the other checks, so the caller gets the clipped area back even when
    // nothing is drawn.
    area = area.getIntersection (target.getBounds());
    if (area.isEmpty())
        area = {};
    if (area.getWidth() <= 0 || area.getHeight() <= 0 || ! light.isValid() || ! (gain > 0.0f) || ! editable (target))
        return;

    // Drawing into a clear layer settles resampling and edge coverage before the tint is applied.
    // transform leads to target coordinates, hence the shift by the area's corner.
    juce::Image layer (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (layer);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (light, transform.translated ((float) -area.getX(), (float) -area.getY()));
    }
    const float tint[3] = { colour.getBlue() / 255.0f * gain, colour.getGreen() / 255.0f * gain,
                            colour.getRed() / 255.0f * gain };
    const juce::Image::BitmapData lightData (layer, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData data (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);
    for (int k = 0; k < area.getHeight(); ++k)
        for (int i = 0; i < area.getWidth(); ++i)
        {
            const auto* lit = lightData.getPixelPointer (i, k);
            if (lit[kAlpha] == 0)
                continue;
            auto* pixel = data.getPixelPointer (i, k);
            const int alpha = alphaOf (pixel, data.pixelStride);
            for (int c = 0; c < 3; ++c)
            {
                // lit is premultiplied and already carries the light's opacity, so its alpha is
                // not multiplied in again. In an opaque pixel, 200 plus an added 100 stops at 255.
                const int added = roundEvenClamped (tint[c] * (float) lit[c], 0, 255);
                pixel[c] = (juce::uint8) juce::jmin (pixel[c] + added, alpha);
            }
        }
}

// Each output spans step inputs, and an input's weight is the share of that span it fills. From 3
// to 2, step is 1.5: output 0 takes input 0 at 2/3 and input 1 at 1/3, output 1 takes input 1 at
// 1/3 and input 2 at 2/3. Enlarging by a whole factor gives each output one input of weight 1,
// which repeats pixels.
BoxFilterWeights boxFilterWeights (int inSize, int outSize)
{
    BoxFilterWeights weights ((size_t) juce::jmax (outSize, 0));
    if (inSize <= 0)
        return weights;
    const double step = (double) inSize / (double) outSize;
    for (int o = 0; o < outSize; ++o)
    {
        const double start = o * step, end = (o + 1) * step;
        auto& list = weights[(size_t) o];
        const int last = juce::jmin ((int) std::ceil (end), inSize);
        for (int j = juce::jmax ((int) std::floor (start), 0); j < last; ++j)
        {
            const double overlap = juce::jmin ((double) (j + 1), end) - juce::jmax ((double) j, start);
            // Drops slivers that come only from rounding in start and end.
            if (overlap > 1e-9)
                list.emplace_back (j, (float) (overlap / step));
        }
        // If no overlap passed the threshold, the nearest input below start is used, so an output
        // never sums to nothing.
        if (list.empty())
            list.emplace_back (truncateClamped ((float) start, 0, inSize - 1), 1.0f);
    }
    return weights;
}

juce::Image resampleImage (const juce::Image& image, int width, int height)
{
    const int W = juce::jmax (width, 1), H = juce::jmax (height, 1);
    juce::Image result (juce::Image::ARGB, W, H, true, juce::SoftwareImageType());
    // An invalid source still yields an image of the requested size, fully transparent.
    if (! image.isValid())
        return result;

    const auto source = asArgb (image);
    const int inW = source.getWidth(), inH = source.getHeight();
    const auto wx = boxFilterWeights (inW, W);
    const auto wy = boxFilterWeights (inH, H);

    // Horizontal pass: inH rows x W columns x 4 channels (stored in memory order).
    std::vector<float> rows ((size_t) inH * (size_t) W * 4, 0.0f);
    {
        const juce::Image::BitmapData data (source, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < inH; ++y)
            for (int o = 0; o < W; ++o)
            {
                float* sum = &rows[((size_t) y * (size_t) W + (size_t) o) * 4];
                for (const auto& [j, w] : wx[(size_t) o])
                {
                    const auto* pixel = data.getPixelPointer (j, y);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (float) pixel[c] * w;
                }
            }
    }
    // The vertical pass combines the float rows, and bytes are rounded only here, so the first
    // pass adds no byte rounding.
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int r = 0; r < H; ++r)
        for (int o = 0; o < W; ++o)
        {
            float sum[4] = {};
            for (const auto& [j, w] : wy[(size_t) r])
            {
                const float* row = &rows[((size_t) j * (size_t) W + (size_t) o) * 4];
                for (int c = 0; c < 4; ++c)
                    sum[c] += row[c] * w;
            }
            auto* pixel = out.getPixelPointer (o, r);
            // Alpha is settled first because it limits the colours. Averaging premultiplied values
            // keeps transparent pixels from bleeding colour into their neighbours.
            const int alpha = truncateClamped (sum[kAlpha] + 0.5f, 0, 255);
            pixel[kAlpha] = (juce::uint8) alpha;
            for (int c = 0; c < 3; ++c)
                pixel[c] = (juce::uint8) truncateClamped (sum[c] + 0.5f, 0, alpha);
        }
    return result;
}

// Other juce::Image handles to the same pixels see the change. Alpha is averaged and truncated
// just like the colours, so a colour at or below its alpha stays so.
void boxBlur (juce::Image& image, int radius)
{
    if (radius <= 0 || ! image.isValid())
        return;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int width = image.getWidth(), height = image.getHeight(), channels = data.pixelStride;
    // Any radius from the longest side on gives the same whole-line windows; capping it keeps
    // the window arithmetic below from overflowing.
    radius = juce::jmin (radius, juce::jmax (width, height));
    // A copy of the line is needed because results overwrite pixels that later windows still have
    // to subtract.
    std::vector<int> scratch ((size_t) juce::jmax (width, height) * (size_t) channels);

    // One pass over a line of n pixels; pixelAt (i) gives the line's i-th pixel.
    auto blurLine = [&] (int n, auto pixelAt)
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                scratch[(size_t) (i * channels + c)] = pixelAt (i)[c];
        for (int c = 0; c < channels; ++c)
        {
            int sum = 0;
            for (int i = 0; i <= juce::jmin (radius, n - 1); ++i)
                sum += scratch[(size_t) (i * channels + c)];
            for (int p = 0; p < n; ++p)
            {
                const int lo = juce::jmax (0, p - radius), hi = juce::jmin (n - 1, p + radius);
                pixelAt (p)[c] = (juce::uint8) (sum / (hi - lo + 1));
                if (p + radius + 1 < n)
                    sum += scratch[(size_t) ((p + radius + 1) * channels + c)];
                if (p - radius >= 0)
                    sum -= scratch[(size_t) ((p - radius) * channels + c)];
            }
        }
    };
    // The second round softens the flat box into a gradual fall-off and lets a pixel reach up to 2
    // x radius away on each axis.
    for (int round = 0; round < 2; ++round)
    {
        for (int y = 0; y < height; ++y)
            blurLine (width, [&] (int i) { return data.getPixelPointer (i, y); });
        for (int x = 0; x < width; ++x)
            blurLine (height, [&] (int i) { return data.getPixelPointer (x, i); });
    }
}
} // namespace sennwick::ui::art
