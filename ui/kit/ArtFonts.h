#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded typefaces, made once per file and kept in the art cache. Message thread only.
namespace sennwick::ui::art
{
/** True when the bytes start like a TrueType or OpenType font with a plausible table
    directory. JUCE's FreeType wrapper crashes on bytes it cannot open, so nothing else
    reaches it. */
bool looksLikeFontFile (const char* bytes, int size) noexcept;

/** A new typeface from an embedded font file, or null when it is missing or unreadable. */
juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName);

/** A font of an embedded typeface at a height in pixels; the default typeface at that height
    when the file is missing or unreadable (tried again on the next call). */
juce::Font artFont (const juce::String& fileName, float height);

juce::Font unitFont (float height);    ///< "Archivo-SKUnit.ttf"
juce::Font readFont (float height);    ///< "Archivo-SKRead.ttf"
juce::Font trackFont (float height);   ///< "Archivo-SKTrack.ttf"
juce::Font valueFont (float height);   ///< "Archivo-SKValue.ttf"
juce::Font nameFont (float height);    ///< "Archivo-SKName.ttf"
juce::Font captionFont (float height); ///< "Archivo-SKCaption.ttf"
} // namespace sennwick::ui::art
