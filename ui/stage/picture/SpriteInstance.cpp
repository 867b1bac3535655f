/*
 * Turns a transformed sprite into coverage and premultiplied linear colour for each pixel of a
 * rectangle the caller has set, and answers coverage lookups in it. The rasteriser resets both
 * buffers and the solid bounds before anything can fail, so an early return leaves an instance
 * that reads as fully transparent. Samples come a row at a time as premultiplied bytes, blue
 * first, and are stored red first.
 */
#include "ui/stage/picture/SpriteInstance.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/SpriteRasterisers.h"
#include "ui/stage/picture/TransformedSampler.h"

namespace sennwick::ui
{
int SpriteInstance::alphaAt (int x, int y) const noexcept
{
    // rect is set before the buffers are filled, so a point inside it may still have no coverage
    // stored.
    if (! rect.contains (x, y) || alpha.empty())
        return 0;
    return alpha[(size_t) (y - rect.getY()) * (size_t) rect.getWidth() + (size_t) (x - rect.getX())];
}

void rasteriseSprite (const juce::Image& sprite, const juce::AffineTransform& transform, SpriteInstance& instance)
{
    const auto& rect = instance.rect;
    const size_t count = (size_t) std::max (0, rect.getWidth()) * (size_t) std::max (0, rect.getHeight());
    instance.alpha.assign (count, 0);
    instance.colour.assign (count * 3, 0);
    instance.solidBounds = {};
    if (count == 0 || ! sprite.isValid())
        return;
    const auto area = clippedFootprint (sprite, transform, rect);
    if (area.isEmpty())
        return;

    const auto argb = argbImage (sprite);
    const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);
    const TransformedSampler sampler (data, transform);
    if (! sampler.isValid())
        return;

    const auto& toLinear = art::linearLightTables().toLinear;
    std::vector<std::uint8_t> row ((size_t) area.getWidth() * 4);
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        sampler.sampleRow (area.getX(), y, area.getWidth(), row.data());
        for (int i = 0; i < area.getWidth(); ++i)
        {
            const auto* p = row.data() + (size_t) i * 4;
            const int a = p[3];
            if (a == 0)
                continue;
            const int x = area.getX() + i;
            const size_t at = (size_t) (y - rect.getY()) * (size_t) rect.getWidth() + (size_t) (x - rect.getX());
            instance.alpha[at] = (std::uint8_t) a;
            const int bytes[3] = { p[2], p[1], p[0] };
            for (int k = 0; k < 3; ++k)
            {
                // The transfer curve is not linear, so the premultiplied byte is made straight
                // before the lookup and coverage is multiplied back in afterwards: byte 64 at
                // alpha 128 looks up entry 128. Adding 0.5 makes the cast round.
                const double value = (a / 255.0) * toLinear[(size_t) straightByte (bytes[k], a)] * 65535.0 + 0.5;
                instance.colour[at * 3 + (size_t) k] = (std::uint16_t) std::clamp ((int) value, 0, 65535);
            }
            if (a >= 16)
            {
                // maxX below minX means no solid pixel has been met yet; the first one sets all
                // four edges.
                if (maxX < minX)
                    minX = maxX = x, minY = maxY = y;
                minX = std::min (minX, x), maxX = std::max (maxX, x);
                minY = std::min (minY, y), maxY = std::max (maxY, y);
            }
        }
    }
    if (maxX >= minX)
        instance.solidBounds = { minX, minY, maxX - minX + 1, maxY - minY + 1 };
}
} // namespace sennwick::ui
