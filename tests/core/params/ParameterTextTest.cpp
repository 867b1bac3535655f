/*
 * Pins how parameter values turn into the text a host shows and how typed text turns back into
 * values. Floats and ints have separate formatters and readers, which choose their form by
 * parameter id. The float reader limits its result to the row, while the int reader can return an
 * index beyond the named choices. Tables of cases test each direction alone, and a sweep over the
 * float rows then sends values through both.
 */
#include "core/params/ParameterLayout.h"
#include "core/params/ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sennwick::params;

namespace
{
// The Unicode minus sign U+2212. The formatters write it in place of the ASCII hyphen, and the
// float reader accepts either.
const juce::String minus = juce::String::charToString (0x2212);

struct FloatText
{
    const char* id;
    float value;
    juce::String text;
};

struct TypedFloat
{
    const char* id;
    juce::String text;
    // The plain value expected after the typed one has been limited to the row.
    float value;
};

struct TypedInt
{
    const char* id;
    juce::String text;
    int index;
};
} // namespace

TEST (ParameterText, FormatSignedNumber)
{
    EXPECT_EQ (formatSignedNumber (-29.9, 1), minus + "29.9");
    EXPECT_EQ (formatSignedNumber (0.0, 1), "0.0");
    // The sign is decided before rounding, so -0.04 keeps its minus although its digits round to
    // 0.0.
    EXPECT_EQ (formatSignedNumber (-0.04, 1), minus + "0.0");
    EXPECT_EQ (formatSignedNumber (-0.000005, 1), "0.0"); // above -0.00001: no sign
    // Zero decimals does not mean rounding to a whole number: the .3 stays, while 50.0 below shows
    // as 50. The float widened to double is not exactly -12.3, yet no stray digits may show.
    EXPECT_EQ (formatSignedNumber (-12.3f, 0), minus + "12.3");
    EXPECT_EQ (formatSignedNumber (50.0, 0), "50");
    EXPECT_EQ (formatSignedNumber (3.0, 2), "3.00");
    // U+2212 begins with byte 0xe2 in UTF-8. This confirms that the expected texts above do not
    // hold an ASCII hyphen.
    EXPECT_EQ (minus.toRawUTF8()[0], (char) 0xe2);
}

TEST (ParameterText, FloatValueTexts)
{
    // x and z are shown as whole percent, so 0.005 is 0.5 %, rounds to the even 0 and reads C.
    // Trims turn to OFF at -29.95, a little above the row's end at -30. bright keeps its decimal
    // where aim rounds 12.4 to 12.
    const FloatText cases[] = {
        { "x", -0.35f, "L 35 %" },   { "x", 0.004f, "C" },          { "x", 1.0f, "R 100 %" },
        { "x", -0.004f, "C" },       { "x", 0.2f, "R 20 %" },       { "x", 0.005f, "C" }, // ties go to even
        { "z", 0.1f, "10 %" },       { "z", 1.0f, "100 %" },
        { "erTrim", -29.95f, "OFF" }, { "erTrim", -30.0f, "OFF" },  { "erTrim", -29.9f, minus + "29.9 dB" },
        { "erTrim", 0.0f, "0.0 dB" }, { "tailTrim", 6.0f, "6.0 dB" }, { "tailTrim", -29.95f, "OFF" },
        { "output", -0.04f, minus + "0.0 dB" }, { "output", 12.0f, "12.0 dB" }, { "output", -24.0f, minus + "24.0 dB" },
        { "bright", -12.3f, minus + "12.3 %" }, { "bright", 50.0f, "50 %" }, { "bright", 0.0f, "0 %" },
        { "width", 100.0f, "100 %" }, { "aim", 12.4f, "12 %" },     { "air", 200.0f, "200 %" },
        { "size", 70.0f, "70 %" },    { "amount", 20.0f, "20 %" },  { "seat", 30.0f, "30 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (floatParameterText (c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST (ParameterText, FloatTextsReadBackInTheirOwnForms)
{
    // Expected values are those left after limiting: "L 250 %" is -2.5 and becomes -1, "-5" for z
    // becomes 0, and "20" for erTrim becomes 6. Text without a number counts as 0, which size then
    // raises to 70.
    const TypedFloat cases[] = {
        // x: its display forms, and bare numbers in percent
        { "x", "L 35 %", -0.35f },  { "x", "R 20 %", 0.2f },   { "x", "C", 0.0f },      { "x", "c", 0.0f },
        { "x", "l35%", -0.35f },    { "x", "R 100 %", 1.0f },  { "x", "35", 0.35f },    { "x", "-35", -0.35f },
        { "x", minus + "35 %", -0.35f }, { "x", "L 250 %", -1.0f }, { "x", "  R 5  ", 0.05f },
        // z: percent
        { "z", "35 %", 0.35f },     { "z", "35", 0.35f },      { "z", "100", 1.0f },    { "z", "-5", 0.0f },
        // trims: OFF and both minus signs, with or without the unit
        { "erTrim", "OFF", -30.0f }, { "tailTrim", "off", -30.0f }, { "erTrim", minus + "29.9 dB", -29.9f },
        { "erTrim", "-6", -6.0f },  { "tailTrim", "+3.5dB", 3.5f }, { "erTrim", "0.0 dB", 0.0f }, { "erTrim", "20", 6.0f },
        // output, bright and the percent rows
        { "output", minus + "0.0 dB", 0.0f }, { "output", "-12.5", -12.5f }, { "bright", minus + "12.3 %", -12.3f },
        { "bright", "50", 50.0f },  { "width", "45.5 %", 45.5f }, { "size", "100", 100.0f }, { "size", "5", 70.0f },
        // no number at all: 0, limited to the row
        { "output", "loud", 0.0f }, { "size", "", 70.0f },     { "x", "", 0.0f },       { "x", "-", 0.0f },
        // forms the reader must not take for numbers it does not know
        { "output", "nan", 0.0f },  { "output", "inf", 0.0f }, { "erTrim", "OFF", -30.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (floatParameterFromText (c.id, c.text), c.value, 1e-6f) << c.id << " '" << c.text << "'";
}

TEST (ParameterText, HugeNumbersClampToTheRow)
{
    // 400 digits exceed what a double can hold, so the reader must still end at the row's limit
    // and not at infinity.
    EXPECT_EQ (floatParameterFromText ("output", juce::String::repeatedString ("9", 400)), 12.0f);
    EXPECT_EQ (floatParameterFromText ("output", "-" + juce::String::repeatedString ("9", 400)), -24.0f);
    // Here the number is too small for a double and must come out as plain 0.
    EXPECT_EQ (floatParameterFromText ("output", "0." + juce::String::repeatedString ("0", 400) + "1"), 0.0f);
}

TEST (ParameterText, EveryShownValueReadsBackToItself)
{
    // The value a typed display text gives is the value shown, to the display's precision.
    for (const auto& spec : kParameterSpecs)
    {
        if (spec.kind != kFloatKind)
            continue;
        const juce::String id (spec.id);
        // Half of the last digit shown: x and z show steps of 0.01, so 0.005; trims and output
        // show one decimal, so 0.05; whole percent gives 0.5. bright shows its decimals and is
        // held to 1e-4.
        const double precision = id == "x" || id == "z" ? 0.005 : id == "bright" ? 1e-4 : id.contains ("Trim") || id == "output" ? 0.05 : 0.5;
        // 401 points, both ends of the row included.
        for (int i = 0; i <= 400; ++i)
        {
            const float v = spec.min + (spec.max - spec.min) * (float) i / 400.0f;
            const auto shown = floatParameterText (id, v);
            const auto back = floatParameterFromText (id, shown);
            // The added 1e-5 leaves room for float rounding when a value lies right on a tie.
            EXPECT_NEAR (back, v, precision + 1e-5) << spec.id << " " << v << " '" << shown << "'";
            // Formatting again must give the same text, with one exception: a trim near -0.03
            // shows a signed 0.0 dB, reads back as 0 and then shows without the sign.
            EXPECT_EQ (floatParameterText (id, back), shown == minus + "0.0 dB" ? "0.0 dB" : shown) << spec.id << " " << v;
        }
    }
}

TEST (ParameterText, IntValueTexts)
{
    EXPECT_EQ (intParameterText ("room", 5), "Concert Hall");
    EXPECT_EQ (intParameterText ("room", 7), "Tracking Room");
    // An index without a name falls back to one fixed name per table: Tracking Room, Normal or
    // Full.
    EXPECT_EQ (intParameterText ("room", -1), "Tracking Room");
    EXPECT_EQ (intParameterText ("array", 2), "XY");
    EXPECT_EQ (intParameterText ("array", 3), "ORTF");
    EXPECT_EQ (intParameterText ("monitor", 4), "Mute");
    EXPECT_EQ (intParameterText ("monitor", 7), "Normal");
    EXPECT_EQ (intParameterText ("tailMode", 1), "Eco");
    EXPECT_EQ (intParameterText ("tailMode", 3), "Full");
    EXPECT_EQ (intParameterText ("tailMode", 400), "Full");
    // An id without a choice table shows the bare number.
    EXPECT_EQ (intParameterText ("other", 12), "12");
}

TEST (ParameterText, IntTextsReadBack)
{
    // With a choice table the text must be a name, in either case, or digits alone: "12a", " 2"
    // and "-3" all give 0. Digits too large for an int stop at INT_MAX.
    const TypedInt cases[] = {
        { "room", "concert hall", 5 }, { "room", "12", 12 },   { "room", "12a", 0 },   { "room", "", 0 },
        { "room", "Echo Chamber", 3 }, { "room", "-3", 0 },    { "room", " 2", 0 },    { "room", "99999999999999", INT_MAX },
        { "tailMode", "ECO", 1 },      { "tailMode", "full", 0 }, { "monitor", "mute", 4 }, { "monitor", "room only", 2 },
        { "array", "spaced pair", 1 }, { "array", "xy", 2 },   { "array", "7", 7 },
        // an int without a choice table reads its leading integer
        { "other", "  -12abc", -12 },  { "other", "+7", 7 },   { "other", "abc", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (intParameterFromText (c.id, c.text), c.index) << c.id << " '" << c.text << "'";

    EXPECT_EQ (choiceIndexFromText (kMonitorChoices, "DIRECT ONLY"), 3);
    // A number is returned as typed, whether or not its slot has a name.
    EXPECT_EQ (choiceIndexFromText (kMonitorChoices, "6"), 6);
    EXPECT_EQ (choiceIndexFromText (kMonitorChoices, ""), 0); // empty slots never match
}
