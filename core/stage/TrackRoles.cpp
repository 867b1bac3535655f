/*
 * Turns a track name into a role id, and a colour, role and uuid into the colour to publish. For a
 * guess, the name is reduced to lower-case words with a space at each end, every keyword is looked
 * up in it as a whole word, and the best score wins. Role ids link the two halves: roleIndex maps
 * an id back to the row that kRoles and kRolePalette share, so those tables must keep the same
 * order.
 */
#include "core/stage/TrackRoles.h"
#include "core/stage/CharacterClasses.h"
#include "core/stage/Utf8Text.h"
#include <juce_graphics/juce_graphics.h>
#include <string>
#include <vector>

namespace sennwick::stage
{
int roleIndex (const juce::String& id)
{
    for (int i = 0; i < kNumRoles; ++i)
        if (id == kRoles[(std::size_t) i].id)
            return i;
    return -1;
}

bool isKnownRole (const juce::String& id)
{
    return roleIndex (id) >= 0;
}

std::uint32_t publishedColour (std::uint32_t colour, const juce::String& role, const Uuid& uuid)
{
    if (colour != noColour)
    {
        const juce::Colour own (colour);
        // Greyish colours below 0.3 saturation fall through to the role colour. Others keep their
        // hue at full brightness and opacity: saturation 0.9 becomes 0.7, and 0.3 becomes 0.35.
        if (own.getSaturation() >= 0.3f)
            return juce::Colour (own.getHue(), juce::jlimit (0.35f, 0.7f, own.getSaturation()), 1.0f, (juce::uint8) 0xff)
                .getARGB();
    }

    const auto index = roleIndex (role);
    // An unknown id gives -1 and must not reach the palette. "other" is left to the uuid hash, so
    // that tracks without a role don't all get the same colour.
    if (index >= 0 && index != kOtherRoleIndex)
        return kRolePalette[(std::size_t) index];

    // Depends on the uuid bytes alone, so a track keeps its colour between runs. Unsigned
    // arithmetic wraps by definition. Changing a constant here would recolour such tracks.
    std::uint32_t h = (static_cast<std::uint32_t> (uuid.bytes[0]) ^ 0x1c5u) * 403u;
    for (std::size_t i = 1; i < uuid.bytes.size(); ++i)
        h = (h ^ uuid.bytes[i]) * 403u;
    // The slot is 0 to 16, matching the 17 entries of kRoleHashOrder.
    const auto slot = (h & 0x3ffu) % 17u;
    return kRolePalette[(std::size_t) kRoleHashOrder[slot]];
}

namespace
{
struct RoleKeywords
{
    // Must be an id from kRoles, since it is handed out as the guessed role.
    const char* role;
    // Keywords must be lower case and use only letters, digits, '-' and single spaces, or they
    // can't match a normalised name.
    std::vector<std::string> keywords;
};

const std::vector<RoleKeywords>& roleKeywords()
{
    // Row order decides ties: an earlier row keeps a score that a later one only equals.
    static const std::vector<RoleKeywords> table {
        { "808", { "808", "808s" } },
        { "bgv", { "bgv", "bgvs", "bv", "bvs", "backing", "backings", "harmony", "harmonies", "harm", "choir",
                   "adlib", "adlibs", "ad-lib", "ad-libs" } },
        { "vocal", { "vocal", "vocals", "vox", "vx", "lead vocal", "lead vox", "voc", "singer", "verse vox",
                     "hook vox" } },
        { "kick", { "kick", "kik", "bd", "bassdrum", "bass drum" } },
        { "snare", { "snare", "snr", "sn", "rim", "rimshot" } },
        { "hats", { "hat", "hats", "hh", "hihat", "hi-hat", "hihats", "hi-hats" } },
        { "overheads", { "oh", "ohs", "overhead", "overheads", "room", "rooms", "amb", "ambience", "drum room" } },
        { "toms", { "tom", "toms", "floor tom", "rack tom" } },
        { "bass", { "bass", "bassline", "sub", "db", "upright" } },
        { "keys", { "keys", "key", "piano", "pno", "rhodes", "wurli", "organ", "ep", "epiano", "clav" } },
        { "pad", { "pad", "pads", "atmos", "texture", "drone" } },
        { "lead", { "lead", "synth lead", "pluck", "arp", "synth" } },
        { "guitar", { "gtr", "gtrs", "guitar", "guitars", "acoustic", "ac gtr", "elec", "strat", "tele" } },
        { "strings", { "strings", "string", "violin", "violins", "viola", "cello", "celli", "vln", "vc" } },
        { "brass", { "brass", "trumpet", "tpt", "horn", "horns", "sax", "trombone", "tbn" } },
        { "perc", { "perc", "percussion", "shaker", "tamb", "tambourine", "conga", "congas", "bongo", "clap",
                    "claps", "cowbell" } },
        { "fx", { "fx", "sfx", "riser", "sweep", "impact", "whoosh", "noise" } },
    };
    return table;
}

/** " " + the lower-cased name with every character that is not a letter, digit or '-' turned
    into a space + " ", then each pair of spaces replaced by one in a single pass. UTF-8. */
std::string normalisedName (const juce::String& name)
{
    std::string spaced (" ");
    spaced.reserve (name.getNumBytesAsUTF8() + 2);
    const auto lowered = name.toLowerCase();
    for (auto p = lowered.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isLetterOrDigit (c) || c == '-')
            utf8::appendCodePoint (spaced, c);
        else
            spaced += ' ';
    }
    // The outer spaces let a keyword match at either end: "Kick_01" becomes " kick 01 ".
    spaced += ' ';

    // One left-to-right pass; an inserted space is never paired again, so three spaces become two.
    std::string text;
    text.reserve (spaced.size());
    for (std::size_t i = 0; i < spaced.size();)
    {
        text += spaced[i];
        i += (spaced[i] == ' ' && i + 1 < spaced.size() && spaced[i + 1] == ' ') ? 2 : 1;
    }
    return text;
}
} // namespace

RoleGuess classifyTrackName (const juce::String& name)
{
    const auto text = normalisedName (name);
    RoleGuess best { {}, 0 };

    for (const auto& row : roleKeywords())
    {
        for (const auto& keyword : row.keywords)
        {
            // Longer keywords win: "Bass Drum" scores 14 for "bass" but 19 for "bass drum", so it
            // is a kick.
            const auto score = static_cast<std::int32_t> (keyword.size()) + 10;
            if (score > best.score && text.find (" " + keyword + " ") != std::string::npos)
                best = { row.role, score };
        }
    }

    // An empty name also ends here, with score 0.
    if (best.score == 0)
        best.role = kRoles[kOtherRoleIndex].id;
    return best;
}
} // namespace sennwick::stage
