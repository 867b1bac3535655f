#pragma once
#include "core/stage/Uuid.h"
#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

namespace sennwick::stage
{
/** One role of a track: its id (stored and published) and its display name. */
struct RoleInfo
{
    const char* id;
    const char* displayName;
};

inline constexpr int kNumRoles = 18;
/** Index of "other", the role of a track that has none. */
inline constexpr int kOtherRoleIndex = 17;

/** The 18 roles; a role's index is its row (the member record carries that index). */
inline constexpr std::array<RoleInfo, kNumRoles> kRoles { {
    { "vocal", "Vocal" },   { "bgv", "BGV" },         { "kick", "Kick" },   { "snare", "Snare" },
    { "hats", "Hats" },     { "overheads", "Overheads / Room" },            { "toms", "Toms" },
    { "bass", "Bass" },     { "808", "808" },         { "keys", "Keys" },   { "pad", "Pad" },
    { "lead", "Lead" },     { "guitar", "Guitar" },   { "strings", "Strings" },
    { "brass", "Brass" },   { "perc", "Perc" },       { "fx", "FX" },       { "other", "Other" },
} };

/** One ARGB colour per row of kRoles. */
inline constexpr std::array<std::uint32_t, kNumRoles> kRolePalette {
    0xffffb38au, 0xfff28db2u, 0xffff6b5eu, 0xffffc857u, 0xffe9f27au, 0xff9be3c1u,
    0xfff59e6bu, 0xff6fa8ffu, 0xff7c6cffu, 0xff8fe6ffu, 0xffb08cffu, 0xff5ff0d2u,
    0xffff9f43u, 0xffd6a5ffu, 0xffffd27fu, 0xffc4f28au, 0xff9aa8ffu, 0xffc9ced8u,
};

/** The order in which roles keep their place when two sources collide (earlier stays). */
inline constexpr std::array<const char*, kNumRoles> kRolePriority {
    "vocal", "lead", "bass", "808", "kick", "snare", "keys", "guitar", "bgv",
    "strings", "brass", "hats", "toms", "overheads", "perc", "pad", "fx", "other",
};

/** Palette indices that give a track without colour and role a stable colour from its uuid. */
inline constexpr std::array<int, 17> kRoleHashOrder { 7, 3, 11, 2, 10, 5, 12, 9, 1, 15, 8, 14, 16, 13, 6, 4, 0 };

/** The ARGB value of a document with no colour of its own. */
inline constexpr std::uint32_t noColour = 0xff8a8f98u;

/** The classifier's guess: a role id and how strongly the name matched (0: no match). */
struct RoleGuess
{
    juce::String role;
    std::int32_t score = 0;
};

/** The row of kRoles whose id equals id exactly (case-sensitive), -1 when none does. */
int roleIndex (const juce::String& id);

/** roleIndex (id) >= 0. */
bool isKnownRole (const juce::String& id);

/** The colour an instance publishes for its document's colour, role and uuid: its own colour
    when saturated enough, else its role's palette colour, else a stable palette colour from
    the uuid. */
std::uint32_t publishedColour (std::uint32_t colour, const juce::String& role, const Uuid& uuid);

/** Guesses a track's role from its track or file name. Message thread or a loader thread. */
RoleGuess classifyTrackName (const juce::String& name);
} // namespace sennwick::stage
