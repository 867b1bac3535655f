/*
 * Checks that arbitrary bytes become valid text and that text can be shortened to a byte limit
 * without breaking a character. Fixed tables pin the exact results, then random input runs through
 * decoding and cutting together. Expected values are raw UTF-8 bytes, so they don't depend on the
 * source file's encoding.
 */
#include "core/stage/Utf8Text.h"
#include <gtest/gtest.h>
#include <random>

using namespace sennwick::stage;

namespace
{
juce::String decode (const std::string& bytes)
{
    return utf8::decodeValidated (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
}

const std::string fffd = "\xef\xbf\xbd";
} // namespace

TEST (Utf8Text, DecodeTable)
{
    // An incomplete character at the very end vanishes, while broken bytes elsewhere become
    // U+FFFD. Some literals are split because a hex escape would swallow a following hex digit
    // such as "b".
    const std::pair<std::string, std::string> cases[] = {
        { "plain", "plain" },
        { "\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb8", "\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb8" }, // 2, 3 and 4 bytes
        { "ab\xc3", "ab" },                     // cut at the end: dropped
        { "ab\xf0\x9f\x8e", "ab" },             // cut 4-byte character: dropped
        { "a\xc3" "b", "a" + fffd + "b" },      // broken in the middle
        { "\x80\xbf", fffd + fffd },            // stray continuation bytes
        { "\xc0\xaf", fffd + fffd },            // overlong '/'
        { "\xe0\x80\xaf", fffd + fffd + fffd }, // overlong three-byte form
        { "\xed\xa0\x80", fffd + fffd + fffd }, // a surrogate
        { "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd }, // above U+10FFFF
        { "\xf5\x80", fffd + fffd },
        { "\xe9\x9f" "x", fffd + "x" },         // one U+FFFD for the maximal broken part
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (decode (in), juce::String::fromUTF8 (out.data(), (int) out.size())) << in;
}

TEST (Utf8Text, CutNeverSplitsACharacter)
{
    const auto text = juce::String::fromUTF8 ("a\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb8z");
    // The characters end at bytes 1, 3, 6, 10 and 11, so a limit of 5 falls inside the third and
    // keeps only 3 bytes.
    const std::pair<size_t, std::string> cases[] = {
        { 0, "" }, { 1, "a" }, { 2, "a" }, { 3, "a\xc3\xa9" }, { 5, "a\xc3\xa9" }, { 6, "a\xc3\xa9\xe9\x9f\xb3" },
        { 9, "a\xc3\xa9\xe9\x9f\xb3" }, { 10, "a\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb8" },
        { 11, "a\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb8z" }, { 100, "a\xc3\xa9\xe9\x9f\xb3\xf0\x9f\x8e\xb8z" },
    };
    for (const auto& [limit, out] : cases)
        EXPECT_EQ (utf8::cutToBytes (text, limit), out) << limit;
}

TEST (Utf8Text, RandomBytesAlwaysDecodeToValidText)
{
    // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    std::mt19937 rng (3);
    for (int round = 0; round < 2000; ++round)
    {
        std::string bytes ((size_t) (rng() % 40), '\0');
        // About three bytes in four are 0x80 or above, which makes broken sequences frequent.
        for (auto& c : bytes)
            c = (char) (rng() % 2 ? 0x80 + rng() % 0x80 : rng() % 0x100);
        const auto text = decode (bytes);
        const auto back = text.toStdString();
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (back.c_str(), (int) back.size()));
        // At most 39 bytes, each replaced by a three-byte U+FFFD, give 117, so a limit of 1000
        // must leave the text whole.
        EXPECT_EQ (utf8::cutToBytes (text, 1000), back);
    }
}
