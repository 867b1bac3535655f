#pragma once
#include <juce_core/juce_core.h>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sennwick::stage
{
/** UTF-8 helpers for the texts that travel between instances in fixed-width fields.

    Writing cuts a text at a character boundary, so a field never ends in half a character.
    Reading never looks past the field's width and validates the bytes before they become a
    juce::String: other builds may cut in the middle of a character (an incomplete sequence at
    the very end is dropped), and any other ill-formed sequence (stray continuation bytes,
    overlong forms, surrogates, values above U+10FFFF) becomes one U+FFFD per maximal ill-formed
    part. All functions are safe on any thread and take no lock. */
namespace utf8
{
/** Appends the UTF-8 form of a code point (an invalid one is written as U+FFFD). */
void appendCodePoint (std::string& out, juce::juce_wchar c);

/** The longest start of text's UTF-8 form that is at most maxBytes long and ends on a
    character boundary. */
std::string cutToBytes (const juce::String& text, std::size_t maxBytes);

/** Writes cutToBytes (text, width - 1) into a field of width bytes, zero-filling the rest, so
    the field always ends in at least one zero byte. */
void writeField (std::uint8_t* field, std::size_t width, const juce::String& text);

/** The text of a zero-filled field: its bytes up to the first zero or to width, whichever
    comes first, validated as described above. */
juce::String readField (const std::uint8_t* field, std::size_t width);

/** Validates n bytes of UTF-8 (see above) and turns them into text. */
juce::String decodeValidated (const std::uint8_t* bytes, std::size_t n);
} // namespace utf8
} // namespace sennwick::stage
