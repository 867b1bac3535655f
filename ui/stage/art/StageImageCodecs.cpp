#include "ui/stage/art/StageImageCodecs.h"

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
} // namespace sennwick::ui
