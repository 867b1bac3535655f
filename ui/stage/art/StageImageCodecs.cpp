#include "ui/stage/art/StageImageCodecs.h"

#include "platform/FileStatus.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <jpeglib.h>
#include <png.h>

namespace sennwick::ui
{
namespace
{
    struct ErrorExit
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    [[noreturn]] void leave (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<ErrorExit*> (info->err)->jump, 1);
    }

    // A warning means damaged data that the library would paper over with grey: refuse it.
    void onMessage (j_common_ptr info, int level)
    {
        if (level < 0)
            leave (info);
    }

    void silent (j_common_ptr) {}

    /** Where the decoder writes its rows: the first row and the bytes from one row to the next,
        or null when no memory could be had for that size. */
    using RowTarget = unsigned char* (*) (void* context, int width, int height, int& lineStride);

    /** Decodes blue, green, red, alpha rows into the memory target hands out once the header is
        read. Kept free of C++ objects, since the decoder's errors come back here through
        longjmp; target runs to its end before the decoder can fail again. */
    bool decodeBgra (const std::uint8_t* data, std::size_t size, int sideLimit, RowTarget target, void* context)
    {
        jpeg_decompress_struct info;
        ErrorExit error;

        info.err = jpeg_std_error (&error.manager);
        error.manager.error_exit = leave;
        error.manager.emit_message = onMessage;
        error.manager.output_message = silent;

        if (setjmp (error.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);
        // The extended colour space fills the fourth byte with 255: opaque, and so premultiplied.
        info.out_color_space = JCS_EXT_BGRA;

        if (info.image_width == 0 || info.image_height == 0 || info.image_width > (JDIMENSION) sideLimit
            || info.image_height > (JDIMENSION) sideLimit)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        jpeg_start_decompress (&info);
        int lineStride = 0;
        unsigned char* pixels = info.output_components == 4 && info.output_width == info.image_width
                                     && info.output_height == info.image_height
                                  ? target (context, (int) info.output_width, (int) info.output_height, lineStride)
                                  : nullptr;
        if (pixels == nullptr)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels + (std::size_t) lineStride * info.output_scanline;
            jpeg_read_scanlines (&info, &row, 1);
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);
        return true;
    }

    struct JpegImage
    {
        juce::Image image;
        bool outOfMemory = false;
    };

    unsigned char* jpegRows (void* context, int width, int height, int& lineStride)
    {
        auto& out = *static_cast<JpegImage*> (context);
        out.image = newStageImage (width, height);
        if (! out.image.isValid())
        {
            out.outOfMemory = true;
            return nullptr;
        }
        juce::Image::BitmapData pixels (out.image, juce::Image::BitmapData::writeOnly);
        lineStride = pixels.lineStride;
        return pixels.data;
    }

    bool isJpeg (const juce::MemoryBlock& bytes)
    {
        const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
        return bytes.getSize() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
    }

    bool isPng (const juce::MemoryBlock& bytes)
    {
        static constexpr std::uint8_t signature[8] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        return bytes.getSize() >= 8 && std::equal (signature, signature + 8, static_cast<const std::uint8_t*> (bytes.getData()));
    }
} // namespace

juce::Image newStageImage (int width, int height)
{
    // The framework measures an image's bytes in an int.
    if (width <= 0 || height <= 0 || (std::int64_t) width * height > std::numeric_limits<int>::max() / 4)
        return {};
    try
    {
        juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        return pixels.data != nullptr ? image : juce::Image();
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

juce::Image decodeStageJpeg (const std::uint8_t* data, std::size_t size, int sideLimit, bool* outOfMemory)
{
    if (data == nullptr || size == 0)
        return {};

    JpegImage out;
    const bool decoded = decodeBgra (data, size, sideLimit, jpegRows, &out);
    if (outOfMemory != nullptr)
        *outOfMemory = out.outOfMemory;
    return decoded ? out.image : juce::Image();
}

juce::Image decodeStagePng (const std::uint8_t* data, std::size_t size, int sideLimit, bool* outOfMemory)
{
    if (data == nullptr || size == 0)
        return {};

    // The library's simplified reader keeps its error jumps to itself and reports failure.
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    if (png.width == 0 || png.height == 0 || png.width > (png_uint_32) sideLimit || png.height > (png_uint_32) sideLimit)
    {
        png_image_free (&png);
        return {};
    }

    auto image = newStageImage ((int) png.width, (int) png.height);
    if (! image.isValid())
    {
        png_image_free (&png);
        if (outOfMemory != nullptr)
            *outOfMemory = true;
        return {};
    }

    // Blue, green, red, alpha is the image's own byte order: the rows are decoded in place.
    png.format = PNG_FORMAT_BGRA;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    if (png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < image.getWidth(); ++x)
            reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride)->premultiply();
    }
    return image;
}

juce::Image decodeStageImage (const juce::File& file, const StageImageLimits& limits, std::int64_t* bytesLeft, juce::String* failure)
{
    const auto fail = [failure] (const juce::String& why) {
        if (failure != nullptr)
            *failure = why;
        return juce::Image();
    };

    // Opened only after asking what the path is (a pipe would block the open), and read once.
    const auto fileBytes = file == juce::File() ? std::nullopt : platform::regularFileSize (file.getFullPathName().toStdString());
    if (! fileBytes)
        return fail ("not a readable file");
    if (*fileBytes > (std::uint64_t) limits.fileBytes)
        return fail (refusedImageReason (file, limits));
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return fail ("not a readable file");
    juce::MemoryBlock bytes;
    try
    {
        in.readIntoMemoryBlock (bytes, limits.fileBytes + 1);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("not enough memory to read it");
    }

    // The size its header declares, from the bytes read, before any pixel memory is taken.
    if (const auto reason = refusedImageReason (bytes, limits); reason.isNotEmpty())
        return fail (reason);
    juce::MemoryInputStream header (bytes, false);
    const auto size = *stageImageStreamSize (header);
    const auto pixelBytes = (std::int64_t) size[0] * size[1] * 4;
    if (bytesLeft != nullptr && pixelBytes > *bytesLeft)
        return fail ("its " + juce::String (size[0]) + " x " + juce::String (size[1]) + " pixels would take the room's images past "
                     + juce::String (maxStageDecodedBytes / (1024 * 1024)) + " MiB");

    // Both decoders give premultiplied ARGB software images, the one format of the room art.
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    bool outOfMemory = false;
    auto image = isJpeg (bytes) ? decodeStageJpeg (data, bytes.getSize(), limits.side, &outOfMemory)
               : isPng (bytes)  ? decodeStagePng (data, bytes.getSize(), limits.side, &outOfMemory)
                                : juce::Image();
    if (! image.isValid())
        return fail (outOfMemory ? "not enough memory to decode it" : "does not decode");
    if (bytesLeft != nullptr)
        *bytesLeft -= pixelBytes;
    return image;
}
} // namespace sennwick::ui
