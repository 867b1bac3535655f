/*
 * Finds the embedded knob frames for a display scale and serves them resized. knobTier picks a
 * tier from a list built once, and knobFrame turns that tier into a file name, then looks in the
 * cache before decoding. Both keep their state in the shared art cache.
 */
#include "ui/kit/KnobFrames.h"

#include "ui/kit/Cache.h"
#include "ui/kit/EmbeddedResources.h"
#include "ui/kit/ImageEffects.h"
#include "ui/kit/ImageSets.h"

#include <algorithm>

namespace sennwick::ui::art
{
juce::String knobSuffix (float tier)
{
    return tier > 2.5f ? "_x36.png" : "_x2.png";
}

std::vector<KnobTier> buildKnobTiers()
{
    std::vector<KnobTier> tiers;
    for (auto tier : kArtTiers)
    {
        int size = 0;
        auto name = juce::String (kKnobBodyStrip) + "_000" + knobSuffix (tier);
        // Only the presence of frame 0 is checked, without decoding, so a later frame can still
        // fail.
        if (findEmbeddedResource (name.toRawUTF8(), size) != nullptr)
            tiers.push_back ({ tier, true });
    }
    return tiers;
}

const KnobTier& knobTier (float scale)
{
    auto* cache = Cache::getInstance();
    if (! cache->knobTiersBuilt)
    {
        cache->knobTiers = buildKnobTiers();
        cache->knobTiersBuilt = true;
    }
    static const KnobTier none { 1.0f, false };
    for (const auto& tier : cache->knobTiers)
        if (scale - 0.01f <= tier.tier)
            return tier;
    return cache->knobTiers.empty() ? none : cache->knobTiers.back();
}

juce::Image knobFrame (const KnobTier& tier, const juce::String& strip, int frame, int size)
{
    if (! tier.available || size <= 0)
        return {};
    const auto file = strip + "_" + juce::String (juce::jlimit (0, 60, frame)).paddedLeft ('0', 3)
                    + knobSuffix (tier.tier);
    // Frame 7 at size 48 and tier 2 gives a key ending in "_007_x2.png|48"; each size is its own
    // entry.
    const auto key = file + "|" + juce::String (size);

    auto& frames = Cache::getInstance()->knobFrames;
    auto found = std::find_if (frames.begin(), frames.end(), [&] (const KnobFrameEntry& e) { return e.key == key; });
    if (found != frames.end())
    {
        // Moves the hit to the back, the most recent end, so the front is the entry to evict.
        std::rotate (found, found + 1, frames.end());
        return frames.back().image;
    }

    auto decoded = decodeEmbeddedImage (file);
    // Failures are not cached, so a missing frame is looked up again on each call.
    if (! decoded.isValid())
        return {};
    auto resized = resampleImage (decoded, size, size);
    if ((int) frames.size() >= kKnobFrameCacheSize)
        frames.erase (frames.begin());
    frames.push_back ({ key, resized });
    return resized;
}
} // namespace sennwick::ui::art
