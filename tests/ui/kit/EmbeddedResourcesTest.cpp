/*
 * Checks the table of embedded files and the lookups over it: by file name, by generated symbol
 * name and by index. Every entry must be found through both names with the same bytes, and every
 * PNG must decode to the size that the helpers here work out from its file name. Other tests cover
 * failing lookups, a name whose hash collides with a real one, and the alpha of decoded images.
 */
#include "ui/kit/EmbeddedResources.h"

#include <ArtData.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace sennwick::ui::art;

namespace
{
// Width and height of one panel picture at its two scales: w2 and h2 for the @2x file, w36 and h36
// for the @3.6x file.
struct PanelSize
{
    int w2, h2, w36, h36;
};

const std::map<juce::String, PanelSize>& panelSizes()
{
    // The larger sizes are listed because scaling by 1.8 does not give them reliably: dlamp and
    // hlamp are both 38 wide at @2x, yet 67 and 68 at @3.6x.
    static const std::map<juce::String, PanelSize> sizes {
        { "arc_00", { 208, 208, 375, 375 } },     { "arc_01", { 208, 208, 375, 375 } },
        { "arc_02", { 208, 208, 375, 375 } },     { "arc_10", { 208, 208, 375, 374 } },
        { "arc_11", { 208, 208, 375, 374 } },     { "arc_12", { 208, 208, 375, 374 } },
        { "chip", { 448, 160, 806, 288 } },       { "chiplamp", { 40, 40, 72, 72 } },
        { "dapply", { 164, 60, 295, 108 } },      { "deck", { 784, 1392, 1411, 2506 } },
        { "dlamp", { 38, 38, 67, 67 } },          { "dmeter", { 128, 24, 230, 43 } },
        { "drawer", { 2208, 488, 3974, 878 } },   { "drows", { 2112, 280, 3802, 504 } },
        { "drows_na", { 2112, 280, 3802, 504 } }, { "fkey_export", { 204, 72, 367, 130 } },
        { "fkey_loop", { 136, 72, 245, 130 } },   { "fkey_open", { 160, 72, 288, 130 } },
        { "footer", { 2880, 112, 5184, 202 } },   { "fplay", { 84, 84, 151, 151 } },
        { "ftime", { 1360, 24, 2448, 43 } },      { "hcap", { 36, 52, 65, 94 } },
        { "header", { 2880, 156, 5184, 281 } },   { "hkey_plan", { 108, 68, 194, 122 } },
        { "hkey_plots", { 140, 68, 252, 122 } },  { "hkey_scene_A", { 56, 60, 101, 108 } },
        { "hkey_scene_B", { 56, 60, 101, 108 } }, { "hkey_scene_C", { 56, 60, 101, 108 } },
        { "hkey_scene_D", { 56, 60, 101, 108 } }, { "hkey_stage", { 116, 68, 209, 122 } },
        { "hlamp", { 38, 38, 68, 68 } },          { "hseat", { 224, 24, 403, 43 } },
        { "jewel", { 68, 68, 122, 122 } },        { "key_lock", { 108, 84, 195, 151 } },
        { "key_roomonly", { 108, 84, 195, 151 } }, { "key_solo", { 108, 84, 195, 151 } },
        { "pointer", { 116, 116, 209, 209 } },
    };
    return sizes;
}

// The expected pixel size of an embedded PNG from its file name.
juce::Point<int> expectedSize (const juce::String& file)
{
    if (file == "orvane-mark-320.png")
        return { 203, 320 };
    // Knob frames share one size per scale, so they need no table entry: 192 x 1.8 = 345.6,
    // rounded to 346.
    if (file.startsWith ("knob_"))
        return file.endsWith ("_x36.png") ? juce::Point<int> (346, 346) : juce::Point<int> (192, 192);
    const auto art = file.upToFirstOccurrenceOf ("@", false, false);
    // at() throws for a name not in the table, so a new panel picture fails the test until its
    // size is entered.
    const auto& size = panelSizes().at (art);
    return file.endsWith ("@3.6x.png") ? juce::Point<int> (size.w36, size.h36) : juce::Point<int> (size.w2, size.h2);
}

juce::String symbolNameOf (const juce::String& file)
{
    juce::String symbol;
    for (auto c : file.replaceCharacter ('.', '_'))
        if ((c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '_')
            symbol += juce::String::charToString (c);
    return symbol;
}
} // namespace

TEST (EmbeddedResources, TableHoldsTheFilesInOrderWithTheirSymbolNames)
{
    // The 37 panel names at two scales make 74 files, which fill indices 2 to 75 and put the first
    // typeface at 76. Nine typefaces then lead to the knob frames at 85. Adding or removing a file
    // shifts every index after it.
    ASSERT_EQ (embeddedResourceCount(), 451);
    EXPECT_STREQ (embeddedFileName (0), "orvane-mark-320.png");
    EXPECT_STREQ (embeddedFileName (1), "orvane-wordmark-ondark.svg");
    EXPECT_STREQ (embeddedFileName (2), "arc_00@2x.png");
    EXPECT_STREQ (embeddedFileName (3), "arc_00@3.6x.png");
    EXPECT_STREQ (embeddedFileName (76), "Archivo-SKCaption.ttf");
    EXPECT_STREQ (embeddedFileName (84), "Archivo-Chrome.ttf");
    EXPECT_STREQ (embeddedFileName (85), "knob_secondary_000_x2.png");
    EXPECT_STREQ (embeddedFileName (86), "knob_secondary_000_x36.png");
    EXPECT_STREQ (embeddedFileName (450), "knob_secondary_lensidle_060_x36.png");
    // An index just past either end gives null rather than a neighbouring entry.
    EXPECT_EQ (embeddedFileName (451), nullptr);
    EXPECT_EQ (embeddedFileName (-1), nullptr);

    EXPECT_STREQ (embeddedResourceName (3), "arc_003_6x_png");
    std::set<std::string> files;
    for (int i = 0; i < embeddedResourceCount(); ++i)
    {
        EXPECT_EQ (juce::String (embeddedResourceName (i)), symbolNameOf (embeddedFileName (i))) << embeddedFileName (i);
        // insert reports false for a name already present, so this also proves the file names
        // unique.
        EXPECT_TRUE (files.insert (embeddedFileName (i)).second) << embeddedFileName (i);
    }
}

TEST (EmbeddedResources, EveryNameResolvesAndEveryPngDecodesToItsSize)
{
    for (int i = 0; i < embeddedResourceCount(); ++i)
    {
        const juce::String file (embeddedFileName (i));
        // Starting at -1 shows whether each lookup really wrote a size.
        int byFile = -1, bySymbol = -1;
        const char* bytes = findEmbeddedResource (file.toRawUTF8(), byFile);
        ASSERT_NE (bytes, nullptr) << file;
        EXPECT_GT (byFile, 4) << file;
        // Compares addresses, not contents: both names must lead to the same embedded block.
        EXPECT_EQ (namedResource (embeddedResourceName (i), bySymbol), bytes) << file;
        EXPECT_EQ (bySymbol, byFile);
        // The SVG and the typefaces are only looked up here, since they have no pixel size to
        // compare.
        if (! file.endsWith (".png"))
            continue;
        const auto image = decodeEmbeddedImage (file);
        ASSERT_TRUE (image.isValid()) << file;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB) << file;
        EXPECT_EQ (juce::Point<int> (image.getWidth(), image.getHeight()), expectedSize (file)) << file;
    }
}

TEST (EmbeddedResources, LookupIsExactAndCaseSensitive)
{
    int size = -1;
    EXPECT_NE (findEmbeddedResource ("deck@2x.png", size), nullptr);
    EXPECT_GT (size, 0);
    // Near misses: wrong case, another scale, the symbol name in place of the file name, nothing,
    // one character short and one too many.
    for (const char* wrong : { "Deck@2x.png", "deck@1x.png", "deck2x_png", "", "deck@2x.pn", "deck@2x.png " })
    {
        size = -1;
        EXPECT_EQ (findEmbeddedResource (wrong, size), nullptr) << wrong;
        // A failed lookup must set the size to 0, so a caller never keeps the length of an earlier
        // hit.
        EXPECT_EQ (size, 0) << wrong;
    }
    size = -1;
    EXPECT_EQ (findEmbeddedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    size = -1;
    EXPECT_NE (namedResource ("deck2x_png", size), nullptr);
    EXPECT_GT (size, 0);
    // The cast gives all three elements one type; a bare nullptr beside string literals would not
    // compile in this list.
    for (const char* wrong : { static_cast<const char*> (nullptr), "", "deck@2x.png" })
    {
        size = -1;
        EXPECT_EQ (namedResource (wrong, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, NameWithACollidingHashIsNotTakenForAResource)
{
    // "ck" and "dL" add the same to the x31 hash (31 x 99 + 107 = 31 x 100 + 76).
    int generated = 0, checked = -1;
    // The two names differ only in that pair of letters, at the same place, so their whole hashes
    // are equal and the generated function returns the deck picture for a name that does not
    // exist.
    const char* wrongHit = ArtData::getNamedResource ("dedL2x_png", generated);
    int deckSize = 0;
    const char* deck = namedResource ("deck2x_png", deckSize);
    EXPECT_EQ (wrongHit, deck) << "the generated switch matches by hash alone";
    // namedResource must therefore compare the name itself as well as find it.
    EXPECT_EQ (namedResource ("dedL2x_png", checked), nullptr);
    EXPECT_EQ (checked, 0);
}

TEST (EmbeddedResources, DecodingGivesArgbOrNothing)
{
    const auto deck = decodeEmbeddedImage ("deck@2x.png");
    EXPECT_EQ (deck.getWidth(), 784);
    EXPECT_EQ (deck.getHeight(), 1392);
    EXPECT_EQ (deck.getFormat(), juce::Image::ARGB);

    EXPECT_FALSE (decodeEmbeddedImage ("orvane-wordmark-ondark.svg").isValid());
    EXPECT_FALSE (decodeEmbeddedImage ("Archivo-SKValue.ttf").isValid());
    EXPECT_FALSE (decodeEmbeddedImage ("missing.png").isValid());

    // The lens strips are opaque light maps: alpha 255 everywhere after decoding.
    const auto lens = decodeEmbeddedImage ("knob_secondary_lens_000_x2.png");
    // Asserted because the loops below read 192 x 192 pixels straight from memory.
    ASSERT_EQ (lens.getWidth(), 192);
    ASSERT_EQ (lens.getHeight(), 192);
    const juce::Image::BitmapData data (lens, juce::Image::BitmapData::readOnly);
    int opaque = 0, lit = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 192; ++x)
        {
            // On a little-endian machine a JUCE ARGB pixel lies in memory as blue, green, red,
            // alpha, so byte 3 is the alpha and byte 0 the blue.
            opaque += data.getPixelPointer (x, y)[3] == 255;
            lit += data.getPixelPointer (x, y)[0] > 128;
        }
    EXPECT_EQ (opaque, 192 * 192);
    EXPECT_GT (lit, 0) << "the lens map carries light";

    // The body strip has transparent corners.
    const auto body = decodeEmbeddedImage ("knob_secondary_030_x36.png");
    EXPECT_EQ (body.getPixelAt (0, 0).getAlpha(), 0);
    // The middle of the 346-pixel frame, where the body must be solid.
    EXPECT_EQ (body.getPixelAt (173, 173).getAlpha(), 255);
}
