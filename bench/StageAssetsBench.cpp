// Room art costs: loading a room folder of full-size sprites (decode, veil, crop, contact),
// a plate's first decode and a cached pick, one sprite's preparation, and projecting a point.
#include "support/StageFixture.h"
#include "ui/stage/SpritePreparation.h"
#include "ui/stage/StageAssets.h"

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
} // namespace

BENCHMARK_MAIN();
