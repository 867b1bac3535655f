/*
 * Checks that artwork is picked by display scale, built once and kept in the Cache singleton, and
 * that knob frames live in a bounded list ordered by last use. The art getters return references
 * into arrays held by the cache, and the tests read those arrays and the frame list directly, so
 * they depend on the layout of both. Tests that count frames clear the list first, because the
 * singleton may already hold entries.
 */
#include "ui/kit/Cache.h"
#include "ui/kit/ImageSets.h"
#include "ui/kit/KnobFrames.h"

#include <gtest/gtest.h>

using namespace sennwick::ui::art;

namespace
{
struct Juce : ::testing::Test
{
    // Keeps JUCE's GUI side started for the whole test body, where the images and the cache are
    // used.
    juce::ScopedJuceInitialiser_GUI juce;
};

FooterArt setOf (float scale)
{
    FooterArt set;
    set.scale = scale;
    return set;
}
} // namespace

TEST (ImageSets, ArtFileNamesAndThePickRule)
{
    EXPECT_EQ (artFileName ("deck", 2.0f), "deck@2x.png");
    EXPECT_EQ (artFileName ("deck", 3.6f), "deck@3.6x.png");

    const FooterArt fallback;
    // The smallest tier that reaches the scale wins, with a small tolerance: 2.005 still takes
    // 2.0, while 2.02 moves up to 3.6. Above the largest tier, as with 5.0, the largest is used.
    const std::vector<FooterArt> both { setOf (2.0f), setOf (3.6f) };
    const std::pair<float, float> picks[] = { { 1.0f, 2.0f }, { 2.0f, 2.0f }, { 2.005f, 2.0f },
                                              { 2.02f, 3.6f }, { 3.6f, 3.6f }, { 5.0f, 3.6f } };
    for (const auto& [scale, tier] : picks)
        EXPECT_EQ (pickArtSet (both, scale, fallback).scale, tier) << scale;

    const std::vector<FooterArt> largeOnly { setOf (3.6f) };
    for (float scale : { 1.0f, 2.0f, 5.0f })
        EXPECT_EQ (pickArtSet (largeOnly, scale, fallback).scale, 3.6f);

    const std::vector<FooterArt> none;
    // Addresses are compared because the function returns a reference: with no sets to pick from
    // it is the caller's own fallback, which must therefore outlive the result.
    EXPECT_EQ (&pickArtSet (none, 2.0f, fallback), &fallback);
    EXPECT_EQ (fallback.scale, 1.0f);
    EXPECT_FALSE (fallback.footer.isValid());
}

TEST_F (Juce, EmbeddedSetsAreBuiltOncePerTier)
{
    auto* cache = Cache::getInstance();
    const auto& small = deckArt (1.0f);
    const auto& large = deckArt (2.02f);
    EXPECT_TRUE (cache->deckBuilt);
    // An ASSERT, since the index into deckSets further down would be out of range on an empty
    // array.
    ASSERT_EQ (cache->deckSets.size(), 2u);
    EXPECT_EQ (small.scale, 2.0f);
    EXPECT_EQ (large.scale, 3.6f);
    EXPECT_EQ (small.drawer.getWidth(), 2208);
    EXPECT_EQ (large.chip.getWidth(), 806);
    EXPECT_EQ (&deckArt (2.0f), &cache->deckSets[0]);

    const auto& keys = keysArt (3.6f);
    EXPECT_EQ (keys.deck.getHeight(), 2506);
    EXPECT_EQ (keys.arcs[3].getHeight(), 374) << "arc_10";
    EXPECT_EQ (keys.arcs[0].getHeight(), 375) << "arc_00";
    for (const auto& key : keys.keys)
        EXPECT_EQ (key.getWidth(), 195);
    const auto& header = headerArt (2.0f);
    EXPECT_EQ (header.keys[4].getWidth(), 140) << "hkey_plots";
    EXPECT_EQ (header.keys[6].getWidth(), 108) << "hkey_plan";
    EXPECT_EQ (footerArt (9.0f).footer.getWidth(), 5184);

    // Once built, never rebuilt: an emptied array stays empty and gives the default set.
    cache->footerSets.clear();
    const auto& fallback = footerArt (2.0f);
    EXPECT_EQ (fallback.scale, 1.0f);
    EXPECT_FALSE (fallback.footer.isValid());
    EXPECT_TRUE (cache->footerSets.empty());
}

TEST_F (Juce, KnobTiersAndFrameFiles)
{
    EXPECT_EQ (knobSuffix (2.0f), "_x2.png");
    EXPECT_EQ (knobSuffix (3.6f), "_x36.png");
    const auto tiers = buildKnobTiers();
    ASSERT_EQ (tiers.size(), 2u);
    EXPECT_EQ (knobTier (1.0f).tier, 2.0f);
    EXPECT_EQ (knobTier (2.02f).tier, 3.6f);
    EXPECT_TRUE (knobTier (8.0f).available);

    auto* cache = Cache::getInstance();
    cache->knobFrames.clear();
    const KnobTier small { 2.0f, true }, large { 3.6f, true }, off { 2.0f, false };
    // Three ways to fail, one per call: a size of 0, a tier marked unavailable and a strip name
    // without an image. The result is an invalid image in each case.
    EXPECT_FALSE (knobFrame (small, kKnobBodyStrip, 7, 0).isValid());
    EXPECT_FALSE (knobFrame (off, kKnobBodyStrip, 7, 84).isValid());
    EXPECT_FALSE (knobFrame (small, "knob_missing", 7, 84).isValid());
    EXPECT_TRUE (cache->knobFrames.empty()) << "failures store nothing";

    const auto frame = knobFrame (small, kKnobBodyStrip, 7, 84);
    EXPECT_EQ (frame.getWidth(), 84);
    EXPECT_EQ (frame.getHeight(), 84);
    EXPECT_EQ (frame.getFormat(), juce::Image::ARGB);
    // Frame numbers outside the strip are clamped before the key is built: 75 is stored as 060
    // here, and -3 as 000 in the next call.
    knobFrame (large, kKnobLensStrip, 75, 40);
    knobFrame (small, kKnobLensIdleStrip, -3, 40);
    ASSERT_EQ (cache->knobFrames.size(), 3u);
    EXPECT_EQ (cache->knobFrames[0].key, "knob_secondary_007_x2.png|84");
    EXPECT_EQ (cache->knobFrames[1].key, "knob_secondary_lens_060_x36.png|40");
    EXPECT_EQ (cache->knobFrames[2].key, "knob_secondary_lensidle_000_x2.png|40");
}

TEST_F (Juce, KnobFrameListKeepsTheMostRecentlyUsed)
{
    auto* cache = Cache::getInstance();
    cache->knobFrames.clear();
    const KnobTier tier { 2.0f, true };
    auto keyOf = [] (int size) { return "knob_secondary_000_x2.png|" + juce::String (size); };

    const auto first = knobFrame (tier, kKnobBodyStrip, 0, 1);
    for (int size = 2; size <= kKnobFrameCacheSize; ++size)
        knobFrame (tier, kKnobBodyStrip, 0, size);
    ASSERT_EQ ((int) cache->knobFrames.size(), kKnobFrameCacheSize);

    // A hit moves the entry to the newest end and hands out the same image.
    const auto again = knobFrame (tier, kKnobBodyStrip, 0, 1);
    EXPECT_EQ (again.getPixelData(), first.getPixelData());
    EXPECT_EQ (cache->knobFrames.back().key, keyOf (1));
    EXPECT_EQ (cache->knobFrames.front().key, keyOf (2));

    // It survives the next 47 misses; the entries behind it are evicted oldest first.
    for (int size = 49; size < 49 + kKnobFrameCacheSize - 1; ++size)
        knobFrame (tier, kKnobBodyStrip, 0, size);
    // Sizes 49 to 95 have pushed out sizes 2 to 48, which leaves size 1 at the front as the next
    // to go.
    ASSERT_EQ ((int) cache->knobFrames.size(), kKnobFrameCacheSize);
    EXPECT_EQ (cache->knobFrames.front().key, keyOf (1));
    knobFrame (tier, kKnobBodyStrip, 0, 1000);
    EXPECT_NE (cache->knobFrames.front().key, keyOf (1)) << "evicted by the 48th miss";
    // The variable first still holds the old pixels, so their memory cannot have been reused and a
    // different pointer proves that the frame was made anew.
    const auto decodedAgain = knobFrame (tier, kKnobBodyStrip, 0, 1);
    EXPECT_NE (decodedAgain.getPixelData(), first.getPixelData());
}
