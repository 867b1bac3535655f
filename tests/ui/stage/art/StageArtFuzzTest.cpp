// Hostile room folders: the fixture's files damaged at random (seeded, so a failure can be
// replayed) and loaded again and again for a bounded time. Nothing may crash or hang; a room
// that cannot be used reads as not found, a damaged file as absent; the log holds the search
// line and the notes on standard error say which file was refused.
#include "ui/stage/art/StageFolderSearch.h"

#include "platform/support/PipeWatchdog.h"
#include "platform/support/ScopedVariable.h"
#include "ui/stage/support/StageFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <optional>
#include <random>

using namespace sennwick::ui;
using namespace sennwick::test;
using sennwick::testsupport::PipeWatchdog;
using sennwick::testsupport::ScopedVariable;

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}

void writeBytes (const juce::File& f, const Bytes& bytes)
{
    f.replaceWithData (bytes.data(), bytes.size());
}

/** One random damage to a file's bytes. */
Bytes damaged (Bytes bytes, std::mt19937& random)
{
    const auto pick = [&] (std::size_t n) { return n == 0 ? std::size_t (0) : std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
    const auto byte = [&] { return (std::uint8_t) std::uniform_int_distribution<int> (0, 255) (random); };

    switch (pick (8))
    {
        case 0: // flip a few bytes
            for (int i = 0, n = 1 + (int) pick (8); i < n && ! bytes.empty(); ++i)
                bytes[pick (bytes.size())] = byte();
            break;
        case 1: // cut
            bytes.resize (pick (bytes.size() + 1));
            break;
        case 2: // random bytes only
        {
            Bytes noise (pick (600));
            for (auto& b : noise)
                b = byte();
            return noise;
        }
        case 3: // huge sizes in an image header (PNG IHDR, or a JPEG frame header wherever one is)
            if (bytes.size() > 24 && bytes[1] == 'P')
                for (int i = 16; i < 24; ++i)
                    bytes[(size_t) i] = byte();
            for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
                if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
                    for (std::size_t k = i + 5; k < i + 9; ++k)
                        bytes[k] = byte() | 0x80;
            break;
        case 4: // deep nesting
        {
            const auto depth = 10 + pick (200000);
            Bytes deep (depth, pick (2) == 0 ? '[' : '{');
            bytes.insert (bytes.begin() + (std::ptrdiff_t) pick (bytes.size() + 1), deep.begin(), deep.end());
            break;
        }
        case 5: // JSON punctuation and numbers that do not fit
        {
            static const char* const pieces[] = { "1e999", "-1e999", "NaN", "\"", "]", "}", ",", ":", "null", "99999999999999999999", "\\u0000" };
            const std::string piece = pieces[pick (std::size(pieces))];
            bytes.insert (bytes.begin() + (std::ptrdiff_t) pick (bytes.size() + 1), piece.begin(), piece.end());
            break;
        }
        case 6: // a PNG header that lies about its size, its checksum made to match
            if (bytes.size() > 33 && bytes[1] == 'P' && std::equal (bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
            {
                const auto side = [&] { return (std::uint32_t) std::uniform_int_distribution<int> (1, pick (2) == 0 ? 70000 : 9000) (random); };
                const std::uint32_t w = side(), h = side();
                for (int i = 0; i < 4; ++i)
                {
                    bytes[(size_t) (16 + i)] = (std::uint8_t) (w >> (24 - 8 * i));
                    bytes[(size_t) (20 + i)] = (std::uint8_t) (h >> (24 - 8 * i));
                }
                const auto crc = (std::uint32_t) ::crc32 (0, bytes.data() + 12, 17);
                for (int i = 0; i < 4; ++i)
                    bytes[(size_t) (29 + i)] = (std::uint8_t) (crc >> (24 - 8 * i));
            }
            break;
        default: // duplicate a slice
            if (! bytes.empty())
            {
                const auto from = pick (bytes.size());
                const auto length = pick (bytes.size() - from + 1);
                Bytes slice (bytes.begin() + (std::ptrdiff_t) from, bytes.begin() + (std::ptrdiff_t) (from + length));
                bytes.insert (bytes.begin() + (std::ptrdiff_t) pick (bytes.size() + 1), slice.begin(), slice.end());
            }
            break;
    }
    return bytes;
}

std::vector<const StageSprite*> spritesOf (const StageAssets& a)
{
    std::vector<const StageSprite*> sprites { &a.pool, &a.poolWide };
    for (const auto& v : a.views)
        for (const auto* s : { &v.sourceOff, &v.sourceEmit, &v.sourceReflect, &v.listener, &v.listenerArrays[0],
                               &v.listenerArrays[1], &v.listenerArrays[2] })
            sprites.push_back (s);
    return sprites;
}
} // namespace

TEST (StageArtFuzz, DamagedFilesNeverCrashTheLoader)
{
    StageFixture fixture;
    const auto room = fixture.folder ("env/room3");
    StageFixture::writeRoom (room, 3);
    const auto log = fixture.root.getChildFile ("fuzz.log");
    ScopedVariable env ("SENNWICK_STAGE_ASSETS", fixture.root.getChildFile ("env").getFullPathName().toStdString());
    ScopedVariable logVariable ("SENNWICK_STAGE_LOG", log.getFullPathName().toStdString());
    ScopedVariable home ("HOME", fixture.folder ("home").getFullPathName().toStdString());

    const auto files = StageFixture::roomFiles (room);
    ASSERT_GT (files.size(), 20);

    const unsigned seed = 20261226;
    std::mt19937 random (seed);
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    // Bounded by time as well as rounds, so a slow (sanitised) build still ends promptly.
    CapturedErrors errors;
    while (rounds < 600 && std::chrono::steady_clock::now() - start < std::chrono::seconds (8))
    {
        ++rounds;
        const auto& file = files.getReference (std::uniform_int_distribution<int> (0, files.size() - 1) (random));
        const auto original = readBytes (file);
        // Now and then a named pipe in the file's place: opening it would wait for a writer.
        const bool pipe = std::uniform_int_distribution<int> (0, 15) (random) == 0;
        if (pipe)
        {
            file.deleteFile();
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        }
        else
            writeBytes (file, damaged (original, random));
        log.deleteFile();
        errors.clear();

        std::unique_ptr<StageAssets> assets;
        {
            PipeWatchdog watchdog (file.getFullPathName().toStdString(), std::chrono::seconds (20));
            assets = findStageFolder (3);
        }
        const auto logged = log.loadFileAsString();
        const auto noted = errors.written();
        SCOPED_TRACE ("seed " + std::to_string (seed) + ", round " + std::to_string (rounds) + ", " + file.getFileName().toStdString()
                      + (pipe ? " as a pipe" : ""));

        // The log holds the search's one line and nothing else.
        EXPECT_TRUE (logged.endsWith ("\r\n"));
        EXPECT_EQ (logged.indexOf ("\r\n"), logged.length() - 2) << logged;
        if (assets == nullptr)
        {
            // A pipe for cameras.json leaves no room to find; anything else is found and refused.
            const bool noCameras = pipe && file.getFileName() == "cameras.json";
            EXPECT_TRUE (logged.contains (noCameras ? "room 3: not found\r\n" : "room 3: not found (")) << logged;
        }
        else
        {
            EXPECT_EQ (assets->room, 3);
            EXPECT_TRUE (assets->hasAnyPlate());
            for (const auto* sprite : spritesOf (*assets))
                EXPECT_TRUE (! sprite->image.isValid() || sprite->image.getFormat() == juce::Image::ARGB);
            EXPECT_TRUE (assets->decodedBytesLeft() >= 0 && assets->decodedBytesLeft() <= maxStageDecodedBytes);

            // A sprite file that exists but gave no image is named in the notes (a file cut to
            // nothing was removed, and a missing sprite is not a fault).
            if (! pipe && file.existsAsFile() && file.getFileName().endsWith (".png") && file.getFileName().contains ("_"))
            {
                bool anyMissing = false;
                for (const auto* sprite : spritesOf (*assets))
                    anyMissing = anyMissing || ! sprite->image.isValid();
                EXPECT_TRUE (! anyMissing || file.getFileName().startsWith ("plan_") || noted.contains (file.getFileName())) << noted;
            }

            for (int view = 0; view < 2; ++view)
                for (const int wanted : { 1, 1000, 2000, 100000 })
                {
                    int w = 0, h = 0;
                    const auto& plate = assets->pickPlate (view, wanted, w, h);
                    EXPECT_TRUE (! plate.isValid() || plate.getFormat() == juce::Image::ARGB);
                    EXPECT_TRUE (w >= 0 && w <= maxStageDeclaredSide && h >= 0 && h <= maxStageDeclaredSide);
                }

            // The cameras project nothing outside finite numbers.
            for (const auto& view : assets->views)
            {
                const auto camera = StageCamera::build (view.camera, 1920, 1080, 1440, 900, 2.0f);
                float px[2] {};
                const double point[3] { 1.0, 2.0, 0.5 };
                const bool projected = camera.projectToPixels (point, px);
                EXPECT_TRUE (! projected || (std::isfinite (px[0]) && std::isfinite (px[1])));
            }
        }

        file.deleteFile();
        writeBytes (file, original);
    }
    EXPECT_GT (rounds, 0);
    std::cout << rounds << " damaged rooms loaded (seed " << seed << ")\n";
}
