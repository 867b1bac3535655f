#include "ui/kit/ArtFonts.h"

#include "ui/kit/Cache.h"
#include "ui/kit/EmbeddedResources.h"

namespace sennwick::ui::art
{
juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName)
{
    int size = 0;
    const char* bytes = findEmbeddedResource (fileName.toRawUTF8(), size);
    if (bytes == nullptr)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (bytes, (size_t) size);
}

juce::Font artFont (const juce::String& fileName, float height)
{
    auto& entry = Cache::getInstance()->typefaces[fileName];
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
