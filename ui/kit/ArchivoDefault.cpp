#include "ui/kit/ArchivoDefault.h"

#include "ui/kit/ArtFonts.h"
#include "ui/kit/EmbeddedResources.h"

namespace sennwick::ui::art
{
std::atomic<ArchivoDefault*> ArchivoDefault::instance { nullptr };

ArchivoDefault* ArchivoDefault::getInstance()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (auto* existing = instance.load())
        return existing;
    // What the destructor reaches (JUCE's desktop, typeface cache and glyph cache) is made
    // before this, if it is not yet, and so deleted after it at shutdown: the destructor finds
    // them alive rather than making new ones that JUCE would never delete.
    juce::Desktop::getInstance();
    juce::Typeface::clearTypefaceCache();
    auto* made = new ArchivoDefault();
    instance.store (made);
    return made;
}

ArchivoDefault::ArchivoDefault()
{
    int size = 0;
    const char* bytes = findEmbeddedResource ("Archivo-SKValue.ttf", size);
    if (looksLikeFontFile (bytes, size))
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (bytes, (size_t) size))
            setDefaultSansSerifTypeface (typeface);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

ArchivoDefault::~ArchivoDefault()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Fonts resolved through this look-and-feel stay in JUCE's typeface cache; drop them so
    // the default sans-serif name resolves to the system's typeface again.
    juce::Typeface::clearTypefaceCache();
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}
} // namespace sennwick::ui::art
