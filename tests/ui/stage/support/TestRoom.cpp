/*
 * Builds stage rooms in memory, with the sources, renderer and picture comparison that go with
 * them. makeTestRoom draws small sprites with juce::Graphics, gives both views the same plates and
 * hands back shared assets; makeTestRenderer derives the look from those assets and passes both,
 * with the sources, to a renderer. Plates are the one part kept on disk: plateFile holds them in a
 * process-wide cache behind a mutex, so rooms that ask for equal widths share files.
 */
#include "TestRoom.h"

#include <cmath>
#include <algorithm>
#include <map>
#include <mutex>

namespace sennwick::ui::testing
{
namespace
{
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// A body: an opaque rounded figure with a faint halo (coverage below 16) around it.
juce::Image bodyImage (juce::Colour colour)
{
    auto image = blank (40, 80);
    juce::Graphics g (image);
    // 0.04 of 255 is about 10, which keeps the halo under 16. The body goes on second and covers
    // columns 6 to 34 and rows 4 to 78; standing() takes its anchors from those rows, so the two
    // must change together.
    g.setColour (colour.withAlpha (0.04f));
    g.fillRoundedRectangle (0.0f, 0.0f, 40.0f, 80.0f, 12.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (6.0f, 4.0f, 28.0f, 74.0f, 10.0f);
    return image;
}

juce::Image glowImage (int w, int h, float alpha)
{
    auto image = blank (w, h);
    juce::Graphics g (image);
    // The radius runs from the centre to the left edge, so it is half the width whatever the
    // height. At 40 x 80 the light fades out 20 pixels above and below the centre, well inside the
    // ellipse; at 40 x 24 the ellipse cuts it off after 12 of those 20 pixels, while it is still
    // visible.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), w * 0.5f, h * 0.5f,
                                             juce::Colours::transparentWhite, 0.0f, h * 0.5f, true));
    g.fillEllipse (0.0f, 0.0f, (float) w, (float) h);
    return image;
}

StageSprite sprite (juce::Image image, std::array<float, 2> anchor, float pixelsPerMetre, bool emissive)
{
    StageSprite s;
    s.image = std::move (image);
    s.anchor = anchor;
    s.pixelsPerMetre = pixelsPerMetre;
    s.emissive = emissive;
    return s;
}

StageSprite standing (juce::Image image, bool emissive)
{
    // Both anchors sit on the middle column, at the body's foot (row 78) and head (row 4). The 74
    // rows between them at 100 pixels per metre make the 0.74 m of topWorldZ.
    auto s = sprite (std::move (image), { 20.0f, 78.0f }, 100.0f, emissive);
    s.hasTop = true;
    s.anchorTop = { 20.0f, 4.0f };
    s.topWorldZ = 0.74f;
    return s;
}

int plateHeight (int width)
{
    // Rounded to the nearest row: 720 gives 422, and 1000 gives 586 from 586.1.
    return (int) std::lround (width * 422.0 / 720.0);
}

// Plates are found by path, so each width is written once per process.
juce::File plateFile (int width)
{
    static std::mutex lock;
    static std::map<int, juce::File> files;
    // Removed again when the process ends.
    static const struct Folder
    {
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("sennwick-renderer-test-" + juce::String (juce::Time::currentTimeMillis())
                                             + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
        Folder() { file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
    } folder;
    const std::lock_guard guard (lock);
    if (auto found = files.find (width); found != files.end())
        return found->second;

    const int height = plateHeight (width);
    const float k = (float) width / 720.0f;
    auto plate = blank (width, height);
    {
        juce::Graphics g (plate);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff302a40), 0, 0, juce::Colour (0xff0c1018), 0, (float) height, false));
        g.fillAll();
        g.setColour (juce::Colour (0xff403850));
        for (int x = 0; x < 720; x += 48)
            g.drawLine ((float) x * k, 200.0f * k, (float) (x * 2 - 360) * k, 422.0f * k, 1.5f * k);
    }
    auto file = folder.file.getChildFile ("plate" + juce::String (width) + ".png");
    // Declared after the guard, so destroyed before it: the file is flushed and closed before the
    // lock opens and another thread can be handed its path.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (plate, out);
    return files[width] = file;
}

StageCameraSpec stageCamera()
{
    // At (0, -8, 4) looking down toward the stage centre; camera x along world x.
    StageCameraSpec camera;
    camera.lensMm = 30.0;
    camera.sensorWidthMm = 36.0;
    camera.clipStart = 0.1;
    const double c = 2.0 / std::sqrt (5.0), s = 1.0 / std::sqrt (5.0);
    // The last column moves the eye to the origin: for (0, -8, 4) the second row gives -8s + 4c +
    // 8s - 4c = 0. The world origin lands at (0, 0, -8.94), on the axis, since the camera looks
    // along its own -z.
    camera.worldToCamera = { { { 1, 0, 0, 0 }, { 0, s, c, 8 * s - 4 * c }, { 0, -c, s, -(8 * c + 4 * s) }, { 0, 0, 0, 1 } } };
    return camera;
}

StageCameraSpec planCamera()
{
    StageCameraSpec camera;
    camera.ortho = true;
    camera.orthoScale = 12.0;
    // The eye is at (0, 2, 10) with axes aligned to the world's, so the floor point (0, 2, 0)
    // lands at (0, 0, -10), in the middle of the view.
    camera.worldToCamera = { { { 1, 0, 0, 0 }, { 0, 1, 0, -2 }, { 0, 0, 1, -10 }, { 0, 0, 0, 1 } } };
    return camera;
}
} // namespace

std::shared_ptr<const StageAssets> makeTestRoom (bool withPoolWide, std::vector<int> plateWidths)
{
    auto assets = std::make_shared<StageAssets>();
    // Plates are listed narrowest first whatever order the caller gave. A width given twice makes
    // two entries that name the same file.
    std::sort (plateWidths.begin(), plateWidths.end());
    std::vector<PlateEntry> plates;
    for (int w : plateWidths)
        plates.push_back ({ w, plateHeight (w), plateFile (w) });
    for (int v = 0; v < 2; ++v)
    {
        auto& view = assets->views[(size_t) v];
        view.camera = v == STAGE ? stageCamera() : planCamera();
        view.hasCamera = true;
        view.plates = plates;
        view.sourceOff = standing (bodyImage (juce::Colour (0xff8a8494)), false);
        view.sourceEmit = standing (glowImage (40, 80, 0.9f), true);
        view.sourceReflect = sprite (glowImage (40, 24, 0.6f), { 20.0f, 12.0f }, 50.0f, true);
        view.listener = sprite (bodyImage (juce::Colour (0xffc0c4d0)), { 20.0f, 78.0f }, 60.0f, false);
        // Only the XY array has a sprite: the others fall back to the plain listener.
        view.listenerArrays[2] = sprite (bodyImage (juce::Colour (0xffd0a060)), { 20.0f, 78.0f }, 50.0f, false);
    }
    assets->views[STAGE].contactHeight = 0.78f;
    assets->views[STAGE].contactOffset = { 0.0f, 74.0f };
    assets->pool = sprite (glowImage (64, 64, 1.0f), { 32.0f, 32.0f }, 64.0f, true);
    // Same size and scale as the plain pool, so only the weaker light (0.7 against 1.0) tells the
    // two apart in a picture.
    if (withPoolWide)
        assets->poolWide = sprite (glowImage (64, 64, 0.7f), { 32.0f, 32.0f }, 64.0f, true);
    return assets;
}

std::vector<RenderSource> spreadSources (int count, std::uint32_t seed)
{
    // The seed fixes the whole sequence, and a larger count keeps the earlier sources as they
    // were. Every third source draws no random width, so adding, dropping or reordering a draw
    // moves all the sources after it.
    juce::Random random ((juce::int64) seed);
    static const std::uint32_t colours[] = { 0xffffb38a, 0xfff28db2, 0xffff6b5e, 0xffffc857, 0xff6fa8ff,
                                             0xff7c6cff, 0xff8fe6ff, 0xff5ff0d2, 0xffff9f43, 0xffc9ced8 };
    std::vector<RenderSource> sources;
    for (int i = 0; i < count; ++i)
    {
        RenderSource s;
        s.x = random.nextDouble() * 9.0 - 4.5;
        s.y = random.nextDouble() * 5.0 + 0.5;
        s.height = 1.2 + random.nextDouble() * 0.6;
        s.colour = colours[(size_t) i % std::size (colours)];
        s.widthFactor = i % 3 == 0 ? 0.0f : (float) random.nextDouble();
        sources.push_back (s);
    }
    return sources;
}

std::shared_ptr<StageRenderer> makeTestRenderer (std::shared_ptr<const StageAssets> assets, int viewKind, int width,
                                                 int height, float scale, const std::vector<RenderSource>& sources,
                                                 int workers, int arrayKind)
{
    auto renderer = makeStageRenderer (workers);
    // Taken before the call below, which moves assets away.
    const auto look = roomLook (assets.get());
    renderer->setInputs ({ std::move (assets), look, viewKind, width, height, scale,
                           { sources, { kListener[0], kListener[1], kListener[2] }, arrayKind } });
    return renderer;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // An invalid image equals nothing, not even another invalid one.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || ! a.isValid() || ! b.isValid())
        return false;
    auto ca = a, cb = b;
    const juce::Image::BitmapData da (ca, juce::Image::BitmapData::readOnly), db (cb, juce::Image::BitmapData::readOnly);
    // Compared row by row, pixels only, so padding at the end of a line cannot make equal pictures
    // differ. The row length comes from the first picture's stride, so both must have the same
    // pixel format.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) a.getWidth() * (size_t) da.pixelStride) != 0)
            return false;
    return true;
}
} // namespace sennwick::ui::testing
