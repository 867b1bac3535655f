/*
 * Builds throwaway room folders and image files for tests. A StageFixture owns a folder under the
 * system's temporary directory from construction to destruction, while the static writers work on
 * whatever file or folder they are given. writeRoom combines them into a complete small room:
 * camera text from the JSON helpers, plates and sprites from solidImage and veiledSprite. Two
 * further functions make PNG files by hand, one with very many pixels at little memory cost and
 * one whose header declares another size than its pixel data has.
 */
#include "StageFixture.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace sennwick::test
{
// Reads the four bytes as they are stored, so the image must have four bytes per pixel; in an RGB
// image p[3] would belong to the next pixel. The colour of an ARGB image is stored premultiplied
// and is not converted back.
Bgra bytesAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto* p = data.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

// Writes the bytes unconverted, so the caller gives premultiplied values: no colour byte above the
// alpha. Each value is cut to eight bits, so 256 would become 0.
void setBytes (juce::Image& image, int x, int y, Bgra bgra)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    auto* p = data.getPixelPointer (x, y);
    for (size_t c = 0; c < 4; ++c)
        p[c] = (juce::uint8) bgra[c];
}

juce::Image solidImage (int w, int h, Bgra bgra)
{
    // The image is not cleared, since the loop writes each pixel. The software image type keeps
    // the pixels in plain memory, whatever the platform's native type is.
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setBytes (image, x, y, bgra);
    return image;
}

// The veil is black, which is valid premultiplied colour at any alpha. The object is written over
// it with alpha 255, whatever alpha the colour has, and must lie inside the image because nothing
// clips it.
juce::Image veiledSprite (int w, int h, int veilAlpha, juce::Rectangle<int> object, juce::Colour colour)
{
    auto image = solidImage (w, h, { 0, 0, 0, veilAlpha });
    for (int y = object.getY(); y < object.getBottom(); ++y)
        for (int x = object.getX(); x < object.getRight(); ++x)
            setBytes (image, x, y, { colour.getBlue(), colour.getGreen(), colour.getRed(), 255 });
    return image;
}

StageFixture::StageFixture()
    // A fresh name per fixture: test programs run side by side must never share one.
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sennwick-stage-" + juce::Uuid().toString()))
{
    root.createDirectory();
}

StageFixture::~StageFixture()
{
    // Removes everything below root, including files that a test added itself, so no path from a
    // fixture may be used after it is gone.
    root.deleteRecursively();
}

juce::File StageFixture::folder (const juce::String& relative) const
{
    auto f = root.getChildFile (relative);
    f.createDirectory();
    return f;
}

void StageFixture::writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    // Written as UTF-8 without a byte order mark, and the line endings stay as they are in the
    // text.
    file.replaceWithText (text, false, false, nullptr);
}

namespace
{
    void writeImage (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream on an existing file continues at its end, so the old file must go
        // first or the new image would follow the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        jassert (out.openedOk());
        format.writeImageToStream (image, out);
    }

    // extra is a piece of JSON that must end in a comma and a space, because the next key follows
    // it directly. resolutions holds one or more objects already joined by commas.
    juce::String cameraObject (const char* type, const juce::String& extra, const juce::String& resolutions)
    {
        // Looking straight down from 10 m: camera x = world x, camera y = world y,
        // camera z = world z - 10.
        return juce::String ("{ \"type\": \"") + type + "\", " + extra
             + "\"pixel_aspect\": [1, 1], \"world_to_camera\": [[1,0,0,0],[0,1,0,0],[0,0,1,-10],[0,0,0,1]], "
               "\"resolutions\": ["
             + resolutions + "] }";
    }
} // namespace

void StageFixture::writePng (const juce::File& file, const juce::Image& image)
{
    juce::PNGImageFormat png;
    writeImage (file, image, png);
}

void StageFixture::writeJpeg (const juce::File& file, const juce::Image& image)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    // JPEG has no alpha channel, hence the conversion. It is also lossy, so pixels read back may
    // differ a little from those passed in.
    writeImage (file, image.convertedToFormat (juce::Image::RGB), jpeg);
}

namespace
{
    // Most significant byte first, as PNG requires: 1000 is 0x000003e8 and becomes 00 00 03 e8.
    void bigEndian32 (std::uint8_t* out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = (std::uint8_t) (value >> (24 - 8 * i));
    }

    /** One PNG chunk: length, type, data, CRC of type and data. */
    void writeChunk (juce::OutputStream& out, const char* type, const std::uint8_t* data, std::size_t size)
    {
        // Four bytes of length, four of type, the data, then four of checksum. The length field
        // counts the data alone, while the checksum runs over type and data, size + 4 bytes.
        std::vector<std::uint8_t> chunk (8 + size + 4);
        bigEndian32 (chunk.data(), (std::uint32_t) size);
        std::memcpy (chunk.data() + 4, type, 4);
        // IEND passes a null pointer with size 0, and memcpy must not be given a null pointer even
        // for no bytes.
        if (size > 0)
            std::memcpy (chunk.data() + 8, data, size);
        bigEndian32 (chunk.data() + 8 + size, (std::uint32_t) ::crc32 (0, chunk.data() + 4, (uInt) (size + 4)));
        out.write (chunk.data(), chunk.size());
    }
} // namespace

// Compresses the picture row by row, so memory holds one row and a 1 MiB output buffer instead of
// all pixels; 10000 x 10000 RGBA pixels would take 400 MB. Unlike writeImage it does not create
// the parent folder, which must exist.
void StageFixture::writeLargePng (const juce::File& file, int w, int h)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    static constexpr std::uint8_t signature[8] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, 8);
    // The last three of the 13 bytes stay 0: standard compression, standard filtering and no
    // interlacing.
    std::uint8_t header[13] {};
    bigEndian32 (header, (std::uint32_t) w);
    bigEndian32 (header + 4, (std::uint32_t) h);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    writeChunk (out, "IHDR", header, sizeof (header));

    // Every row: filter byte 0, then the same grey pixels.
    std::vector<std::uint8_t> row (1 + (std::size_t) w * 4, 128);
    row[0] = 0;
    // Byte 0 is the filter, so the first pixel takes bytes 1 to 4 and its alpha is byte 4, the
    // next one's byte 8.
    for (std::size_t i = 4; i < row.size(); i += 4)
        row[i] = 255;
    std::vector<std::uint8_t> compressed (1 << 20);
    z_stream z {};
    deflateInit (&z, 1);
    // One pass more than there are rows: the pass at y == h brings no input and only finishes the
    // stream.
    for (int y = 0; y <= h; ++y)
    {
        const bool last = y == h;
        // Set once per row, outside the inner loop, because deflate moves next_in and avail_in
        // forward itself.
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : (uInt) row.size();
        int status = Z_OK;
        do
        {
            z.next_out = compressed.data();
            z.avail_out = (uInt) compressed.size();
            status = deflate (&z, last ? Z_FINISH : Z_NO_FLUSH);
            // Deflate often keeps its output back for several rows, and then no chunk is written.
            // A reader joins all IDAT chunks into one stream, so they may be split anywhere.
            if (const auto produced = compressed.size() - z.avail_out; produced > 0)
                writeChunk (out, "IDAT", compressed.data(), produced);
        } while (last ? status == Z_OK : z.avail_out == 0);
    }
    // During rows a full output buffer means that more may be waiting, so the loop above goes
    // round again. In the last pass Z_OK means unfinished, and Z_STREAM_END ends it.
    deflateEnd (&z);
    writeChunk (out, "IEND", nullptr, 0);
}

void StageFixture::patchPngSize (const juce::File& file, int w, int h)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    // The signature takes 8 bytes and the chunk length 4, so the type stands at 12, the width at
    // 16, the height at 20 and the checksum at 29 to 32: 33 bytes in all.
    jassert (bytes.getSize() > 33 && std::memcmp (b + 12, "IHDR", 4) == 0);
    bigEndian32 (b + 16, (std::uint32_t) w);
    bigEndian32 (b + 20, (std::uint32_t) h);
    // The checksum covers the type and the 13 header bytes, 17 in all. It must be renewed after
    // the size, or a reader would reject the header before it looks at the size.
    bigEndian32 (b + 29, (std::uint32_t) ::crc32 (0, b + 12, 17));
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::String StageFixture::resolution (int w, int h, const juce::String& plate)
{
    return "{ \"w\": " + juce::String (w) + ", \"h\": " + juce::String (h) + ", \"plate\": \"" + plate + "\" }";
}

juce::String StageFixture::orthoCamera (const juce::String& resolutions, double orthoScale)
{
    return cameraObject ("ORTHO", "\"sensor_fit\": \"AUTO\", \"ortho_scale\": " + juce::String (orthoScale) + ", ", resolutions);
}

juce::String StageFixture::perspectiveCamera (const juce::String& resolutions)
{
    return cameraObject ("PERSP", "\"lens_mm\": 50, \"sensor_width_mm\": 36, \"sensor_height_mm\": 24, \"clip_start\": 0.1, ",
                         resolutions);
}

void StageFixture::writeRoom (const juce::File& folder, int room)
{
    folder.createDirectory();
    // The widths are listed out of order, 3840, 960, 1920, so code that reads them cannot rely on
    // the file's order.
    const auto stagePlates = resolution (3840, 2160, "stage_3840") + ", " + resolution (960, 540, "stage_960") + ", "
                           + resolution (1920, 1080, "stage_1920");
    writeText (folder.getChildFile ("cameras.json"),
               "{ \"room\": " + juce::String (room) + ", \"cameras\": { \"stage\": " + perspectiveCamera (stagePlates)
                   + ", \"plan\": " + orthoCamera (resolution (1000, 1000, "plan_1000")) + " } }");

    // The plates hold 16 x 9 pixels, and the plan 10 x 10, whatever size cameras.json declares. A
    // test that needs the declared size must write its own plate, as writeFramedRoom does.
    for (const auto* name : { "stage_960", "stage_1920", "stage_3840" })
        writeJpeg (folder.getChildFile (juce::String (name) + ".jpg"), solidImage (16, 9, { 40, 30, 20, 255 }));
    writePng (folder.getChildFile ("plan_1000.png"), solidImage (10, 10, { 10, 20, 30, 255 }));

    // The object is 24 x 48 pixels in a 64 x 64 image, over a faint veil of alpha 20. Its 48 rows
    // match the 1.6 m at 30 pixels per metre given in sprites.json.
    const auto solid = veiledSprite (64, 64, 20, { 20, 8, 24, 48 }, juce::Colour (0xff8090a0));
    const auto light = veiledSprite (32, 32, 0, { 8, 8, 16, 16 }, juce::Colour (0xffffe0c0));
    for (const auto* name : { "source_stage_off", "listener_stage", "source_plan_off", "listener_plan", "listener_stage_ortf",
                              "listener_stage_spaced", "listener_stage_xy", "listener_plan_ortf", "listener_plan_spaced",
                              "listener_plan_xy" })
        writePng (folder.getChildFile (juce::String (name) + "_512.png"), solid);
    for (const auto* name : { "source_stage_emit", "source_plan_emit", "source_stage_reflect", "source_plan_reflect", "pool" })
        writePng (folder.getChildFile (juce::String (name) + "_512.png"), light);
    writePng (folder.getChildFile ("pool_wide_256.png"), light);

    // Only two of the sixteen sprite images get an entry here; the others exist as files without
    // data.
    writeText (folder.getChildFile ("sprites.json"),
               "{ \"surfaceZ\": 0.25, \"sprites\": ["
               "{ \"file\": \"source_stage_off_512.png\", \"anchor\": [32, 60], \"anchorTop\": [32, 8], \"topWorldZ\": 1.6,"
               "  \"pixelsPerMetre\": 30, \"objectHeightM\": 1.6, \"beamBasePx\": [32, 20], \"beamTopPx\": [32, 10] },"
               "{ \"file\": \"pool_wide_256.png\", \"poolRadiusM\": 0.4, \"poolGuideRadiusM\": 0.7 }"
               "] }");
    writeText (folder.getChildFile ("style.json"), "{ \"stage\": { \"emit\": 2.0 }, \"plan\": { \"whiteFrom\": 0.05 } }");
}

juce::Array<juce::File> StageFixture::roomFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;
    // Lists the files directly in the folder, without going into subfolders.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        files.add (entry.getFile());
    // The order in which a directory is listed depends on the file system, so sorting makes
    // results comparable between runs and machines.
    files.sort();
    return files;
}
} // namespace sennwick::test
