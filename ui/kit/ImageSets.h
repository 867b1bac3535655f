#pragma once

#include "ui/kit/CachedArt.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The panel art, one set per panel and scale tier, decoded once per process and picked by
// the display's scale. Message thread only.
namespace sennwick::ui::art
{
/** The two scale tiers of the panel art, in physical pixels per design unit. */
inline constexpr std::array<float, 2> kArtTiers { 2.0f, 3.6f };

/** The embedded file name of an art name at a tier: "deck" at 3.6 gives "deck@3.6x.png". */
juce::String artFileName (const juce::String& artName, float tier);

/** Each builds one set per tier whose key images decoded, in tier order. */
std::vector<FooterArt> buildFooterArt();
std::vector<DeckArt> buildDeckArt();
std::vector<HeaderArt> buildHeaderArt();
std::vector<KeysArt> buildKeysArt();

/** The set for a display scale; valid until the art cache is deleted at shutdown. */
const FooterArt& footerArt (float scale);
const DeckArt& deckArt (float scale);
const HeaderArt& headerArt (float scale);
const KeysArt& keysArt (float scale);

/** The pick rule: the first set whose scale is at least scale - 0.01, else the last set,
    else the fallback (an empty array). */
template <typename Set>
const Set& pickArtSet (const std::vector<Set>& sets, float scale, const Set& fallback)
{
    for (const auto& set : sets)
        if (scale - 0.01f <= set.scale)
            return set;
    return sets.empty() ? fallback : sets.back();
}
} // namespace sennwick::ui::art
