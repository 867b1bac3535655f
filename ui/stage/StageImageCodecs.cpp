/*
 * Turns JPEG and PNG bytes in memory into premultiplied ARGB software images, with a null image
 * for empty or undecodable input. The JPEG path has two stages: a C-style decoder fills a malloc'd
 * RGB buffer, then its caller copies that into the image and frees it. The split keeps longjmp
 * from skipping destructors. The PNG path lets libpng's simplified reader fill a vector and
 * premultiplies while copying. Both check the sides between reading the header and allocating
 * pixels.
 */
#include "ui/stage/StageImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include <vector>

namespace sennwick::ui
{
namespace
{
    // manager has to stay the first member: libjpeg hands back a pointer to it, and leave casts
    // that pointer to the whole ErrorExit to reach jump.
    struct ErrorExit
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // libjpeg requires that its error_exit handler does not return. The jump lands at the setjmp
    // in decodeRgb, which then yields 1 and takes the cleanup branch.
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

    /** Decodes into a malloc'd RGB buffer. Kept free of C++ objects, since the decoder's
        errors come back here through longjmp. */
    unsigned char* decodeRgb (const std::uint8_t* data, std::size_t size, int sideLimit, int& width, int& height)
    {
        jpeg_decompress_struct info;
        ErrorExit error;
        // Volatile because it changes after setjmp; otherwise its value after a longjmp would be
        // indeterminate and the cleanup could not rely on it. While still null, free ignores it.
        unsigned char* volatile pixels = nullptr;

        info.err = jpeg_std_error (&error.manager);
        error.manager.error_exit = leave;
        error.manager.emit_message = onMessage;
        error.manager.output_message = silent;

        // Armed before the first decoder call, since leave jumps here. A stream cut at row 40 of
        // 100 arrives with pixels set, and the partly filled buffer is freed.
        if (setjmp (error.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            std::free (pixels);
            return nullptr;
        }

        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);
        // Goes between the two calls: reading the header sets a default output colour space, and
        // starting the decoder fixes the choice.
        info.out_color_space = JCS_RGB;

        if (info.image_width == 0 || info.image_height == 0 || info.image_width > (JDIMENSION) sideLimit
            || info.image_height > (JDIMENSION) sideLimit)
        {
            jpeg_destroy_decompress (&info);
            return nullptr;
        }

        jpeg_start_decompress (&info);
        if (info.output_components != 3)
        {
            jpeg_destroy_decompress (&info);
            return nullptr;
        }

        const std::size_t stride = (std::size_t) info.output_width * 3;
        pixels = static_cast<unsigned char*> (std::malloc (stride * info.output_height));
        if (pixels == nullptr)
        {
            jpeg_destroy_decompress (&info);
            return nullptr;
        }

        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels + stride * info.output_scanline;
            jpeg_read_scanlines (&info, &row, 1);
        }

        // Finishing can still raise an error and jump to the cleanup, so width and height are
        // written only once it has passed.
        jpeg_finish_decompress (&info);
        width = (int) info.output_width;
        height = (int) info.output_height;
        jpeg_destroy_decompress (&info);
        return pixels;
    }
} // namespace

juce::Image decodeStageJpeg (const std::uint8_t* data, std::size_t size, int sideLimit)
{
    if (data == nullptr || size == 0)
        return {};

    int width = 0, height = 0;
    unsigned char* rgb = decodeRgb (data, size, sideLimit, width, height);
    if (rgb == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            const unsigned char* in = rgb + (std::size_t) y * (std::size_t) width * 3;
            auto* out = pixels.getLinePointer (y);
            for (int x = 0; x < width; ++x, in += 3, out += pixels.pixelStride)
            {
                // ARGB in memory: blue, green, red, alpha.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        }
    }
    std::free (rgb);
    return image;
}

juce::Image decodeStagePng (const std::uint8_t* data, std::size_t size, int sideLimit)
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

    // Chosen before PNG_IMAGE_SIZE, which depends on it: four bytes per pixel, so 100 by 50 takes
    // 20000 bytes.
    png.format = PNG_FORMAT_BGRA;
    const auto width = (int) png.width, height = (int) png.height;
    std::vector<std::uint8_t> pixels (PNG_IMAGE_SIZE (png));
    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* in = pixels.data() + (std::size_t) y * (std::size_t) width * 4;
        auto* line = out.getLinePointer (y);
        for (int x = 0; x < width; ++x, in += 4)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (line + x * out.pixelStride);
            // libpng delivers straight alpha here, while a JUCE ARGB image holds colour already
            // multiplied by alpha.
            p->setARGB (in[3], in[2], in[1], in[0]);
            p->premultiply();
        }
    }
    return image;
}
} // namespace sennwick::ui
