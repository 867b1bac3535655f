/*
 * Turns embedded font files into JUCE fonts, keeping one typeface per file name in the shared
 * Cache. A request runs from a per-file helper to artFont, which on a cache miss has the bytes
 * found, checked and handed to JUCE. If that yields no typeface, the caller still gets a plain
 * default font at the requested height.
 */
#include "ui/kit/ArtFonts.h"

#include "ui/kit/Cache.h"
#include "ui/kit/EmbeddedResources.h"

namespace sennwick::ui::art
{
bool looksLikeFontFile (const char* bytes, int size) noexcept
{
    if (bytes == nullptr || size < 12)
        return false;
    const auto* b = reinterpret_cast<const juce::uint8*> (bytes);
    const auto tag = juce::ByteOrder::bigEndianInt (b);
    if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4f54544fu /* OTTO */)
        return false;
    // Table directory: numTables at 4, then 16-byte records of tag, check, offset, length.
    const int tables = juce::ByteOrder::bigEndianShort (b + 4);
    // The directory must fit before its records are read: 10 tables need 12 + 160 = 172 bytes.
    if (tables <= 0 || 12 + 16 * tables > size)
        return false;
    for (int i = 0; i < tables; ++i)
    {
        const auto* record = b + 12 + 16 * i;
        // Widened to 64 bits because the sum of two 32-bit fields could wrap and pass the bounds
        // check.
        const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (record + 8);
        const auto length = (juce::int64) juce::ByteOrder::bigEndianInt (record + 12);
        if (offset + length > size)
            return false;
    }
    return true;
}

juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName)
{
    int size = 0;
    const char* bytes = findEmbeddedResource (fileName.toRawUTF8(), size);
    if (! looksLikeFontFile (bytes, size))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (bytes, (size_t) size);
}

juce::Font artFont (const juce::String& fileName, float height)
{
    auto& entry = Cache::getInstance()->typefaces[fileName];
    // A failed load leaves the entry null, so the next request for that name tries again.
    if (entry == nullptr)
        entry = loadEmbeddedTypeface (fileName);
    if (entry != nullptr)
        return juce::Font (entry).withHeight (height);
    return juce::Font (height, juce::Font::plain);
}

juce::Font unitFont (float height) { return artFont ("Archivo-SKUnit.ttf", height); }
juce::Font readFont (float height) { return artFont ("Archivo-SKRead.ttf", height); }
juce::Font trackFont (float height) { return artFont ("Archivo-SKTrack.ttf", height); }
juce::Font valueFont (float height) { return artFont ("Archivo-SKValue.ttf", height); }
juce::Font nameFont (float height) { return artFont ("Archivo-SKName.ttf", height); }
juce::Font captionFont (float height) { return artFont ("Archivo-SKCaption.ttf", height); }
} // namespace sennwick::ui::art
