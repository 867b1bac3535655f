#pragma once
#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace sennwick::ui
{
/** One knob of the source rail: its parameter, its label on the card and its tooltip. */
struct RailKnobSpec
{
    const char* parameterId;
    const char* label;
    const char* tooltip; ///< UTF-8
};

inline constexpr int kNumRailKnobs = 6;

/** The rail's knobs; knob k sits in column k mod 3 and row k div 3 of the card's grid. */
extern const std::array<RailKnobSpec, kNumRailKnobs> kRailKnobs;

/** True for the knobs shown in decibels (the trims and the output). */
bool isDecibelKnob (int knob);

/** value in fixed notation with that many decimals, as the standard library writes it in the
    classic locale (so a negative value that rounds to zero keeps its sign: "-0.0"). */
juce::String fixedText (double value, int decimals);

/** The text of a knob's value: "OFF" or a signed level with one decimal for the trims
    ("+2.5 dB", "0.0 dB", "-0.0 dB"), a level for the output, whole percent for the others. */
juce::String railValueText (int knob, float value);

/** The number a typed text holds: "off", "-inf" and any text with "∞" mean the lowest value
    (-1e9); otherwise only the characters 0123456789.-+ of the text count, and they must hold a
    digit, else the text is not a value (nothing). The number is what they read from their start:
    a sign, digits and one point, up to the first character that does not continue it; 0 when no
    number starts there. So "5 %" reads 5, "12abc3" 123 and "1.2.3" 1.2. U+2212 counts as "-". */
std::optional<double> parseTypedValue (const juce::String& text);

/** A typed text as the knob's value, limited to its parameter's range; nothing when the text
    is not a value. */
std::optional<float> typedRailValue (int knob, const juce::String& text);
} // namespace sennwick::ui
