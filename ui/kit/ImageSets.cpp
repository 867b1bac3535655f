/*
 * Decodes the embedded panel pictures and hands out the set that suits a display scale. An
 * accessor passes its panel's slot in the art cache and its builder to pick, which runs the
 * builder on the first request and then only selects. The builders share one loop over the scale
 * tiers and differ in the names they load and the images they insist on. The built sets and their
 * flags live in the cache, so references stay good only as long as it does.
 */
#include "ui/kit/ImageSets.h"

#include "ui/kit/Cache.h"
#include "ui/kit/EmbeddedResources.h"

namespace sennwick::ui::art
{
namespace
{
juce::Image load (const char* artName, float tier)
{
    return decodeEmbeddedImage (artFileName (artName, tier));
}

// Builds one set per tier with fill (set, tier), keeping those whose key images decoded.
template <typename Set, typename Fill, typename Complete>
std::vector<Set> buildSets (Fill fill, Complete complete)
{
    std::vector<Set> sets;
    for (auto tier : kArtTiers)
    {
        Set set;
        set.scale = tier;
        fill (set, tier);
        // Only the key images decide. Others in a kept set may be invalid, and a tier that fails
        // is left out, so sets can hold fewer entries than there are tiers.
        if (complete (set))
            sets.push_back (std::move (set));
    }
    return sets;
}

template <typename Set, typename Build>
const Set& pick (std::vector<Set>& sets, bool& built, float scale, Build build)
{
    // The flag is separate from the vector because a build may yield no sets; testing for
    // emptiness would then decode again on each call. Once built, the vector is not changed here,
    // which keeps returned references valid.
    if (! built)
    {
        sets = build();
        built = true;
    }
    // One empty set per Set type; being static, it can be returned by reference.
    static const Set fallback;
    return pickArtSet (sets, scale, fallback);
}
} // namespace

juce::String artFileName (const juce::String& artName, float tier)
{
    // One decimal is printed, then trailing zeros and the point are stripped: 2.0 becomes "2.0",
    // "2." and then "2", while 3.6 stays as it is.
    auto text = juce::String (tier, 1);
    while (text.endsWithChar ('0') || text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return artName + "@" + text + "x.png";
}

std::vector<FooterArt> buildFooterArt()
{
    return buildSets<FooterArt> (
        [] (FooterArt& s, float t)
        {
            s.footer = load ("footer", t);
            s.keyOpen = load ("fkey_open", t);
            s.keyLoop = load ("fkey_loop", t);
            s.keyExport = load ("fkey_export", t);
            s.play = load ("fplay", t);
            s.time = load ("ftime", t);
        },
        [] (const FooterArt& s) { return s.footer.isValid(); });
}

std::vector<DeckArt> buildDeckArt()
{
    return buildSets<DeckArt> (
        [] (DeckArt& s, float t)
        {
            s.drawer = load ("drawer", t);
            s.rows = load ("drows", t);
            s.rowsNotAvailable = load ("drows_na", t);
            s.lamp = load ("dlamp", t);
            s.meter = load ("dmeter", t);
            s.apply = load ("dapply", t);
            s.chip = load ("chip", t);
            s.chipLamp = load ("chiplamp", t);
        },
        [] (const DeckArt& s) { return s.drawer.isValid() && s.chip.isValid(); });
}

std::vector<HeaderArt> buildHeaderArt()
{
    return buildSets<HeaderArt> (
        [] (HeaderArt& s, float t)
        {
            s.header = load ("header", t);
            s.seat = load ("hseat", t);
            s.cap = load ("hcap", t);
            s.lamp = load ("hlamp", t);
            // Position is the only link between a name and its slot in s.keys, so the order
            // matters, and the list must be at least as long as s.keys.
            const char* keys[] = { "scene_A", "scene_B", "scene_C", "scene_D", "plots", "stage", "plan" };
            for (size_t i = 0; i < s.keys.size(); ++i)
                s.keys[i] = decodeEmbeddedImage (artFileName (juce::String ("hkey_") + keys[i], t));
        },
        [] (const HeaderArt& s) { return s.header.isValid(); });
}

std::vector<KeysArt> buildKeysArt()
{
    return buildSets<KeysArt> (
        [] (KeysArt& s, float t)
        {
            s.deck = load ("deck", t);
            s.jewel = load ("jewel", t);
            // Row-major: arc_12 is row 1, column 2 and lands in slot 5.
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 3; ++column)
                    s.arcs[(size_t) (row * 3 + column)] =
                        decodeEmbeddedImage (artFileName ("arc_" + juce::String (row) + juce::String (column), t));
            const char* keys[] = { "lock", "solo", "roomonly" };
            for (size_t i = 0; i < s.keys.size(); ++i)
                s.keys[i] = decodeEmbeddedImage (artFileName (juce::String ("key_") + keys[i], t));
        },
        [] (const KeysArt& s) { return s.deck.isValid(); });
}

const FooterArt& footerArt (float scale)
{
    auto* cache = Cache::getInstance();
    return pick (cache->footerSets, cache->footerBuilt, scale, buildFooterArt);
}

const DeckArt& deckArt (float scale)
{
    auto* cache = Cache::getInstance();
    return pick (cache->deckSets, cache->deckBuilt, scale, buildDeckArt);
}

const HeaderArt& headerArt (float scale)
{
    auto* cache = Cache::getInstance();
    return pick (cache->headerSets, cache->headerBuilt, scale, buildHeaderArt);
}

const KeysArt& keysArt (float scale)
{
    auto* cache = Cache::getInstance();
    return pick (cache->keysSets, cache->keysBuilt, scale, buildKeysArt);
}
} // namespace sennwick::ui::art
