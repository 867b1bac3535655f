/*
 * Prepares colours and images pixel by pixel: a tint from a track colour, an arc lit up to an
 * angle, a hueless copy of a light, and a tinted jewel laid over a composite. arcAngleTable does
 * the trigonometry once per size and scale, so litArc can reuse its table for each new angle; the
 * table must be built for the arc image's pixel width.
 */
#include "ui/editor/RailArt.h"

#include "core/stage/TrackRoles.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui::rail
{
juce::Colour tintFor (std::uint32_t trackColour)
{
    static const float bgvHue = juce::Colour (stage::kRolePalette[(size_t) stage::roleIndex ("bgv")]).getHue();
    const juce::Colour colour (trackColour);
    float h = 0.0f, sat = 0.0f, bri = 0.0f;
    colour.getHSB (h, sat, bri);
    // Colours that are fully transparent, close to grey or within 0.006 of the bgv hue (about 2
    // degrees) get the default tint.
    if (colour.getAlpha() == 0 || sat < 0.15f || std::abs (h - bgvHue) < 0.006f)
        return juce::Colour (kDefaultTint);
    // Weak colours are strengthened: a saturation of 0.2 becomes 0.48, and from 0.35 up the result
    // stays at 0.84.
    return juce::Colour::fromHSV (h, juce::jmin (2.4f * sat, 0.84f), 1.0f, 1.0f);
}

std::vector<float> arcAngleTable (int size, float artScale)
{
    std::vector<float> angles ((size_t) juce::jmax (0, size) * (size_t) juce::jmax (0, size), kOutsideArc);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
        {
            const float dx = (float) j + 0.5f - (float) size * 0.5f;
            const float dy = (float) i + 0.5f - (float) size * 0.5f;
            const float r = std::hypot (dx, dy) / artScale;
            // Only the ring from 28 to 52 units gets an angle, in degrees clockwise from the top:
            // 90 at the right, -90 at the left.
            if (r >= 28.0f && r <= 52.0f)
                angles[(size_t) (i * size + j)] = std::atan2 (dx, -dy) * 57.295776f;
        }
    return angles;
}

juce::Image litArc (const juce::Image& arc, const std::vector<float>& angles, float angle)
{
    const int m = arc.getWidth();
    if (! arc.isValid() || arc.getHeight() != m || angles.size() != (size_t) m * (size_t) m)
        return {};
    juce::Image lit (juce::Image::ARGB, m, m, true, juce::SoftwareImageType());
    const juce::Image::BitmapData from (arc, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (lit, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x)
        {
            const float e = angles[(size_t) (y * m + x)];
            if (e > 1.0e8f)
                continue;
            // The lit end is a soft edge 3 degrees wide: for angle 90 a pixel at 88.5 is fully
            // lit, one at 90 half lit and one at 91.5 dark.
            const float g = juce::jlimit (0.0f, 1.0f, (angle - e) / 3.0f + 0.5f);
            if (g <= 0.0f)
                continue;
            to.setPixelColour (x, y, from.getPixelColour (x, y).withMultipliedAlpha (g));
        }
    return lit;
}

juce::Image neutralLight (const juce::Image& image)
{
    if (! image.isValid())
        return {};
    // The conversion can return the same shared pixels when the image is already ARGB, so the copy
    // keeps the caller's image unchanged.
    auto neutral = image.convertedToFormat (juce::Image::ARGB).createCopy();
    juce::Image::BitmapData pixels (neutral, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < neutral.getHeight(); ++y)
        for (int x = 0; x < neutral.getWidth(); ++x)
        {
            auto* p = pixels.getPixelPointer (x, y);
            // Channels are premultiplied, so none exceeds alpha and neither does their maximum;
            // alpha itself can stay as it is.
            const auto brightest = std::max ({ p[0], p[1], p[2] });
            p[0] = p[1] = p[2] = brightest;
        }
    return neutral;
}

void tintJewel (juce::Image& composite, juce::Rectangle<int> region, const juce::Image& jewel, juce::Colour tint)
{
    region = region.getIntersection (composite.getBounds());
    if (! jewel.isValid() || region.isEmpty())
        return;
    juce::Image scaled (juce::Image::ARGB, region.getWidth(), region.getHeight(), true, juce::SoftwareImageType());
    {
        // The context is closed at the end of this block, before the scaled pixels are read.
        juce::Graphics g (scaled);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (jewel, scaled.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    const float k[3] { tint.getFloatBlue(), tint.getFloatGreen(), tint.getFloatRed() };
    const juce::Image::BitmapData from (scaled, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (composite, region.getX(), region.getY(), region.getWidth(), region.getHeight(),
                                juce::Image::BitmapData::readWrite);
    for (int y = 0; y < region.getHeight(); ++y)
        for (int x = 0; x < region.getWidth(); ++x)
        {
            const auto* j = from.getPixelPointer (x, y);
            const float a = (float) j[3] / 255.0f;
            if (j[3] == 0)
                continue;
            auto* w = to.getPixelPointer (x, y);
            // Premultiplied ARGB in memory as blue, green, red, alpha; the alpha stays.
            for (int c = 0; c < 3; ++c)
            {
                // The backdrop is filtered towards the tint by the jewel's alpha, then the jewel's
                // tinted light is added: with a = 1, k = 0.5, w = 100 and j = 60 this is 50 + 30 =
                // 80. The sum can pass 255, hence the clamp.
                const int v = (int) ((a * k[c] + 1.0f - a) * (float) w[c]) + (int) std::lround ((float) j[c] * k[c]);
                w[c] = (juce::uint8) juce::jlimit (0, 255, v);
            }
        }
}
} // namespace sennwick::ui::rail
