// Room art costs: loading a room folder of full-size sprites (decode, veil, crop, contact),
// a plate's first decode and a cached pick, one sprite's preparation, and projecting a point.
// Then hostile rooms, each loaded once: what the message thread pays whatever the folder
// holds (run with /usr/bin/time -v and --benchmark_filter to see a case's peak memory).
#include "support/StageFixture.h"
#include "ui/stage/art/SpritePreparation.h"
#include "ui/stage/art/StageAssets.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace sennwick::ui;
using namespace sennwick::test;

/** The fixture's room with 512 x 512 sprites and a 1920 x 1080 plate. */
struct FullSizeRoom
{
    FullSizeRoom()
    {
        folder = fixture.folder ("room0");
        StageFixture::writeRoom (folder, 0);
        const auto sprite = veiledSprite (512, 512, 20, { 150, 40, 210, 440 }, juce::Colour (0xff8090a0));
        for (const auto& file : StageFixture::roomFiles (folder))
            if (file.getFileName().endsWith ("_512.png"))
                StageFixture::writePng (file, sprite);

        juce::Image plate (juce::Image::RGB, 1920, 1080, true, juce::SoftwareImageType());
        juce::Graphics g (plate);
        g.setGradientFill ({ juce::Colours::darkslateblue, 0, 0, juce::Colours::orange, 1920, 1080, false });
        g.fillAll();
        StageFixture::writeJpeg (folder.getChildFile ("stage_1920.jpg"), plate);
    }

    StageFixture fixture;
    juce::File folder;
};

FullSizeRoom& room()
{
    static FullSizeRoom r;
    return r;
}

void loadRoom (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (loadStageAssets (room().folder));
}
BENCHMARK (loadRoom)->Unit (benchmark::kMillisecond);

void firstPlateDecode (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        StageAssets assets;
        assets.views[STAGE].plates = { { 1920, 1080, room().folder.getChildFile ("stage_1920.jpg") } };
        state.ResumeTiming();
        int w = 0, h = 0;
        benchmark::DoNotOptimize (&assets.pickPlate (STAGE, 1920, w, h));
    }
}
BENCHMARK (firstPlateDecode)->Unit (benchmark::kMillisecond);

void cachedPlatePick (benchmark::State& state)
{
    const auto assets = loadStageAssets (room().folder);
    int w = 0, h = 0;
    assets.pickPlate (STAGE, 1920, w, h);
    for (auto _ : state)
        benchmark::DoNotOptimize (&assets.pickPlate (STAGE, 1920, w, h));
}
BENCHMARK (cachedPlatePick);

void spriteVeilAndCrop (benchmark::State& state)
{
    const auto source = veiledSprite (512, 512, 20, { 150, 40, 210, 440 }, juce::Colour (0xff8090a0));
    for (auto _ : state)
    {
        StageSprite sprite;
        sprite.image = source.createCopy();
        removeShadowVeil (sprite.image);
        cropToVisible (sprite);
        benchmark::DoNotOptimize (sprite.image.getWidth());
    }
}
BENCHMARK (spriteVeilAndCrop)->Unit (benchmark::kMicrosecond);

void projectPoint (benchmark::State& state)
{
    const auto assets = loadStageAssets (room().folder);
    const auto camera = StageCamera::build (assets.views[STAGE].camera, 1920, 1080, 1440, 900, 2.0f);
    double point[3] { 1.0, 2.0, 0.0 };
    float pixels[2] {};
    for (auto _ : state)
    {
        point[0] += 1e-6;
        benchmark::DoNotOptimize (camera.projectToPixels (point, pixels));
    }
}
BENCHMARK (projectPoint);

/** The fixture's room with its files changed by damage. */
struct HostileRoom
{
    template <typename Damage>
    explicit HostileRoom (Damage damage)
    {
        folder = fixture.folder ("room0");
        StageFixture::writeRoom (folder, 0);
        damage (folder);
    }

    StageFixture fixture;
    juce::File folder;
};

juce::Array<juce::File> spriteFiles (const juce::File& folder)
{
    juce::Array<juce::File> sprites;
    for (const auto& file : StageFixture::roomFiles (folder))
        if (file.getFileName().endsWith ("_512.png") || file.getFileName().endsWith ("_256.png"))
            sprites.add (file);
    return sprites;
}

void loadHostile (benchmark::State& state, const HostileRoom& room)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (loadStageAssets (room.folder));
}

/** A cameras.json whose stage camera lists count resolutions of one plate. */
void writeManyResolutions (const juce::File& folder, int count)
{
    juce::StringArray entries;
    for (int i = 0; i < count; ++i)
        entries.add (StageFixture::resolution (1920 + i % 7, 1080, "stage_1920"));
    StageFixture::writeText (folder.getChildFile ("cameras.json"), "{ \"room\": 0, \"cameras\": { \"stage\": "
                                                                       + StageFixture::perspectiveCamera (entries.joinIntoString (", ")) + " } }");
}

// About 7 MB with 150,000 resolutions: over the text cap, so read as absent.
void cameras150kResolutions (benchmark::State& state)
{
    static const HostileRoom room ([] (const juce::File& folder) { writeManyResolutions (folder, 150000); });
    loadHostile (state, room);
}
BENCHMARK (cameras150kResolutions)->Unit (benchmark::kMillisecond)->Iterations (1);

// As many resolutions as fit under the text cap (about 21,000): only the first few are read.
void camerasFullOfResolutions (benchmark::State& state)
{
    static const HostileRoom room ([] (const juce::File& folder) {
        writeManyResolutions (folder, (int) (maxStageTextBytes / 49) - 100);
    });
    loadHostile (state, room);
}
BENCHMARK (camerasFullOfResolutions)->Unit (benchmark::kMillisecond)->Iterations (1);

// One sprite a valid 16384 x 16384 PNG (about 1 MB on disk).
void oneSprite16384 (benchmark::State& state)
{
    static const HostileRoom room ([] (const juce::File& folder) {
        StageFixture::writeLargePng (folder.getChildFile ("source_stage_off_512.png"), 16384, 16384);
    });
    loadHostile (state, room);
}
BENCHMARK (oneSprite16384)->Unit (benchmark::kMillisecond)->Iterations (1);

// Every sprite's header claims 16384 x 16384; the data is still the small sprite.
void everySpriteHeaderLies (benchmark::State& state)
{
    static const HostileRoom room ([] (const juce::File& folder) {
        for (const auto& file : spriteFiles (folder))
            StageFixture::patchPngSize (file, 16384, 16384);
    });
    loadHostile (state, room);
}
BENCHMARK (everySpriteHeaderLies)->Unit (benchmark::kMillisecond)->Iterations (1);

/** Every sprite a PNG of noise at the largest side the loader takes: data that compresses
    worst, and an alpha veil that the solid sprites have stretched. */
void writeNoiseSprites (const juce::File& folder)
{
    const int side = stageSpriteLimits.side;
    juce::Image noise (juce::Image::ARGB, side, side, false, juce::SoftwareImageType());
    juce::Random random (20261226);
    {
        juce::Image::BitmapData pixels (noise, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side * 4; ++x)
                pixels.getLinePointer (y)[x] = (juce::uint8) random.nextInt (256);
    }
    const auto first = spriteFiles (folder).getFirst();
    StageFixture::writePng (first, noise);
    for (const auto& file : spriteFiles (folder))
        if (file != first)
            first.copyFileTo (file);
}

/** cameras.json, sprites.json and style.json each at the text cap, as dense as JSON gets: an
    array of zeros inside what each file is read for. */
void writeDenseJson (const juce::File& folder)
{
    const auto zeros = [] (std::int64_t bytes) {
        juce::MemoryOutputStream out;
        out << "[0";
        for (std::int64_t i = 4; i + 2 < bytes; i += 2)
            out << ",0";
        out << "]";
        return out.toString();
    };
    const auto fill = maxStageTextBytes - 4096;
    StageFixture::writeText (folder.getChildFile ("cameras.json"),
                             "{ \"room\": 0, \"x\": " + zeros (fill) + ", \"cameras\": { \"stage\": "
                                 + StageFixture::perspectiveCamera (StageFixture::resolution (1920, 1080, "stage_1920")) + " } }");
    StageFixture::writeText (folder.getChildFile ("sprites.json"), "{ \"sprites\": " + zeros (fill) + " }");
    StageFixture::writeText (folder.getChildFile ("style.json"), "{ \"stage\": { \"emit\": " + zeros (fill) + " } }");
}

// A plate of noise at the plate side cap, decoded when a picture first asks for it (on the
// thread that builds the picture, or the player's message thread for its empty stage).
void firstPlateAtTheSideCap (benchmark::State& state)
{
    static const HostileRoom room ([] (const juce::File& folder) {
        const int side = stagePlateLimits.side;
        juce::Image noise (juce::Image::RGB, side, side, false, juce::SoftwareImageType());
        juce::Random random (20261227);
        {
            juce::Image::BitmapData pixels (noise, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side * 3; ++x)
                    pixels.getLinePointer (y)[x] = (juce::uint8) random.nextInt (256);
        }
        StageFixture::writeJpeg (folder.getChildFile ("noise.jpg"), noise);
    });
    for (auto _ : state)
    {
        state.PauseTiming();
        StageAssets assets;
        assets.views[STAGE].plates = { { 8192, 8192, room.folder.getChildFile ("noise.jpg") } };
        state.ResumeTiming();
        int w = 0, h = 0;
        benchmark::DoNotOptimize (&assets.pickPlate (STAGE, 8192, w, h));
    }
}

void everySpriteAtTheSideCap (benchmark::State& state)
{
    static const HostileRoom room (writeNoiseSprites);
    loadHostile (state, room);
}
BENCHMARK (everySpriteAtTheSideCap)->Unit (benchmark::kMillisecond)->Iterations (1);

void everyJsonAtTheTextCap (benchmark::State& state)
{
    static const HostileRoom room (writeDenseJson);
    loadHostile (state, room);
}
BENCHMARK (everyJsonAtTheTextCap)->Unit (benchmark::kMillisecond)->Iterations (1);

// Both at once: the costliest room the loader can be given.
void everythingAtItsCap (benchmark::State& state)
{
    static const HostileRoom room ([] (const juce::File& folder) {
        writeNoiseSprites (folder);
        writeDenseJson (folder);
    });
    loadHostile (state, room);
}
BENCHMARK (everythingAtItsCap)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (firstPlateAtTheSideCap)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace

// The room art loads on the message thread: this program's main thread is JUCE's.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
