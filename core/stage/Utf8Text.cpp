/*
 * Converts between juce::String and UTF-8 bytes in fixed-width fields. Writing encodes one code
 * point at a time and stops before the first that would not fit. Reading finds the end of the
 * text, then checks each sequence against the range its lead byte allows, so that only well-formed
 * UTF-8 reaches juce::String.
 */
#include "core/stage/Utf8Text.h"
#include <cstring>

namespace sennwick::stage::utf8
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

bool isContinuation (std::uint8_t b) noexcept { return (b & 0xc0) == 0x80; }

/** The accepted range of the second byte after lead byte b (RFC 3629), and the sequence length;
    length 0 for a byte that cannot start a sequence. */
struct LeadInfo
{
    int length;
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

// The narrowed second-byte ranges reject bad values early: e0 and f0 exclude overlong forms, ed
// excludes surrogates, and f4 excludes values above U+10FFFF. c0, c1 and f5 upwards can't start a
// sequence.
LeadInfo leadInfo (std::uint8_t b) noexcept
{
    if (b < 0x80) return { 1, 0, 0 };
    if (b >= 0xc2 && b <= 0xdf) return { 2, 0x80, 0xbf };
    if (b == 0xe0) return { 3, 0xa0, 0xbf };
    if (b == 0xed) return { 3, 0x80, 0x9f };
    if (b >= 0xe1 && b <= 0xef) return { 3, 0x80, 0xbf };
    if (b == 0xf0) return { 4, 0x90, 0xbf };
    if (b >= 0xf1 && b <= 0xf3) return { 4, 0x80, 0xbf };
    if (b == 0xf4) return { 4, 0x80, 0x8f };
    return { 0, 0, 0 };
}
} // namespace

void appendCodePoint (std::string& out, juce::juce_wchar c)
{
    // Unsigned, so a negative wide character also counts as too large and is replaced.
    auto cp = static_cast<std::uint32_t> (c);
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        cp = replacementCharacter;

    if (cp < 0x80)
    {
        out += static_cast<char> (cp);
    }
    else if (cp < 0x800)
    {
        // U+00E9 gives c3 a9: 0xe9 >> 6 is 3, and the low six bits are 0x29.
        out += static_cast<char> (0xc0 | (cp >> 6));
        out += static_cast<char> (0x80 | (cp & 0x3f));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char> (0xe0 | (cp >> 12));
        out += static_cast<char> (0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (cp & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (cp >> 18));
        out += static_cast<char> (0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (cp & 0x3f));
    }
}

std::string cutToBytes (const juce::String& text, std::size_t maxBytes)
{
    std::string out;
    std::string one;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        one.clear();
        appendCodePoint (one, p.getAndAdvance());
        // Stops for good at the first character that doesn't fit, even if a later one is shorter,
        // so the result is always an unbroken start of the text.
        if (out.size() + one.size() > maxBytes)
            break;
        out += one;
    }
    return out;
}

void writeField (std::uint8_t* field, std::size_t width, const juce::String& text)
{
    std::memset (field, 0, width);
    // Without this return, width - 1 would wrap round to a huge limit.
    if (width == 0)
        return;
    const auto bytes = cutToBytes (text, width - 1);
    std::memcpy (field, bytes.data(), bytes.size());
}

juce::String readField (const std::uint8_t* field, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && field[n] != 0)
        ++n;
    return decodeValidated (field, n);
}

juce::String decodeValidated (const std::uint8_t* bytes, std::size_t n)
{
    std::string clean;
    clean.reserve (n);
    std::size_t i = 0;

    while (i < n)
    {
        const auto lead = leadInfo (bytes[i]);
        // Only one byte is skipped, so decoding resumes at the very next one.
        if (lead.length == 0)
        {
            clean += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        if (lead.length == 1)
        {
            clean += static_cast<char> (bytes[i++]);
            continue;
        }

        // Accept as many bytes of the sequence as are well formed; stop at the first that is not.
        std::size_t good = 1;
        while (good < static_cast<std::size_t> (lead.length) && i + good < n)
        {
            const auto b = bytes[i + good];
            const bool ok = good == 1 ? (b >= lead.secondLow && b <= lead.secondHigh) : isContinuation (b);
            if (! ok)
                break;
            ++good;
        }

        // For e2 82 41, good stops at 2: the two bytes become one U+FFFD and 41 is then read as
        // "A". With e2 82 at the end of the input, nothing is added.
        if (good == static_cast<std::size_t> (lead.length))
            clean.append (reinterpret_cast<const char*> (bytes + i), good);
        else if (i + good < n)
            clean += "\xef\xbf\xbd"; // broken in the middle of the text
        // else: a character cut off by the end of the field; dropped

        i += good;
    }

    return juce::String::fromUTF8 (clean.data(), static_cast<int> (clean.size()));
}
} // namespace sennwick::stage::utf8
