#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <iostream>
#include <sstream>

namespace sennwick::test
{
/** Raw premultiplied bytes of one pixel: blue, green, red, alpha. */
using Bgra = std::array<int, 4>;

Bgra bytesAt (const juce::Image& image, int x, int y);
void setBytes (juce::Image& image, int x, int y, Bgra bgra);

/** A w x h premultiplied ARGB software image filled with one byte value per channel. */
juce::Image solidImage (int w, int h, Bgra bgra);

/** A solid sprite with a faint veil: every pixel has alpha veilAlpha, except an opaque
    rectangle (the object) of the given colour. */
juce::Image veiledSprite (int w, int h, int veilAlpha, juce::Rectangle<int> object, juce::Colour colour);

/** What is written to standard error (std::cerr) while the object lives. */
class CapturedErrors
{
public:
    CapturedErrors() : saved (std::cerr.rdbuf (text.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf (saved); }
    CapturedErrors (const CapturedErrors&) = delete;
    CapturedErrors& operator= (const CapturedErrors&) = delete;

    juce::String written() const { return juce::String (text.str()); }
    void clear() { text.str ({}); }

private:
    std::ostringstream text;
    std::streambuf* saved;
};

/** A temporary folder, removed with everything in it when the fixture goes. Writes the small
    room folders every stage test reads. */
class StageFixture
{
public:
    StageFixture();
    ~StageFixture();

    juce::File root;

    /** root/relative, created as a folder. */
    juce::File folder (const juce::String& relative) const;

    static void writeText (const juce::File& file, const juce::String& text);
    static void writePng (const juce::File& file, const juce::Image& image);
    static void writeJpeg (const juce::File& file, const juce::Image& image);

    /** A valid w x h PNG of one opaque grey, written a row at a time so that no image of that
        size is ever held: a 16384 x 16384 file is about 1 MB. */
    static void writeLargePng (const juce::File& file, int w, int h);

    /** Rewrites the size in a PNG's header, with the header's checksum made to match, so that
        only the pixel data gives the lie away. */
    static void patchPngSize (const juce::File& file, int w, int h);

    /** A camera object (JSON text) looking down -z from 10 m above the origin, axes aligned,
        with plates named name_W (JSON resolutions as given). */
    static juce::String orthoCamera (const juce::String& resolutions, double orthoScale = 20.0);
    static juce::String perspectiveCamera (const juce::String& resolutions);

    /** A resolution entry. */
    static juce::String resolution (int w, int h, const juce::String& plate);

    /** A complete small room in folder: cameras.json naming room (perspective STAGE camera with
        JPEG plates of widths 960, 1920 and 3840 written widest first, orthographic PLAN camera
        with one PNG plate), sprites.json in its object form with surfaceZ, solid sprites with a
        veil ring, additive sprites, and style.json. The plate images are small; only their
        declared sizes are large. */
    static void writeRoom (const juce::File& folder, int room);

    /** Every file of a room written by writeRoom, for the tests that damage them. */
    static juce::Array<juce::File> roomFiles (const juce::File& folder);

    JUCE_DECLARE_NON_COPYABLE (StageFixture)
};
} // namespace sennwick::test
