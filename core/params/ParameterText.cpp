#include "core/params/ParameterText.h"

#include "core/params/ParameterTable.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>

namespace sennwick::params
{
namespace
{
    constexpr juce::juce_wchar kMinusSign = 0x2212;

    // The framework's float-to-int conversion: nearest, ties to even.
    int nearest (float v) { return juce::roundToInt ((double) v); }

    /** The choice table of an int parameter, or an empty span. */
    std::span<const char* const> choicesFor (const juce::String& id)
    {
        if (id == "room")     return kRoomChoices;
        if (id == "array")    return kArrayChoices;
        if (id == "monitor")  return kMonitorChoices;
        if (id == "tailMode") return kTailModeChoices;
        return {};
    }

    /** The decimal value of a non-empty text of digits only, saturating at INT_MAX; -1 for any
        other text. */
    int digitsOnlyValue (const juce::String& text)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789"))
            return -1;
        long long value = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            value = std::min<long long> (value * 10 + (*p - '0'), INT_MAX);
        return (int) value;
    }

    /** The leading decimal integer: blanks skipped, an optional sign, then digits; no digits
        give 0. Saturates at the int range. */
    int leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();
        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        const bool negative = *p == '-' || *p == kMinusSign;
        if (negative || *p == '+')
            ++p;
        long long value = 0;
        while (*p >= '0' && *p <= '9')
            value = std::min<long long> (value * 10 + (*p++ - '0'), (long long) INT_MAX + 1);
        return (int) std::clamp<long long> (negative ? -value : value, INT_MIN, INT_MAX);
    }

    /** The number at the start of text (after blanks): an optional sign ("-", U+2212 or "+"),
        digits with an optional decimal point. No digits give 0. Any unit after it is ignored. */
    double leadingNumber (juce::String::CharPointerType p)
    {
        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        const bool negative = *p == '-' || *p == kMinusSign;
        if (negative || *p == '+')
            ++p;
        while (juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        // Digits and the point are ASCII, so the bytes from here on can be read directly.
        const std::string_view rest (p.getAddress());
        std::size_t length = 0;
        bool seenPoint = false, seenDigit = false;
        for (; length < rest.size(); ++length)
        {
            const char c = rest[length];
            if (c >= '0' && c <= '9')
                seenDigit = true;
            else if (c == '.' && ! seenPoint)
                seenPoint = true;
            else
                break;
        }
        if (! seenDigit)
            return 0.0;
        double value = 0.0;
        if (std::from_chars (rest.data(), rest.data() + length, value, std::chars_format::fixed).ec == std::errc::result_out_of_range)
        {
            // Too large for a double (the caller's clamp takes it to the range's end) or too
            // small to be anything but zero.
            const auto integerPart = rest.substr (0, std::min (rest.find ('.'), length));
            value = integerPart.find_first_not_of ('0') != std::string_view::npos ? HUGE_VAL : 0.0;
        }
        return negative ? -value : value;
    }

    /** The plain value per unit shown: x and z are shown in percent of their 0 .. 1 scale. */
    double unitsShownScale (const juce::String& id) { return id == "x" || id == "z" ? 0.01 : 1.0; }
} // namespace

juce::String formatSignedNumber (double value, int decimals)
{
    const juce::String magnitude (std::abs (value), decimals);
    return value < -0.00001 ? juce::String::charToString (kMinusSign) + magnitude : magnitude;
}

juce::String floatParameterText (const juce::String& id, float value)
{
    if (id == "x")
    {
        const auto n = nearest (std::abs (value) * 100.0f);
        if (n == 0)
            return "C";
        return juce::String (value < 0.0f ? "L " : "R ") + juce::String (n) + " %";
    }
    if (id == "z")
        return juce::String (nearest (value * 100.0f)) + " %";
    if (id == "erTrim" || id == "tailTrim")
        return value <= -29.95 ? juce::String ("OFF") : formatSignedNumber (value, 1) + " dB";
    if (id == "output")
        return formatSignedNumber (value, 1) + " dB";
    if (id == "bright")
        return formatSignedNumber (value, 0) + " %";
    return juce::String (nearest (value)) + " %";
}

float floatParameterFromText (const juce::String& id, const juce::String& typed)
{
    const auto* spec = findParameterSpec (id.toRawUTF8());
    const auto text = typed.trim();
    double value = 0.0;

    if ((id == "erTrim" || id == "tailTrim") && text.equalsIgnoreCase ("OFF"))
    {
        value = spec != nullptr ? spec->min : -30.0;
    }
    else if (id == "x" && text.equalsIgnoreCase ("C"))
    {
        value = 0.0;
    }
    else if (id == "x" && (text.startsWithIgnoreCase ("L") || text.startsWithIgnoreCase ("R")))
    {
        // "L 35 %" is left of centre, "R 20 %" right of it; the letter gives the side.
        const auto magnitude = std::abs (leadingNumber (text.getCharPointer() + 1));
        value = (text.startsWithIgnoreCase ("L") ? -magnitude : magnitude) * unitsShownScale (id);
    }
    else
    {
        value = leadingNumber (text.getCharPointer()) * unitsShownScale (id);
    }

    return spec != nullptr ? clampToRow (*spec, (float) value) : (float) value;
}

juce::String intParameterText (const juce::String& id, int index)
{
    const auto choices = choicesFor (id);
    if (choices.empty())
        return juce::String (index);
    if (index >= 0 && index < (int) choices.size() && *choices[(size_t) index] != 0)
        return choices[(size_t) index];
    return choices[0];
}

int choiceIndexFromText (std::span<const char* const> choices, const juce::String& text)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (*choices[i] != 0 && text.equalsIgnoreCase (choices[i]))
            return (int) i;
    return std::max (digitsOnlyValue (text), 0);
}

int intParameterFromText (const juce::String& id, const juce::String& text)
{
    const auto choices = choicesFor (id);
    return choices.empty() ? leadingInteger (text) : choiceIndexFromText (choices, text);
}
} // namespace sennwick::params
