/*
 * Loads a room sprite and prepares it for drawing: pick a file, decode it, remove the shadow veil,
 * read the metadata, crop. The order matters, because a leftover veil would make empty areas count
 * as visible, and the crop moves the pixel positions that the metadata supplies. Contact
 * measurement works on the finished sprite, using its image and its shifted points together.
 * Failures are soft: a missing or undecodable image still yields a sprite object, and the pixel
 * steps skip an invalid image.
 */
#include "ui/stage/art/SpritePreparation.h"

#include "ui/stage/art/StageAssetFiles.h"
#include "ui/stage/art/StageImageCodecs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace sennwick::ui
{
namespace
{
    // Leaves out untouched when the entry holds no valid pair, so the sprite's default survives.
    // isPair tells a value that was read from such a default.
    void readPair (const juce::var& entry, const char* key, std::array<float, 2>& out)
    {
        if (const auto pair = stagePair (entry[key]))
            out = *pair;
    }

    bool isPair (const juce::var& entry, const char* key)
    {
        return stagePair (entry[key]).has_value();
    }

    void shift (std::array<float, 2>& point, int dx, int dy)
    {
        point[0] -= (float) dx;
        point[1] -= (float) dy;
    }
} // namespace

StageSprite loadStageSprite (const juce::File& roomFolder, const SpriteIndex& index, const juce::String& name,
                             bool emissive, juce::StringArray* notes, std::int64_t* bytesLeft)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    StageSprite sprite;

    auto file = roomFolder.getChildFile (name + "_512.png");
    // The smaller file is tried only when the larger one is absent; a 512 file that is present but
    // fails to decode does not fall back to it.
    if (! isPresentFile (file))
        file = roomFolder.getChildFile (name + "_256.png");
    if (! isPresentFile (file))
        return sprite;

    juce::String failure;
    sprite.image = decodeStageImage (file, stageSpriteLimits, bytesLeft, &failure);
    sprite.emissive = emissive;
    if (! sprite.image.isValid())
        addStageNote (notes, file.getFileName() + ": " + failure + "; the sprite has no image");

    if (! emissive && sprite.image.isValid())
        removeShadowVeil (sprite.image);

    // Looked up by the full file name, so the 512 and 256 versions have separate entries, each
    // with positions in its own pixels.
    if (const auto found = index.find (file.getFileName()); found != index.end())
    {
        const auto& entry = found->second;
        readPair (entry, "anchor", sprite.anchor);
        sprite.pixelsPerMetre = (float) stageNumber (entry, "pixelsPerMetre");
        sprite.objectHeightM = (float) stageNumber (entry, "objectHeightM");
        readPair (entry, "anchorTop", sprite.anchorTop);
        // Needs both the pixel position and the world height, since measureContact derives its
        // scale from the two together.
        sprite.hasTop = isPair (entry, "anchorTop") && entry.hasProperty ("topWorldZ");
        sprite.topWorldZ = (float) stageNumber (entry, "topWorldZ");
        if (isPair (entry, "beamBasePx"))
        {
            readPair (entry, "beamBasePx", sprite.beamBase);
            readPair (entry, "beamTopPx", sprite.beamTop);
            sprite.hasBeam = isPair (entry, "beamTopPx");
        }
        // With both keys present, poolGuideRadiusM is read last and decides the radius.
        for (const auto* key : { "poolRadiusM", "poolGuideRadiusM" })
            if (entry.hasProperty (key))
                sprite.poolRadius = (float) stageNumber (entry, key, sprite.poolRadius);

        // A float overflow (a huge double in the file) is as good as absent.
        for (auto* value : { &sprite.pixelsPerMetre, &sprite.objectHeightM, &sprite.topWorldZ })
            if (! std::isfinite (*value))
                *value = 0.0f;
        if (! std::isfinite (sprite.poolRadius))
            sprite.poolRadius = 0.5f;
    }

    if (sprite.image.isValid())
        cropToVisible (sprite);
    return sprite;
}

float removeShadowVeil (juce::Image& image)
{
    if (! image.isValid())
        return 0.0f;

    const int W = image.getWidth(), H = image.getHeight();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    // The ring's alpha bytes as a histogram: its median is then a walk over 256 counts.
    std::array<int, 256> counts {};
    int n = 0;
    for (int y = 0; y < H; ++y)
    {
        const bool wholeRow = y < 3 || y >= H - 3;
        const auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < W; ++x)
        {
            // Jumps from the left border to the right one: at width 10 the columns visited are 0,
            // 1, 2, 7, 8, 9. Up to width 6 the borders meet and every column counts once.
            if (! wholeRow && x == 3 && W - 3 > 3)
                x = W - 3; // skip the inside of the row
            ++counts[line[x * pixels.pixelStride + 3]];
            ++n;
        }
    }

    float m = 0.0f;
    if (n > 0)
    {
        // The element at index n / 2 in ascending order (the upper median for even n).
        int seen = 0, byte = 0;
        // Ends within the table because the counts add up to n, which exceeds n / 2. For alphas 0,
        // 0, 10, 10 the index is 2, so the walk passes byte 0 and stops at 10.
        while (seen + counts[(size_t) byte] <= n / 2)
            seen += counts[(size_t) byte++];
        m = byte / 255.0f;
    }

    // Below 0.02 there is no veil; at 1 the whole ring is opaque and there is nothing to stretch
    // (the stretch would divide by 1 - m).
    if (m < 0.02f || m >= 1.0f)
        return m;

    // The new alpha depends only on the old one: one table for the whole image.
    std::array<int, 256> newAlpha {};
    for (int a = 0; a < 256; ++a)
    {
        // Maps the range from m to 1 onto 0 to 1. With m = 0.2 (byte 51), alpha 102 becomes 0.25,
        // stored as 64; alphas at or below 51 get -1, which clears the pixel.
        const float o = std::clamp ((a / 255.0f - m) / (1.0f - m), 0.0f, 1.0f);
        newAlpha[(size_t) a] = o <= 0.0f ? -1 : o >= 1.0f ? 255 : (int) std::nearbyint (o * 255.0f);
    }

    for (int y = 0; y < H; ++y)
    {
        auto* p = pixels.getLinePointer (y);
        for (int x = 0; x < W; ++x, p += pixels.pixelStride)
        {
            const int a = p[3];
            const int t = newAlpha[(size_t) a];
            if (t < 0)
            {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }

            for (int c = 0; c < 3; ++c)
            {
                // Colour is premultiplied by the old alpha, so it is divided out before the new
                // one is applied. For a = 102 and t = 64, a channel of 40 becomes 100 straight,
                // then 25. The min keeps a channel larger than its alpha within a byte.
                const int straight = a == 255 ? p[c] : a == 0 ? 0 : std::min (p[c] * 255 / a, 255);
                p[c] = (juce::uint8) (t < 255 ? (t == 0 ? 0 : (straight * t + 127) >> 8) : straight);
            }
            p[3] = (juce::uint8) t;
        }
    }
    return m;
}

void cropToVisible (StageSprite& sprite)
{
    if (! sprite.image.isValid())
        return;

    const int W = sprite.image.getWidth(), H = sprite.image.getHeight();
    // Starts as an inverted box, so the first visible pixel sets all four sides; maxX still at -1
    // afterwards means nothing was visible, and the sprite stays as it is.
    int minX = W, minY = H, maxX = -1, maxY = -1;
    {
        const juce::Image::BitmapData pixels (sprite.image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < H; ++y)
        {
            const auto* p = pixels.getLinePointer (y);
            for (int x = 0; x < W; ++x, p += pixels.pixelStride)
            {
                const bool visible = p[3] != 0 && ! (sprite.emissive && p[0] == 0 && p[1] == 0 && p[2] == 0);
                if (visible)
                {
                    minX = std::min (minX, x);
                    maxX = std::max (maxX, x);
                    minY = std::min (minY, y);
                    maxY = std::max (maxY, y);
                }
            }
        }
    }
    if (maxX < 0)
        return;

    // Clamped to the image. Visible columns 10 to 20 of 64 give x0 = 9 and x1 = 21, a crop 13
    // pixels wide.
    const int x0 = std::max (minX - 1, 0), y0 = std::max (minY - 1, 0);
    const int x1 = std::min (maxX + 1, W - 1), y1 = std::min (maxY + 1, H - 1);
    if (x0 == 0 && y0 == 0 && x1 == W - 1 && y1 == H - 1)
        return;

    // An independent copy, made with a checked allocation; without the memory for it the
    // sprite keeps its whole image, which draws the same.
    auto cropped = newStageImage (x1 - x0 + 1, y1 - y0 + 1);
    if (! cropped.isValid())
        return;
    {
        const juce::Image::BitmapData from (sprite.image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (cropped, juce::Image::BitmapData::writeOnly);
        // Copies raw rows at four bytes per pixel, so both images must share that layout.
        for (int y = 0; y < cropped.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getPixelPointer (x0, y0 + y), (size_t) cropped.getWidth() * 4);
    }
    sprite.image = cropped;
    // Only done once the image has been replaced, so points and pixels stay in step: with x0 = 9,
    // an anchor at x 15 moves to 6. Points absent from the index shift as well, so hasTop and
    // hasBeam must be checked before using them.
    for (auto* point : { &sprite.anchor, &sprite.anchorTop, &sprite.beamBase, &sprite.beamTop })
        shift (*point, x0, y0);
}

// Scans upwards from the bottom for the first row with a pixel of alpha 128 or more, ignoring soft
// edges and faint shadow. offset is cleared first, so every return of 0 leaves (0, 0).
float measureContact (const StageSprite& sprite, float offset[2])
{
    offset[0] = offset[1] = 0.0f;
    if (! sprite.image.isValid() || ! (sprite.pixelsPerMetre > 0.0f) || ! sprite.hasTop || ! (sprite.topWorldZ > 0.0f)
        || ! (sprite.anchorTop[1] < sprite.anchor[1]))
        return 0.0f;

    const int W = sprite.image.getWidth(), H = sprite.image.getHeight();
    const juce::Image::BitmapData pixels (sprite.image, juce::Image::BitmapData::readOnly);
    for (int y = H - 1; y >= 0; --y)
    {
        int count = 0;
        double sum = 0.0;
        const auto* p = pixels.getLinePointer (y);
        for (int x = 0; x < W; ++x, p += pixels.pixelStride)
            if (p[3] >= 128)
            {
                ++count;
                sum += x + 0.5;
            }

        if (count > 0)
        {
            offset[0] = (float) (sum / count - sprite.anchorTop[0]);
            offset[1] = (float) (y + 1) - sprite.anchorTop[1];
            // Scales pixels below the top point by world height per pixel between top and anchor.
            // With the top at y 20, the anchor at 120, topWorldZ 2 and the lowest row 109, it is
            // 90 * 2 / 100 + 0.02 = 1.82. y + 1 is that row's bottom edge.
            return (float) ((y + 1 - sprite.anchorTop[1]) * sprite.topWorldZ / (sprite.anchor[1] - sprite.anchorTop[1]) + 0.02);
        }
    }
    return 0.0f;
}
} // namespace sennwick::ui
