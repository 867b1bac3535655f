#include "core/stage/Uuid.h"
#include "platform/Random.h"

namespace sennwick::stage
{
Uuid Uuid::random()
{
    // The kernel's generator rather than a time-seeded one: two instances created in the same
    // millisecond must never draw the same identity, or one would be taken for a copy.
    Uuid u;
    do
    {
        platform::randomBytes (u.bytes.data(), u.bytes.size());
        u.bytes[6] = static_cast<std::uint8_t> ((u.bytes[6] & 0x0f) | 0x40); // version 4
        u.bytes[8] = static_cast<std::uint8_t> ((u.bytes[8] & 0x3f) | 0x80); // variant 1
    } while (u.isNil());
    return u;
}

bool Uuid::isNil() const noexcept
{
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

juce::String Uuid::toString() const
{
    return juce::String::toHexString (bytes.data(), static_cast<int> (bytes.size()), 0);
}

namespace
{
int hexDigitValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9') return static_cast<int> (c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int> (c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int> (c - 'A' + 10);
    return -1;
}

/** Hex digit pairs in order; other characters skipped, a lone last digit dropped, missing
    bytes zero, bytes beyond 16 ignored. */
Uuid readHexPairs (const juce::String& text)
{
    Uuid u;
    std::size_t byteIndex = 0;
    int high = -1;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && byteIndex < u.bytes.size();)
    {
        const auto v = hexDigitValue (p.getAndAdvance());
        if (v < 0)
            continue;
        if (high < 0)
        {
            high = v;
        }
        else
        {
            u.bytes[byteIndex++] = static_cast<std::uint8_t> ((high << 4) | v);
            high = -1;
        }
    }
    return u;
}
} // namespace

Uuid uuidFromHexPairs (const juce::String& text)
{
    return readHexPairs (text);
}

Uuid parseUuid (const juce::String& text, const Uuid& fallback)
{
    if (text.isEmpty())
        return fallback;

    const auto u = readHexPairs (text);
    if (! u.isNil())
        return u;

    const bool exactlyNilText = text.length() == 32 && text.containsOnly ("0");
    return exactlyNilText ? Uuid::nil() : fallback;
}
} // namespace sennwick::stage
