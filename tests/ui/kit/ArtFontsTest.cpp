/*
 * Checks the embedded Archivo typefaces from file to drawn font: the loader yields the right face,
 * the font accessors resolve to it, and the shared cache holds one typeface per file name. The
 * last test installs the look and feel that makes Archivo the default sans, then tears the
 * singletons down to see the system default return. The cache and the default look and feel are
 * shared by the whole process, so tests clear or record that state before they measure it.
 */
#include "ui/kit/ArchivoDefault.h"
#include "ui/kit/ArtFonts.h"
#include "ui/kit/Cache.h"

#include <gtest/gtest.h>

#include <set>

using namespace sennwick::ui::art;

namespace
{
struct Juce : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (Juce, EachEmbeddedFaceHasAFamilyOfItsOwn)
{
    // The family is not derivable from the file name: the Chrome file carries the family "Archivo
    // SemiBold".
    const std::pair<const char*, const char*> faces[] = {
        { "Archivo-SKCaption.ttf", "Archivo SKCaption" }, { "Archivo-SKLegend.ttf", "Archivo SKLegend" },
        { "Archivo-SKName.ttf", "Archivo SKName" },       { "Archivo-SKRead.ttf", "Archivo SKRead" },
        { "Archivo-SKTitle.ttf", "Archivo SKTitle" },     { "Archivo-SKTrack.ttf", "Archivo SKTrack" },
        { "Archivo-SKUnit.ttf", "Archivo SKUnit" },       { "Archivo-SKValue.ttf", "Archivo SKValue" },
        { "Archivo-Chrome.ttf", "Archivo SemiBold" },
    };
    std::set<juce::String> names;
    for (const auto& [file, family] : faces)
    {
        auto typeface = loadEmbeddedTypeface (file);
        ASSERT_NE (typeface, nullptr) << file;
        EXPECT_EQ (typeface->getName(), family);
        EXPECT_EQ (typeface->getStyle(), "Regular");
        names.insert (typeface->getName());
    }
    // A set drops repeats, so nine entries mean that no two files share a family name.
    EXPECT_EQ (names.size(), 9u);
    EXPECT_EQ (loadEmbeddedTypeface ("Archivo-SKValue.otf"), nullptr);
    EXPECT_EQ (loadEmbeddedTypeface ("deck@2x.png"), nullptr) << "not a typeface";

    // Each accessor takes only a height, so a wrong face behind one shows up in the family name.
    const std::pair<juce::Font (*) (float), const char*> accessors[] = {
        { unitFont, "Archivo SKUnit" },   { readFont, "Archivo SKRead" }, { trackFont, "Archivo SKTrack" },
        { valueFont, "Archivo SKValue" }, { nameFont, "Archivo SKName" }, { captionFont, "Archivo SKCaption" },
    };
    for (const auto& [accessor, family] : accessors)
    {
        const auto font = accessor (13.0f);
        EXPECT_EQ (font.getTypefaceName(), family);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }
}

TEST_F (Juce, TypefacesAreMadeOncePerFileAndMissingFilesFallBack)
{
    auto* cache = Cache::getInstance();
    EXPECT_EQ (cache, Cache::getInstance());
    // The size checks below count from zero, whatever was loaded before.
    cache->typefaces.clear();

    const auto a = valueFont (11.5f), b = valueFont (11.5f);
    EXPECT_EQ (cache->typefaces.size(), 1u);
    EXPECT_EQ (a.getTypefacePtr(), b.getTypefacePtr());
    EXPECT_EQ (a.getTypefacePtr(), cache->typefaces["Archivo-SKValue.ttf"]);

    const auto missing = artFont ("Archivo-Missing.ttf", 12.0f);
    EXPECT_FLOAT_EQ (missing.getHeight(), 12.0f);
    EXPECT_EQ (missing.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    // Asserted before the next line because operator[] would itself insert a null entry and so
    // hide a miss that was never cached.
    ASSERT_EQ (cache->typefaces.count ("Archivo-Missing.ttf"), 1u);
    EXPECT_EQ (cache->typefaces["Archivo-Missing.ttf"], nullptr);
    // A second request at another height finds the stored null, so the count stays at two: one
    // real face and one missing.
    artFont ("Archivo-Missing.ttf", 9.0f);
    EXPECT_EQ (cache->typefaces.size(), 2u);
}

TEST_F (Juce, ArchivoDefaultMakesTheDefaultSansArchivoUntilShutdown)
{
    // Read before the Archivo default is installed, as the name to expect again after teardown.
    const auto systemName = juce::Font (12.0f).getTypefacePtr()->getName();
    ASSERT_NE (systemName, "Archivo SKValue");

    auto* laf = ArchivoDefault::getInstance();
    EXPECT_EQ (laf, ArchivoDefault::getInstance());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laf);
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr()->getName(), "Archivo SKValue");
    EXPECT_EQ (juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain)
                   .getTypefacePtr()->getName(),
               "Archivo SKValue");

    auto* cache = Cache::getInstance();
    // Deletes the singletons the way JUCE does at shutdown, but while the test goes on, so the
    // next getInstance calls must build new ones.
    juce::DeletedAtShutdown::deleteAll();

    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (laf));
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr()->getName(), systemName);
    auto* fresh = ArchivoDefault::getInstance();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), fresh);
    auto* freshCache = Cache::getInstance();
    EXPECT_TRUE (freshCache->typefaces.empty());
    (void) cache;
}
