/*
 * Holds the table of the six rail knobs and turns their values into text and typed text back into
 * values. Typed text passes through parseTypedValue, which finds a number, and typedRailValue,
 * which fits it to the knob's parameter; railValueText goes the other way. The functions keep no
 * state of their own, and the knob number that links them is the index into the table.
 */
#include "ui/editor/RailKnobs.h"

#include "core/params/ParameterLayout.h"
#include "core/params/ParameterText.h"

#include <locale>
#include <sstream>

namespace sennwick::ui
{
// The order matters: isTrim and isDecibelKnob test for indices 3, 4 and 5, so moving a row means
// changing them too.
const std::array<RailKnobSpec, kNumRailKnobs> kRailKnobs { {
    { "width", "WIDTH",
      "WIDTH \xe2\x80\x94 how far apart a stereo source's two sides stand, from one point to its full spread; drag, "
      "Shift for fine, double-click resets." },
    { "aim", "AIM",
      "AIM \xe2\x80\x94 turns the source from facing the listener (0 %) to facing away (100 %): less top end straight "
      "to you, more room; drag, Shift for fine." },
    { "air", "AIR",
      "AIR \xe2\x80\x94 the air's high-frequency loss over this source's distance: 100 % is the room's own, 0 % none, "
      "200 % twice it; drag, Shift for fine." },
    { "erTrim", "REFLECTIONS",
      "REFLECTIONS \xe2\x80\x94 trims this source's early reflections, OFF to +6 dB; drag, Shift for fine, "
      "double-click resets." },
    { "tailTrim", "ROOM SEND",
      "ROOM SEND \xe2\x80\x94 trims how much of this source reaches the shared room's tail, OFF to +6 dB; drag, Shift "
      "for fine, double-click resets." },
    { "output", "OUTPUT",
      "OUTPUT \xe2\x80\x94 this track's level after the stage, -24 to +12 dB; drag, Shift for fine, double-click "
      "resets." },
} };

namespace
{
    constexpr juce::juce_wchar minusSign = 0x2212;
    constexpr double lowest = -1.0e9;

    bool isTrim (int knob) { return knob == 3 || knob == 4; }
} // namespace

juce::String fixedText (double value, int decimals)
{
    // The classic locale keeps the decimal separator a point whatever locale the host has set.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.setf (std::ios::fixed);
    out.precision (decimals);
    out << value;
    return out.str();
}

bool isDecibelKnob (int knob)
{
    return knob >= 3 && knob <= 5;
}

juce::String railValueText (int knob, float value)
{
    // From -29.95 down, one decimal would print -30.0, so the trims switch to OFF there.
    if (isTrim (knob) && value <= -29.95f)
        return "OFF";
    if (isDecibelKnob (knob))
        return (value > 0.0f ? "+" : "") + fixedText (value, 1) + " dB";
    // Whole percent, rounded as the processor's own texts round.
    return params::floatParameterText (kRailKnobs[(size_t) juce::jlimit (0, kNumRailKnobs - 1, knob)].parameterId, value);
}

std::optional<double> parseTypedValue (const juce::String& text)
{
    // The processor's own texts write U+2212 for minus; a value copied from them keeps its sign.
    const auto t = text.trim().toLowerCase().replaceCharacter (minusSign, '-');
    if (t == "off" || t == "-inf" || t.containsChar ((juce::juce_wchar) 0x221e))
        return lowest;

    const auto kept = t.retainCharacters ("0123456789.-+");
    if (! kept.containsAnyOf ("0123456789"))
        return {};

    // The leading number of what is kept: a sign, digits, one point; 0 when none starts there.
    auto p = kept.getCharPointer();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    juce::String number;
    bool point = false;
    for (; p.isDigit() || (*p == '.' && ! point); ++p)
    {
        point = point || *p == '.';
        number += *p;
    }
    // Without a digit here, as in "--5" where the second sign ends the scan at once, the magnitude
    // is 0.
    const double magnitude = number.containsAnyOf ("0123456789") ? number.getDoubleValue() : 0.0;
    return negative ? -magnitude : magnitude;
}

std::optional<float> typedRailValue (int knob, const juce::String& text)
{
    const auto number = parseTypedValue (text);
    if (! number)
        return {};
    // An index outside the table is moved to its nearest row; each id in the table must name a
    // parameter, since the result is dereferenced at once.
    const auto& spec = *params::findParameterSpec (kRailKnobs[(size_t) juce::jlimit (0, kNumRailKnobs - 1, knob)].parameterId);
    // The double is limited before the cast because a long run of digits can exceed the range of a
    // float.
    return params::clampToRow (spec, (float) juce::jlimit (-1.0e9, 1.0e9, *number));
}
} // namespace sennwick::ui
