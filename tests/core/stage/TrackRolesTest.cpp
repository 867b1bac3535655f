/*
 * Checks the role tables, the exact lookup of role ids, the colour published for a track and the
 * role guessed from its name. The tables come first because later cases index the palette by role
 * number. Colour cases pass a stored colour, a role and a uuid to publishedColour, which tries
 * them in that order. Name cases compare both role and score, so a right role reached by the wrong
 * match still fails.
 */
#include "core/stage/TrackRoles.h"
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <set>

using namespace sennwick::stage;

TEST (TrackRoles, TablesAreConsistent)
{
    std::set<std::string> ids, priorities;
    for (const auto& r : kRoles)
        ids.insert (r.id);
    for (const auto* p : kRolePriority)
        priorities.insert (p);
    EXPECT_EQ (ids.size(), 18u);
    // Comparing sets checks coverage, not order: a role added to kRoles also needs its entry in
    // kRolePriority, and the count of 18 above must follow.
    EXPECT_EQ (priorities, ids);

    // Smallest 0, largest 16 and 17 distinct values together mean that every index from 0 to 16
    // occurs. Index 17, "other", stays out, so the hash can't land on it.
    std::set<int> hashed (kRoleHashOrder.begin(), kRoleHashOrder.end());
    EXPECT_EQ (hashed.size(), 17u);
    EXPECT_EQ (*hashed.begin(), 0);
    EXPECT_EQ (*hashed.rbegin(), 16);

    for (const auto c : kRolePalette)
        EXPECT_EQ (c >> 24, 0xffu);
}

TEST (TrackRoles, RoleIndexIsExact)
{
    EXPECT_EQ (roleIndex ("vocal"), 0);
    EXPECT_EQ (roleIndex ("808"), 8);
    EXPECT_EQ (roleIndex ("other"), 17);
    // Lookup neither folds case nor trims, so a near miss gives -1 rather than a neighbouring
    // role.
    EXPECT_EQ (roleIndex ("Vocal"), -1);
    EXPECT_EQ (roleIndex (""), -1);
    EXPECT_EQ (roleIndex ("vocal "), -1);
    EXPECT_TRUE (isKnownRole ("fx"));
    EXPECT_FALSE (isKnownRole ("drums"));
}

TEST (TrackRoles, PublishedColourFallsBackFromOwnColourToRoleToUuid)
{
    Uuid ascending;
    for (int i = 0; i < 16; ++i)
        ascending.bytes[(size_t) i] = (std::uint8_t) i;

    const auto pureRed = juce::Colour (0.0f, 0.7f, 1.0f, (juce::uint8) 0xff).getARGB();

    struct Case
    {
        const char* what;
        std::uint32_t colour;
        const char* role;
        Uuid uuid;
        std::uint32_t expected;
    };
    // A colour counts as the track's own from saturation 0.30 up, and is then published at full
    // brightness with saturation held between 0.35 and 0.7. For 0x644747 that is (100 - 71) / 100
    // = 0.29, so the role decides; 0x644646 gives 0.30 and is raised to 0.35.
    const Case cases[] = {
        { "no colour, role kick", noColour, "kick", Uuid::nil(), 0xffff6b5eu },
        { "no colour, other, nil uuid", noColour, "other", Uuid::nil(), 0xffff9f43u },
        { "no colour, other, bytes 0..15", noColour, "other", ascending, 0xffff9f43u },
        { "no colour, unknown role", noColour, "Drums", Uuid::nil(), 0xffff9f43u },
        { "pure red: saturation clamped to 0.7", 0xffff0000u, "other", Uuid::nil(), pureRed },
        { "grey falls through to the role", 0xff808080u, "bass", Uuid::nil(), kRolePalette[7] },
        { "saturation 0.29 falls through", 0xff644747u, "pad", Uuid::nil(), kRolePalette[10] },
        { "saturation 0.30 is its own", 0xff644646u, "pad", Uuid::nil(),
          juce::Colour (juce::Colour (0xff644646u).getHue(), 0.35f, 1.0f, (juce::uint8) 0xff).getARGB() },
        { "own colour ignores alpha 0", 0x0000ff00u, "kick", Uuid::nil(),
          juce::Colour (juce::Colour (0x0000ff00u).getHue(), 0.7f, 1.0f, (juce::uint8) 0xff).getARGB() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (publishedColour (c.colour, c.role, c.uuid), c.expected) << c.what;

    // The red case really is hue 0, saturation 0.7, brightness 1.
    const juce::Colour red (publishedColour (0xffff0000u, "other", Uuid::nil()));
    EXPECT_EQ (red.getRed(), 0xff);
    // Green is 0.3 * 255 = 76.5, so rounding either way must pass.
    EXPECT_NEAR (red.getGreen(), 0x4c, 1);
    EXPECT_EQ (red.getGreen(), red.getBlue());
}

TEST (TrackRoles, UuidHashSpreadsOverPaletteWithoutGrey)
{
    std::set<std::uint32_t> seen;
    // With 17 colours, 2000 random uuids make missing one by chance practically impossible if the
    // hash spreads evenly.
    for (int i = 0; i < 2000; ++i)
        seen.insert (publishedColour (noColour, "other", Uuid::random()));
    EXPECT_EQ (seen.size(), 17u);
    EXPECT_EQ (seen.count (kRolePalette[kOtherRoleIndex]), 0u);
}

TEST (TrackRoles, ClassifierScoresNames)
{
    struct Case
    {
        const char* name;
        const char* role;
        int score;
    };
    // The scores fit ten plus the length of the matched words, separator included: "Lead Vox"
    // gives 10 + 8 = 18.
    const Case cases[] = {
        { "Kick In", "kick", 14 },
        { "BassDrum", "kick", 18 },
        { "Lead Vox", "vocal", 18 },
        { "Synth Lead", "lead", 20 },
        { "Tom Sax", "toms", 13 },
        { "Kick01", "other", 0 },
        { "Kick_01", "kick", 14 },
        { "Hi-Hat", "hats", 16 },
        { "lead___vocal", "vocal", 15 },
        { "lead__vocal", "vocal", 20 },
        { "", "other", 0 },
        { "   ", "other", 0 },
        { "808s & Kicks", "808", 14 },
        { "BGV Harmonies L", "bgv", 19 },
        { "Drum Room", "overheads", 19 },
        { "Floor Tom", "toms", 19 },
        { "Ac Gtr DI", "guitar", 16 },
        { "OH L", "overheads", 12 },
        { "Vocalé", "other", 0 },       // an accented letter stays part of the word
        { "Vocal\xe2\x86\x92" "Dbl", "vocal", 15 }, // an arrow is no letter: it separates
        { "KICK", "kick", 14 },
        { "piano (verse)", "keys", 15 },
        { "Kick Drum Sub", "kick", 14 }, // the later "sub" scores only 13
    };

    for (const auto& c : cases)
    {
        const auto guess = classifyTrackName (juce::String::fromUTF8 (c.name));
        EXPECT_EQ (guess.role, juce::String (c.role)) << c.name;
        EXPECT_EQ (guess.score, c.score) << c.name;
    }
}
