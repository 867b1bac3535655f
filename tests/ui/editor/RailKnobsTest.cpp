/*
 * Checks the two directions between a rail knob's value and its text: railValueText formats a
 * value, typedRailValue reads what a user types and clamps it to the parameter's range. The last
 * test joins them, feeding shown texts back through the reader across each knob's whole range.
 * Knobs are given by their index in kRailKnobs, which leads to the parameter's id and limits.
 */
#include "ui/editor/RailKnobs.h"

#include "core/params/ParameterLayout.h"
#include "core/params/ParameterText.h"

#include <gtest/gtest.h>

using namespace sennwick;
using namespace sennwick::ui;

namespace
{
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

// The lookup's result is used unchecked, so the index must be within kRailKnobs and its id must
// have a spec.
float lowestOf (int knob) { return params::findParameterSpec (kRailKnobs[(size_t) knob].parameterId)->min; }
} // namespace

TEST (RailKnobs, ValueTexts)
{
    struct Row
    {
        int knob;
        float value;
        const char* text;
    };
    // The sign comes from the value before rounding, so 0.04 shows "+0.0 dB" and only exact zero
    // has no sign. Knobs 3 and 4 show OFF once the rounded text would reach -30.0, as -29.95 does;
    // knob 5 shows its lowest value as a number.
    for (const auto& row : { Row { 3, 2.5f, "+2.5 dB" }, Row { 3, 0.0f, "0.0 dB" }, Row { 3, -12.0f, "-12.0 dB" },
                             Row { 4, 0.04f, "+0.0 dB" }, Row { 4, -0.04f, "-0.0 dB" }, Row { 4, -29.9f, "-29.9 dB" },
                             Row { 4, -29.95f, "OFF" }, Row { 3, -30.0f, "OFF" }, Row { 5, -24.0f, "-24.0 dB" },
                             Row { 5, 12.0f, "+12.0 dB" }, Row { 0, 100.0f, "100 %" }, Row { 2, 150.4f, "150 %" },
                             Row { 1, 0.0f, "0 %" } })
        EXPECT_EQ (railValueText (row.knob, row.value), row.text) << row.knob << " " << row.value;
}

TEST (RailKnobs, TypedValues)
{
    struct Row
    {
        int knob;
        const char* text;
        float value; // NAN: rejected
    };
    for (const auto& row : {
             Row { 5, "off", -24.0f }, Row { 3, "12 dB", 6.0f }, Row { 4, "-inf", -30.0f }, Row { 4, "Off ", -30.0f },
             Row { 4, "\xe2\x88\x9e", -30.0f }, Row { 0, "off", 0.0f }, Row { 5, "-3.5", -3.5f }, Row { 5, "+2dB", 2.0f },
             Row { 5, "  -6 DB ", -6.0f }, Row { 0, "55 %", 55.0f }, Row { 2, "250", 200.0f }, Row { 1, "-5", 0.0f },
             Row { 5, ".5", 0.5f }, Row { 5, "99999999999999999999999", 12.0f },
             // Only 0123456789.-+ count, and their leading number is read.
             Row { 5, "5 %", 5.0f }, Row { 2, "12abc3", 123.0f }, Row { 2, "1e3", 13.0f }, Row { 2, "3 4", 34.0f },
             Row { 5, "1.2.3", 1.2f }, Row { 0, "5 dB", 5.0f }, Row { 5, "3-4", 3.0f }, Row { 5, "- 6", -6.0f },
             Row { 2, "about 40", 40.0f },
             // A sign that no number follows reads 0.
             Row { 5, "--3", 0.0f }, Row { 5, "+-5", 0.0f },
             // No digit among them: not a value, nothing is applied.
             Row { 5, "abc", NAN }, Row { 5, "", NAN }, Row { 5, "-", NAN }, Row { 5, ".", NAN }, Row { 5, "+-", NAN },
             Row { 5, "inf", NAN }, Row { 5, "dB", NAN } })
    {
        // The rows hold UTF-8 bytes, which juce::String's plain char constructor does not decode.
        const auto typed = typedRailValue (row.knob, juce::String::fromUTF8 (row.text));
        // NaN compares unequal even to itself, so a rejected row has to be recognised with isnan.
        if (std::isnan (row.value))
            EXPECT_FALSE (typed.has_value()) << row.text;
        else if (! typed.has_value())
            ADD_FAILURE() << row.text << " was rejected";
        else
            EXPECT_FLOAT_EQ (*typed, row.value) << row.text;
    }
    // The processor's minus sign reads as a minus.
    EXPECT_FLOAT_EQ (*typedRailValue (5, minus + "12.0 dB"), -12.0f);
    // Were the sign dropped, "inf" would be left, which the rows above reject for knob 5.
    EXPECT_FLOAT_EQ (*typedRailValue (4, minus + "inf"), -30.0f);
}

TEST (RailKnobs, EveryShownTextReadsBackToTheValueShown)
{
    // The rail's own texts and the processor's parameter texts of the same values.
    for (int knob = 0; knob < kNumRailKnobs; ++knob)
    {
        const auto* spec = params::findParameterSpec (kRailKnobs[(size_t) knob].parameterId);
        // Dividing by 97 lands between the shown steps: knob 5 runs from -24 to 12, so it moves by
        // about 0.371 dB.
        for (float v = spec->min; v <= spec->max; v += (spec->max - spec->min) / 97.0f)
        {
            // Half of the last digit shown: 0.1 dB or 1 %. The extra 1e-4 below allows for float
            // error.
            const auto precision = isDecibelKnob (knob) ? 0.05f : 0.5f;
            for (const auto& shown : { railValueText (knob, v), params::floatParameterText (spec->id, v) })
            {
                const auto typed = typedRailValue (knob, shown);
                ASSERT_TRUE (typed.has_value()) << shown;
                // OFF hides the exact value, so -29.97 reads back as the minimum, -30.
                if (shown == "OFF")
                    EXPECT_FLOAT_EQ (*typed, lowestOf (knob));
                else
                    EXPECT_NEAR (*typed, v, precision + 1e-4f) << shown;
                // A value of 0.04 shows "+0.0 dB" but reads back as exact zero, which shows "0.0
                // dB"; the replace allows that one difference.
                EXPECT_EQ (railValueText (knob, *typed), railValueText (knob, v).replace ("+0.0", "0.0")) << shown;
            }
        }
    }
}
