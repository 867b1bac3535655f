#pragma once
#include <juce_core/juce_core.h>

#include <array>
#include <span>

namespace sennwick::params
{
/** Choice names by index; an empty slot ("") has no name. */
inline constexpr std::array<const char*, 16> kRoomChoices {
    "Tracking Room", "Drum Room", "Club", "Echo Chamber", "Loft", "Concert Hall",
    "", "", "", "", "", "", "", "", "", "",
};
inline constexpr std::array<const char*, 8> kArrayChoices { "ORTF", "Spaced Pair", "XY", "", "", "", "", "" };
inline constexpr std::array<const char*, 8> kMonitorChoices { "Normal", "Mono", "Room Only", "Direct Only", "Mute", "", "", "" };
inline constexpr std::array<const char*, 4> kTailModeChoices { "Full", "Eco", "", "" };

// All of these keep no state and may be called by the host on any thread.

/** The magnitude of value as juce::String (double, decimals) writes it, preceded by U+2212
    MINUS SIGN when value is below -0.00001. */
juce::String formatSignedNumber (double value, int decimals);

/** The text the host and the editor show for a float parameter's plain value. */
juce::String floatParameterText (const juce::String& id, float value);

/** A typed text read back into a float parameter's plain value, within the row's range. Reads
    every form floatParameterText writes ("L 35 %", "C", "R 20 %", "OFF", a U+2212 minus) and a
    bare number in the units shown ("35" for x or z is 35 %, that is 0.35); "-" and U+2212 are
    both minus signs. Text without a number gives 0, limited to the range. */
float floatParameterFromText (const juce::String& id, const juce::String& text);

/** The text of an int parameter's index: its choice name, or the first choice's name for an
    index without one; the decimal index for an int without a choice table. */
juce::String intParameterText (const juce::String& id, int index);

/** A typed text read back into an int parameter's index (the framework clamps it afterwards):
    a choice name (ignoring case), else a text of digits only, else 0. */
int intParameterFromText (const juce::String& id, const juce::String& text);

/** The index of the first named slot equal to text ignoring case, else the value of a text
    made only of digits 0-9, else 0. */
int choiceIndexFromText (std::span<const char* const> choices, const juce::String& text);
} // namespace sennwick::params
