/*
 * Orders two version texts part by part, comparing digits as text so that their length has no
 * limit. An empty version on either side is never newer.
 */
#include "ui/kit/UpdateVersion.h"

namespace orvane::updates
{
namespace
{
    bool isDigits (const juce::String& part)
    {
        return part.isNotEmpty() && part.containsOnly ("0123456789");
    }

    // Compares two digit strings by value without converting them: a part from the network may
    // be longer than any integer type holds.
    int compareDigits (const juce::String& a, const juce::String& b)
    {
        // Drops leading zeros but keeps the last character, so "007" becomes "7" and "000" becomes
        // "0". After that the longer text is the larger number, and equal lengths compare digit by
        // digit.
        auto strip = [] (const juce::String& s)
        {
            int i = 0;
            while (i < s.length() - 1 && s[i] == '0')
                ++i;
            return s.substring (i);
        };

        const auto x = strip (a), y = strip (b);
        if (x.length() != y.length())
            return x.length() < y.length() ? -1 : 1;

        return x.compare (y);
    }
} // namespace

bool isNewerVersion (const juce::String& latest, const juce::String& running)
{
    if (latest.isEmpty() || running.isEmpty())
        return false;

    const auto a = juce::StringArray::fromTokens (latest.trim(), ".", "");
    const auto b = juce::StringArray::fromTokens (running.trim(), ".", "");

    // "1.10" is newer than "1.9" because 10 has more digits than 9, while "2.0" against "2"
    // compares 0 with the filled-in "0" and is not newer.
    for (int i = 0; i < std::max (a.size(), b.size()); ++i)
    {
        const auto x = i < a.size() ? a[i].trim() : juce::String ("0");
        const auto y = i < b.size() ? b[i].trim() : juce::String ("0");

        const int order = (isDigits (x) && isDigits (y)) ? compareDigits (x, y) : x.compare (y);
        if (order != 0)
            return order > 0;
    }

    return false;
}
} // namespace orvane::updates
