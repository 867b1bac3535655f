#pragma once
#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

namespace sennwick::stage
{
/** The 16-byte identifier of an instance and of a stage. All bytes zero is the nil uuid. */
struct Uuid
{
    std::array<std::uint8_t, 16> bytes {};

    /** A freshly drawn random uuid (never nil). */
    static Uuid random();

    /** The uuid with all 16 bytes zero. */
    static constexpr Uuid nil() noexcept { return {}; }

    bool isNil() const noexcept;

    /** 32 lower-case hexadecimal digits, two per byte in byte order, no separators. */
    juce::String toString() const;

    friend bool operator== (const Uuid&, const Uuid&) = default;
    friend auto operator<=> (const Uuid&, const Uuid&) = default;
};

/** The uuid read from text as hex digit pairs (other characters skipped, missing bytes zero,
    bytes beyond 16 ignored), with no fallback: an unreadable text gives the nil uuid. */
Uuid uuidFromHexPairs (const juce::String& text);

/** Reads a uuid from its text: an empty text gives the fallback; otherwise hex digit pairs
    are read (other characters skipped, missing bytes zero, bytes beyond 16 ignored). A text
    that reads as all zero gives the nil uuid only when it is exactly 32 zero digits, else the
    fallback. */
Uuid parseUuid (const juce::String& text, const Uuid& fallback);
} // namespace sennwick::stage
