/*
 * Draws a transformed image by working backwards from the destination. One function gives the
 * integer rectangle that the transformed picture covers; the sampler inverts the transform once,
 * then maps each destination pixel centre back into the source and blends the four nearest texels.
 * sampleRow does not look at valid, so the set-up must have succeeded before rows are requested.
 */
#include "ui/stage/TransformedSampler.h"

#include <cmath>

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
        // Written as a negated "less than" so that NaN, which fails every comparison, is refused
        // too.
        if (! (std::abs (x) < kCoordinateLimit && std::abs (y) < kCoordinateLimit))
            return {};
        minX = i == 0 ? x : std::min (minX, x);
        maxX = i == 0 ? x : std::max (maxX, x);
        minY = i == 0 ? y : std::min (minY, y);
        maxY = i == 0 ? y : std::max (maxY, y);
    }
    const int x0 = (int) std::floor (minX), y0 = (int) std::floor (minY);
    const int x1 = (int) std::ceil (maxX), y1 = (int) std::ceil (maxY);
    // Rounds outwards and adds one pixel on each side. A 10 by 4 image moved right by 0.5 spans x
    // 0.5 to 10.5, so 0 to 11, giving x = -1 and width 13.
    return { x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2 };
}

TransformedSampler::TransformedSampler (const juce::Image::BitmapData& sourceData, const juce::AffineTransform& t)
    : source (sourceData)
{
    const double a = t.mat00, b = t.mat01, c = t.mat02, d = t.mat10, e = t.mat11, f = t.mat12;
    const double det = a * e - b * d;
    if (! std::isfinite (det) || std::abs (det) < 1.0e-12 || source.width <= 0 || source.height <= 0
        || source.pixelFormat != juce::Image::ARGB)
        return;
    // Inverse of the 2 by 2 part, then of the translation. Scale 2 with offset 10 gives i00 = 0.5
    // and i02 = -5, so destination x 14 maps to source x 2.
    i00 = e / det;
    i01 = -b / det;
    i10 = -d / det;
    i11 = a / det;
    i02 = -(i00 * c + i01 * f);
    i12 = -(i10 * c + i11 * f);
    valid = std::isfinite (i00) && std::isfinite (i01) && std::isfinite (i02) && std::isfinite (i10)
         && std::isfinite (i11) && std::isfinite (i12);
}

void TransformedSampler::sampleRow (int x, int y, int count, std::uint8_t* out) const noexcept
{
    const int w = source.width, h = source.height;
    const double py = y + 0.5;
    for (int i = 0; i < count; ++i, out += 4)
    {
        const double px = x + i + 0.5;
        // Source position measured from the first pixel's centre.
        const double u = i00 * px + i01 * py + i02 - 0.5;
        const double v = i10 * px + i11 * py + i12 - 0.5;
        if (! (u > -1.0 && u < (double) w && v > -1.0 && v < (double) h))
        {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
        }
        const double fu = std::floor (u), fv = std::floor (v);
        const int cx = (int) fu, cy = (int) fv;
        const int wx = (int) ((u - fu) * 256.0), wy = (int) ((v - fv) * 256.0);
        // The weights add up to 65536, so a sum is at most 255 * 65536 and fits 32 bits. With u =
        // 2.25 and v whole, texels 100 and 200 get 49152 and 16384, giving 125.
        const int weights[4] = { (256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy };
        const int xs[4] = { cx, cx + 1, cx, cx + 1 }, ys[4] = { cy, cy, cy + 1, cy + 1 };
        std::uint32_t sum[4] = { 0, 0, 0, 0 };
        for (int k = 0; k < 4; ++k)
        {
            // Texels outside the source count as transparent but keep their weight, which fades
            // the edge: at u = -0.25 the first column contributes 75 percent.
            if (weights[k] == 0 || xs[k] < 0 || xs[k] >= w || ys[k] < 0 || ys[k] >= h)
                continue;
            const auto* texel = source.getPixelPointer (xs[k], ys[k]);
            for (int ch = 0; ch < 4; ++ch)
                sum[ch] += (std::uint32_t) texel[ch] * (std::uint32_t) weights[k];
        }
        for (int ch = 0; ch < 4; ++ch)
            out[ch] = (std::uint8_t) ((sum[ch] + 32768u) >> 16);
    }
}
} // namespace sennwick::ui
