/*
 * Maps an image through an affine transform by working backwards: for each target pixel it finds
 * the source position and blends the four texels around it. The footprint functions bound the
 * target area an image can touch, so a caller knows which rows and columns to ask for. The
 * sampler's constructor inverts the transform once and notes whether it is a plain whole-pixel
 * shift; sampleRow then reads that fixed state and writes only to the caller's buffer. It does not
 * look at the valid flag itself, so isValid is to be asked before the first row.
 */
#include "ui/stage/picture/TransformedSampler.h"

#include <cmath>
#include <cstring>

namespace sennwick::ui
{
namespace
{
// Beyond this a footprint is garbage from a degenerate transform, not a picture position.
constexpr double kCoordinateLimit = 1.0e7;
} // namespace

juce::Rectangle<int> transformedFootprint (int width, int height, const juce::AffineTransform& t)
{
    if (width <= 0 || height <= 0)
        return {};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double corners[4][2] = { { 0, 0 }, { (double) width, 0 }, { 0, (double) height },
                                   { (double) width, (double) height } };
    for (int i = 0; i < 4; ++i)
    {
        const double x = t.mat00 * corners[i][0] + t.mat01 * corners[i][1] + t.mat02;
        const double y = t.mat10 * corners[i][0] + t.mat11 * corners[i][1] + t.mat12;
        // Written as a negated "less than" so that NaN, which fails every comparison, also ends
        // here before the int conversions below.
        if (! (std::abs (x) < kCoordinateLimit && std::abs (y) < kCoordinateLimit))
            return {};
        minX = i == 0 ? x : std::min (minX, x);
        maxX = i == 0 ? x : std::max (maxX, x);
        minY = i == 0 ? y : std::min (minY, y);
        maxY = i == 0 ? y : std::max (maxY, y);
    }
    const int x0 = (int) std::floor (minX), y0 = (int) std::floor (minY);
    const int x1 = (int) std::ceil (maxX), y1 = (int) std::ceil (maxY);
    // The far edge grows by two because the origin has moved back by one: ten pixels shifted by
    // 2.5 span 2.5 to 12.5, which gives x = 1 and width 13.
    return { x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2 };
}

juce::Rectangle<int> clippedFootprint (const juce::Image& image, const juce::AffineTransform& transform,
                                       juce::Rectangle<int> bounds)
{
    if (! image.isValid())
        return {};
    const auto area = transformedFootprint (image.getWidth(), image.getHeight(), transform).getIntersection (bounds);
    // Every empty intersection becomes the same zero rectangle, whatever position it had.
    return area.isEmpty() ? juce::Rectangle<int>() : area;
}

juce::Image argbImage (const juce::Image& image)
{
    return ! image.isValid() || image.getFormat() == juce::Image::ARGB ? image
                                                                      : image.convertedToFormat (juce::Image::ARGB);
}

TransformedSampler::TransformedSampler (const juce::Image::BitmapData& sourceData, const juce::AffineTransform& t)
    : source (sourceData)
{
    const double a = t.mat00, b = t.mat01, c = t.mat02, d = t.mat10, e = t.mat11, f = t.mat12;
    const double det = a * e - b * d;
    if (! std::isfinite (det) || std::abs (det) < 1.0e-12 || source.width <= 0 || source.height <= 0
        || source.pixelFormat != juce::Image::ARGB)
        return;
    i00 = e / det;
    i01 = -b / det;
    i10 = -d / det;
    i11 = a / det;
    // The inverse shift undoes the forward one after scaling: with scale 2 and shift 10, i00 is
    // 0.5 and i02 is -5, so target 10 maps back to 0.
    i02 = -(i00 * c + i01 * f);
    i12 = -(i10 * c + i11 * f);
    valid = std::isfinite (i00) && std::isfinite (i01) && std::isfinite (i02) && std::isfinite (i10)
         && std::isfinite (i11) && std::isfinite (i12);
    // Exact comparisons are intended, since a nearly whole shift still needs blending. The range
    // test keeps the int conversions below defined.
    wholeShift = valid && a == 1.0 && b == 0.0 && d == 0.0 && e == 1.0 && std::abs (c) < 1.0e7 && std::abs (f) < 1.0e7
              && c == std::floor (c) && f == std::floor (f);
    if (wholeShift)
        shiftX = (int) c, shiftY = (int) f;
}

void TransformedSampler::sampleRow (int x, int y, int count, std::uint8_t* out) const noexcept
{
    const int w = source.width, h = source.height;
    if (wholeShift)
    {
        // The same bytes the bilinear path gives at whole-pixel positions, without the arithmetic.
        const int v = y - shiftY;
        for (int i = 0; i < count; ++i, out += 4)
        {
            const int u = x + i - shiftX;
            if (v < 0 || v >= h || u < 0 || u >= w)
                out[0] = out[1] = out[2] = out[3] = 0;
            else
                std::memcpy (out, source.getPixelPointer (u, v), 4);
        }
        return;
    }
    const double py = y + 0.5;
    const auto* pixels = source.data;
    const auto stride = (size_t) source.lineStride;
    const double rowU = i01 * py + i02, rowV = i11 * py + i12;
    for (int i = 0; i < count; ++i, out += 4)
    {
        // Computed from the column itself rather than by adding a step per pixel, so rounding does
        // not depend on where the run started.
        const double px = x + i + 0.5;
        // Source position measured from the first pixel's centre.
        const double u = i00 * px + rowU - 0.5;
        const double v = i10 * px + rowV - 0.5;
        // Positions up to one texel outside still blend with the edge; NaN fails the test and
        // gives a transparent pixel.
        if (! (u > -1.0 && u < (double) w && v > -1.0 && v < (double) h))
        {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
        }
        int cx = (int) u, cy = (int) v; // floor: u and v are above -1 here
        // The cast truncates towards zero, so -0.25 gives 0 and needs this step down to -1.
        cx -= (double) cx > u ? 1 : 0;
        cy -= (double) cy > v ? 1 : 0;
        // Fractions become 256ths, and the four products always add up to 65536, so a flat area
        // keeps its value exactly.
        const std::uint32_t wx = (std::uint32_t) ((u - cx) * 256.0), wy = (std::uint32_t) ((v - cy) * 256.0);
        const std::uint32_t w00 = (256 - wx) * (256 - wy), w01 = wx * (256 - wy), w10 = (256 - wx) * wy, w11 = wx * wy;
        if (cx >= 0 && cy >= 0 && cx + 1 < w && cy + 1 < h)
        {
            const auto* p00 = pixels + (size_t) cy * stride + (size_t) cx * 4;
            const auto* p10 = p00 + stride;
            // Adding 32768 rounds to nearest; even 255 * 65536 + 32768 fits in 32 bits.
            for (int ch = 0; ch < 4; ++ch)
                out[ch] = (std::uint8_t) ((p00[ch] * w00 + p00[ch + 4] * w01 + p10[ch] * w10 + p10[ch + 4] * w11 + 32768u) >> 16);
            continue;
        }
        // At the image's edge the texels beyond it count as transparent.
        const std::uint32_t weights[4] = { w00, w01, w10, w11 };
        const int xs[4] = { cx, cx + 1, cx, cx + 1 }, ys[4] = { cy, cy, cy + 1, cy + 1 };
        std::uint32_t sum[4] = { 0, 0, 0, 0 };
        for (int k = 0; k < 4; ++k)
        {
            // Tested before the address is formed, so no texel outside the image is read. At u =
            // -0.25 the left column drops out and the right one keeps 192/256, turning an alpha of
            // 255 into 191.
            if (weights[k] == 0 || xs[k] < 0 || xs[k] >= w || ys[k] < 0 || ys[k] >= h)
                continue;
            const auto* texel = pixels + (size_t) ys[k] * stride + (size_t) xs[k] * 4;
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += (std::uint32_t) texel[ch] * weights[k];
        }
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = (std::uint8_t) ((sum[ch] + 32768u) >> 16);
    }
}
} // namespace sennwick::ui
