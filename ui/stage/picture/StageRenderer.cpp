/*
 * Keeps a finished stage picture and redraws just the parts that change. New inputs and scenes are
 * only recorded when set; the next render either rebuilds everything or, when the number of
 * sources is the same, updates in place. Both ways place the sprites, compose plate and bodies
 * into base with a mask of their coverage, and then build each source's light layers, occluded by
 * those bodies. Render finally gathers the damaged rectangles, adds those of sources whose glow
 * moved, and has the compositor update the picture there.
 */
#include "ui/stage/picture/StageRenderer.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/LayerOcclusion.h"
#include "ui/stage/picture/Linear16Table.h"
#include "ui/stage/picture/RectangleUnion.h"
#include "ui/stage/picture/SpriteRasterisers.h"
#include "ui/stage/picture/TransformedSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace sennwick::ui
{
namespace
{
constexpr juce::uint32 kBackground = 0xff050507;
// Beyond this a picture would be a size or scale gone wrong, not a screen.
constexpr double kLargestSide = 32768.0;

bool hasSize (const juce::Rectangle<int>& r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}

// Exact comparison is enough: an unchanged placement repeats the same arithmetic and gives the
// same floats.
bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b)
{
    return a.mat00 == b.mat00 && a.mat01 == b.mat01 && a.mat02 == b.mat02 && a.mat10 == b.mat10
        && a.mat11 == b.mat11 && a.mat12 == b.mat12;
}

// The alpha byte is ignored: 0xffff8000 looks up entries 255, 128 and 0.
std::array<float, 3> linearColour (std::uint32_t argb)
{
    const auto& toLinear = art::linearLightTables().toLinear;
    return { toLinear[(argb >> 16) & 0xff], toLinear[(argb >> 8) & 0xff], toLinear[argb & 0xff] };
}

std::array<float, 3> times (float k, const std::array<float, 3>& c)
{
    return { k * c[0], k * c[1], k * c[2] };
}

// A glow list shorter than the scene is allowed; sources without an entry are dark.
float glowLevel (const std::vector<float>& glow, size_t i)
{
    const float g = i < glow.size() ? glow[i] : 0.0f;
    return g > 0.0f ? std::min (g, 1.0f) : 0.0f; // NaN and negatives read as 0
}
} // namespace

std::shared_ptr<StageRenderer> makeStageRenderer (int workerCount)
{
    return std::make_shared<StageRenderer> (workerCount);
}

StageRenderer::StageRenderer (int workerCount) : bandPool (workerCount)
{
}

StageRenderer::~StageRenderer() = default;

// Any kind other than PLAN reads the STAGE entry. It follows inputs.assets without a test, so it
// may be called only after rebuild has found the assets present.
const StageAssetView& StageRenderer::view() const
{
    return inputs.assets->views[(size_t) (inputs.viewKind == PLAN ? PLAN : STAGE)];
}

// The context refers to the camera member rather than copying it, so make a fresh one for each use
// and do not keep it.
PlacementContext StageRenderer::placementContext() const
{
    const auto& v = view();
    return { camera, inputs.viewKind != PLAN, v.contactHeight, v.contactOffset, inputs.assets->surfaceZ, grid };
}

// Kinds outside 0 to 2 are pulled to the nearest end, and a view without that array's sprite falls
// back to its plain listener.
const StageSprite& StageRenderer::listenerSpriteFor (int kind) const
{
    const auto& v = view();
    const auto& array = v.listenerArrays[(size_t) std::clamp (kind, 0, 2)];
    return isMissing (array) ? v.listener : array;
}

void StageRenderer::setInputs (Inputs newInputs)
{
    inputs = std::move (newInputs);
    // The new inputs bring their own scene, so an older one still waiting must not overwrite it.
    pending.reset();
    rebuildWanted = true;
}

// Only the latest scene is kept: two calls between renders leave just the second. The scene in use
// stays untouched until then, so the two can be compared.
void StageRenderer::setScene (Scene newScene)
{
    pending = std::move (newScene);
}

// Requires a waiting scene; both callers test for one first.
void StageRenderer::takePending()
{
    inputs.scene = std::move (*pending);
    pending.reset();
}

// Must run again whenever the scene or the camera changes, since composing, occlusion and hit
// testing all rely on the order or the ranks it leaves.
void StageRenderer::computeDrawOrder()
{
    const int n = (int) inputs.scene.sources.size();
    drawOrder.resize ((size_t) n);
    std::iota (drawOrder.begin(), drawOrder.end(), 0);
    if (inputs.viewKind != PLAN)
    {
        const double px = camera.position[0], py = camera.position[1];
        // Squared horizontal distance is enough for sorting, so no root is taken and height plays
        // no part.
        const auto distance = [&] (int i) {
            const double dx = inputs.scene.sources[(size_t) i].x - px, dy = inputs.scene.sources[(size_t) i].y - py;
            const double d = dx * dx + dy * dy;
            return std::isnan (d) ? 0.0 : d; // keeps the ordering strict for sources not placed
        };
        // Farthest first, so nearer bodies are painted over farther ones. Being stable, the sort
        // keeps equally distant sources in scene order instead of letting them swap.
        std::stable_sort (drawOrder.begin(), drawOrder.end(), [&] (int a, int b) { return distance (a) > distance (b); });
    }
    // The inverse of drawOrder: an order of 2, 0, 1 gives the ranks 1, 2, 0.
    drawRank.assign ((size_t) n, 0);
    for (int k = 0; k < n; ++k)
        drawRank[(size_t) drawOrder[(size_t) k]] = k;
}

// A source that cannot be placed keeps an empty rectangle, which rasteriseBodies takes as the sign
// to skip it. The instance stays in the list so that indices still match the sources.
void StageRenderer::placeBody (int i)
{
    auto& instance = sprites[(size_t) i];
    instance = {};
    spriteTransforms[(size_t) i] = {};
    const auto& body = view().sourceOff;
    if (const auto placed = placeSource (placementContext(), body, inputs.scene.sources[(size_t) i]))
    {
        spriteTransforms[(size_t) i] = placed->transform;
        instance.rect = placed->rect;
    }
}

void StageRenderer::rasteriseBodies()
{
    // Each body writes only its own instance, so the bodies are shared out among the workers.
    struct Job
    {
        StageRenderer& renderer;
        static void run (void* context, int first, int end)
        {
            auto& r = static_cast<Job*> (context)->renderer;
            for (int i = first; i < end; ++i)
                if (! r.sprites[(size_t) i].rect.isEmpty())
                    rasteriseSprite (r.view().sourceOff.image, r.spriteTransforms[(size_t) i], r.sprites[(size_t) i]);
        }
    } job { *this };
    bandPool.run ((int) sprites.size(), &Job::run, &job);
}

// Clears the old sprite first, so a listener that cannot be placed leaves nothing to draw, occlude
// or hit.
void StageRenderer::placeListenerSprite()
{
    listenerSprite = {};
    listenerTransform = {};
    const auto& sprite = listenerSpriteFor (inputs.scene.arrayKind);
    if (const auto placed = placeListener (placementContext(), sprite, inputs.scene.listener))
    {
        listenerTransform = placed->transform;
        listenerSprite.rect = placed->rect;
        rasteriseSprite (sprite.image, placed->transform, listenerSprite);
    }
}

void StageRenderer::rebuild()
{
    // Dropped first, so that each early return below leaves an invalid picture. Render then
    // reports nothing changed, and applyPending declines until a rebuild succeeds.
    picture = {};
    if (pending)
        takePending();
    if (inputs.assets == nullptr || inputs.width < 1 || inputs.height < 1 || ! (inputs.scale > 0.0f))
        return;
    const double w = std::round (inputs.width * (double) inputs.scale), h = std::round (inputs.height * (double) inputs.scale);
    // Phrased so that NaN and infinity fail as well; the casts to int below depend on this range.
    if (! (w >= 1.0 && h >= 1.0 && w <= kLargestSide && h <= kLargestSide))
        return;

    grid.pixelW = (int) w;
    grid.pixelH = (int) h;
    // Cells grow with the display scale and are at least one pixel: scale 1 gives 2, scale 1.5
    // gives 3 and scale 0.2 gives 1.
    grid.cellSize = std::max (1, (int) std::lround (2.0 * inputs.scale));
    // Rounded up so that the last, partial cell is covered: 1921 pixels in cells of 3 need 641
    // cells.
    grid.gridW = (grid.pixelW + grid.cellSize - 1) / grid.cellSize;
    grid.gridH = (grid.pixelH + grid.cellSize - 1) / grid.cellSize;

    int plateW = 0, plateH = 0;
    if (! inputs.assets->pickPlate (inputs.viewKind, grid.pixelW, plateW, plateH).isValid())
        return;
    // The camera needs the size of the chosen plate, and draw order and placement need the camera,
    // so these steps cannot be swapped.
    camera = StageCamera::build (view().camera, plateW, plateH, inputs.width, inputs.height, inputs.scale);
    computeDrawOrder();

    const size_t n = inputs.scene.sources.size();
    spriteTransforms.assign (n, {});
    sprites.assign (n, {});
    for (int i = 0; i < (int) n; ++i)
        placeBody (i);
    // Uses the rectangles and transforms from the loop above, and must finish before composeBase
    // reads the bodies.
    rasteriseBodies();
    placeListenerSprite();

    // Not cleared: composeBase writes every pixel.
    base = juce::Image (juce::Image::RGB, grid.pixelW, grid.pixelH, false, juce::SoftwareImageType());
    // Sized for the whole picture here because composeBase writes into it by picture position.
    coverMask.assign ((size_t) grid.pixelW * (size_t) grid.pixelH, 0);
    composeBase ({ 0, 0, grid.pixelW, grid.pixelH });

    // Each source's layers are built whole on one thread: a source writes only its own
    // records, and the sprites its occlusion reads are all in place by now.
    layers.assign (n, {});
    struct LayerJob
    {
        StageRenderer& renderer;
        static void run (void* context, int first, int end)
        {
            for (int i = first; i < end; ++i)
                static_cast<LayerJob*> (context)->renderer.buildSourceLayers (i, nullptr);
        }
    } layerJob { *this };
    bandPool.run ((int) n, &LayerJob::run, &layerJob);

    // Opaque RGB: the view draws it as a plain copy, with nothing to blend.
    picture = juce::Image (juce::Image::RGB, grid.pixelW, grid.pixelH, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData from (base, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (picture, juce::Image::BitmapData::writeOnly);
        // Rows are copied one by one because the two images may pad their lines differently; 3 is
        // the bytes per RGB pixel.
        for (int y = 0; y < grid.pixelH; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) grid.pixelW * 3);
    }

    compositor.reset (grid);
    // Real levels lie between 0 and 1, so -1 stands for a source that has not been drawn yet.
    lastGlow.assign (n, -1.0f);
    // Damage noted earlier refers to the old picture, and the full repaint requested below covers
    // everything anyway.
    pendingDirty.clear();
    fullDirty = true;
}

//==============================================================================
struct StageRenderer::BaseJob
{
    StageRenderer& renderer;
    juce::Rectangle<int> area;
    const TransformedSampler* plate;
    juce::Image::BitmapData& data; // base, over area

    static void run (void* context, int first, int end)
    {
        static_cast<BaseJob*> (context)->rows (first, end);
    }

    // Paints one row of a sprite over d, which holds red, green and blue as linear integers for
    // the columns from x0 to x1; mask starts at the same column. The caller must keep x0, x1 and y
    // inside the sprite's rectangle.
    static void over (int* d, const SpriteInstance& sprite, std::uint8_t* mask, int x0, int x1, int y)
    {
        const size_t row = (size_t) (y - sprite.rect.getY()) * (size_t) sprite.rect.getWidth();
        for (int x = x0; x < x1; ++x)
        {
            const size_t at = row + (size_t) (x - sprite.rect.getX());
            const int a = sprite.alpha[at];
            if (a == 0)
                continue;
            int* px = d + (size_t) (x - x0) * 3;
            // The sprite's colour is already premultiplied, so only the backdrop is weighted:
            // colour 20000 at coverage 128 over 40000 gives 20000 + 40000 - 20078 = 39922. The
            // largest product, 255 times 65535, fits an int.
            for (int k = 0; k < 3; ++k)
                px[k] = sprite.colour[at * 3 + (size_t) k] + px[k] - (a * px[k] + 127) / 255;
            auto& m = mask[x - x0];
            // Multiplies what each body lets through, so overlaps add up without passing 255: two
            // bodies of coverage 128 give 192.
            m = (std::uint8_t) (255 - ((255 - m) * (255 - a) + 127) / 255);
        }
    }

    void rows (int first, int end)
    {
        const auto& lin16 = linear16Table();
        const auto& toDisplay = art::linearLightTables().toSrgb;
        const int w = area.getWidth();
        // Kept per thread to save an allocation for each call. Old contents survive the resize, so
        // both buffers must be written before they are read in each row.
        thread_local std::vector<int> scratch;
        thread_local std::vector<std::uint8_t> platePixels;
        scratch.resize ((size_t) w * 3);
        platePixels.resize ((size_t) w * 4);
        // The empty colour in the image's byte order: blue, green, red.
        const int background[3] = { (int) (kBackground & 0xff), (int) ((kBackground >> 8) & 0xff),
                                    (int) ((kBackground >> 16) & 0xff) };

        for (int r = first; r < end; ++r)
        {
            // Lines of data count from the top of the area, while the plate, the sprites and the
            // mask are addressed by picture row.
            const int y = area.getY() + r;
            auto* line = data.getLinePointer (r);
            // The plate over the empty colour, in sRGB as a graphics context would draw it.
            if (plate != nullptr)
                plate->sampleRow (area.getX(), y, w, platePixels.data());
            else
                std::fill (platePixels.begin(), platePixels.end(), 0);
            for (int i = 0; i < w; ++i)
            {
                const auto* s = platePixels.data() + (size_t) i * 4;
                auto* px = line + (size_t) i * 3;
                // The plate's bytes are premultiplied, so just the background is weighted; where
                // the plate has alpha 0 the background comes through exactly.
                for (int k = 0; k < 3; ++k)
                    px[k] = (std::uint8_t) std::min (255, s[k] + (background[k] * (255 - s[3]) + 127) / 255);
            }
            auto* mask = renderer.coverMask.data() + (size_t) y * (size_t) renderer.grid.pixelW + (size_t) area.getX();
            // Coverage is accumulated by over, so without this reset recomposing an area would
            // make its bodies look denser each time.
            std::fill_n (mask, w, 0);

            // The bodies are composited in linear light over the columns they reach; every other
            // byte would only make the trip to linear light and back, which returns it unchanged.
            int x0 = area.getRight(), x1 = area.getX();
            // The span starts inside out, from the right edge to the left. If no body reaches this
            // row it stays that way, and the row is finished with the plate alone.
            const auto reach = [&] (const SpriteInstance& sprite) {
                if (! sprite.alpha.empty() && y >= sprite.rect.getY() && y < sprite.rect.getBottom())
                    x0 = std::min (x0, sprite.rect.getX()), x1 = std::max (x1, sprite.rect.getRight());
            };
            for (int index : renderer.drawOrder)
                reach (renderer.sprites[(size_t) index]);
            reach (renderer.listenerSprite);
            x0 = std::max (x0, area.getX());
            x1 = std::min (x1, area.getRight());
            if (x0 >= x1)
                continue;

            auto* segment = line + (size_t) (x0 - area.getX()) * 3;
            for (int i = 0; i < x1 - x0; ++i)
                for (int k = 0; k < 3; ++k)
                    scratch[(size_t) i * 3 + (size_t) k] = lin16[segment[(size_t) i * 3 + 2 - (size_t) k]]; // red, green, blue

            // Each body is clipped to the span, and the pointers into scratch and mask move by
            // different amounts because scratch begins at x0 and the mask at the area's left edge.
            const auto composite = [&] (const SpriteInstance& sprite) {
                const auto& rect = sprite.rect;
                if (sprite.alpha.empty() || y < rect.getY() || y >= rect.getBottom())
                    return;
                const int s0 = std::max (rect.getX(), x0), s1 = std::min (rect.getRight(), x1);
                if (s0 < s1)
                    over (scratch.data() + (size_t) (s0 - x0) * 3, sprite, mask + (s0 - area.getX()), s0, s1, y);
            };
            for (int index : renderer.drawOrder)
                composite (renderer.sprites[(size_t) index]);
            // The listener goes last and so covers the sources; hitTest relies on the same order.
            composite (renderer.listenerSprite);

            for (int i = 0; i < x1 - x0; ++i)
            {
                const int* d = scratch.data() + (size_t) i * 3;
                auto* px = segment + (size_t) i * 3;
                // The clamp keeps the table index in range whatever the integer rounding in over
                // has left, and the channels go back to blue, green, red.
                px[2] = toDisplay[(size_t) std::clamp (d[0], 0, 65535)];
                px[1] = toDisplay[(size_t) std::clamp (d[1], 0, 65535)];
                px[0] = toDisplay[(size_t) std::clamp (d[2], 0, 65535)];
            }
        }
    }
};

// Starts each pixel again from background and plate, so it can be repeated for any damaged area.
// All sprites and the draw order must be up to date before the call.
void StageRenderer::composeBase (juce::Rectangle<int> area)
{
    area = area.getIntersection ({ 0, 0, grid.pixelW, grid.pixelH });
    if (! hasSize (area) || ! base.isValid())
        return;
    int plateW = 0, plateH = 0;
    const auto plateImage = argbImage (inputs.assets->pickPlate (inputs.viewKind, grid.pixelW, plateW, plateH));

    juce::AffineTransform toPicture;
    const double s = inputs.scale;
    // A snapped camera moves the plate by whole pixels and does not scale it, so its pixels land
    // squarely on picture pixels.
    if (camera.snapped)
        toPicture = juce::AffineTransform::translation ((float) std::lround (s * camera.plateOffsetX),
                                                        (float) std::lround (s * camera.plateOffsetY));
    else
        toPicture = juce::AffineTransform::scale ((float) (s * camera.plateScale))
                        .translated ((float) (s * camera.plateOffsetX), (float) (s * camera.plateOffsetY));

    // Both stay in this function's scope until the pool has finished, because the sampler is built
    // over these pixels and the job points to the sampler.
    std::optional<juce::Image::BitmapData> plateData;
    std::optional<TransformedSampler> sampler;
    if (plateImage.isValid())
    {
        plateData.emplace (plateImage, juce::Image::BitmapData::readOnly);
        sampler.emplace (*plateData, toPicture);
    }
    juce::Image::BitmapData data (base, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);
    // A null plate makes the rows start from the plain background, so a plate that cannot be
    // sampled still leaves base fully written.
    BaseJob job { *this, area, sampler && sampler->isValid() ? &*sampler : nullptr, data };
    bandPool.run (area.getHeight(), &BaseJob::run, &job);
}

// pool is null when this already runs on a worker, as in rebuild, where the sources are shared
// out. applyPending handles its sources one after another and passes the pool, so the work inside
// each is split instead.
void StageRenderer::buildSourceLayers (int i, BandPool* pool)
{
    auto& layer = layers[(size_t) i];
    layer = {};
    const auto& source = inputs.scene.sources[(size_t) i];
    const auto& style = inputs.look.views[(size_t) (inputs.viewKind == PLAN ? PLAN : STAGE)];
    const auto colour = linearColour (source.colour);
    const float w = source.widthFactor;
    const auto context = placementContext();
    const std::array<double, 3> floorPoint { source.x, source.y, inputs.assets->surfaceZ };

    if (! isMissing (inputs.assets->pool) && style.pool > 0.0f)
    {
        const double r = inputs.look.poolRadius (w);
        if (const auto narrow = placeFlat (context, inputs.assets->pool, floorPoint, r))
        {
            // Share of the wide pool: a width factor of 0.25 mixes 75% narrow with 25% wide, so
            // the weights add up to one. NaN is replaced first because clamp would let it through,
            // and without a wide sprite the narrow one gets all.
            const float e = isMissing (inputs.assets->poolWide) ? 0.0f : std::clamp (std::isnan (w) ? 0.0f : w, 0.0f, 1.0f);
            rasterLight (layer.floorLight, inputs.assets->pool.image, *narrow, times ((1.0f - e) * style.pool, colour), grid);
            if (e > 0.0f)
                if (const auto wide = placeFlat (context, inputs.assets->poolWide, floorPoint, r))
                {
                    // rasterLight clears the map it fills, so a second sprite needs its own map
                    // before it can be added.
                    LightMap scratch;
                    rasterLight (scratch, inputs.assets->poolWide.image, *wide, times (e * style.pool, colour), grid);
                    mergeLight (layer.floorLight, scratch);
                }
        }
    }

    if (style.emit > 0.0f)
        if (const auto emit = placeSource (context, view().sourceEmit, source))
            rasterLayer (layer.emitLayer, view().sourceEmit.image, emit->transform, times (style.emit, colour), 3, grid,
                         pool);

    const auto& reflect = view().sourceReflect;
    if (! isMissing (reflect) && style.reflect > 0.0f)
        if (const auto placed = placeSprite (context, reflect, floorPoint, source.height))
        {
            // In PLAN the reflection is a layer of its own with one channel; in the other view it
            // joins the pool's light in the coarse floor map.
            if (inputs.viewKind == PLAN)
                rasterLayer (layer.reflectLayer, reflect.image, *placed, times (style.reflect, colour), 1, grid, pool);
            else
            {
                LightMap scratch;
                rasterLight (scratch, reflect.image, *placed, times (style.reflect, colour), grid);
                mergeLight (layer.floorLight, scratch);
            }
        }

    // Comes last, when the source's layers are filled. It looks at every body and the ranks, so
    // those must describe the current scene.
    const OcclusionScene scene { sprites, listenerSprite, drawRank };
    occludeStrips (scene, i, layer, grid, pool);
}

juce::Rectangle<int> StageRenderer::boundsOf (int i) const
{
    return sourceBounds (layers[(size_t) i], grid);
}

//==============================================================================
juce::RectangleList<int> StageRenderer::render (const std::vector<float>& glow)
{
    // A rebuild takes in a waiting scene by itself. When applyPending declines it leaves that
    // scene waiting, so the rebuild that follows still finds it.
    if (rebuildWanted)
    {
        rebuildWanted = false;
        rebuild();
    }
    else if (pending && ! applyPending())
        rebuild();

    if (! picture.isValid())
        return {};

    const juce::Rectangle<int> whole (0, 0, grid.pixelW, grid.pixelH);
    std::vector<juce::Rectangle<int>> changed;
    if (fullDirty)
        changed.push_back (whole);
    for (const auto& area : pendingDirty)
        changed.push_back (area);
    // The list is empty again before drawing, so each piece of damage is handled in one render.
    pendingDirty.clear();

    for (size_t i = 0; i < inputs.scene.sources.size(); ++i)
    {
        const float level = glowLevel (glow, i);
        // The whole picture is on the list already, so the level is just recorded.
        if (fullDirty)
            lastGlow[i] = level;
        else if (std::abs (level - lastGlow[i]) > 1.0f / 1024.0f)
        {
            // Each part on its own: the box around all three would take in picture that none
            // of this source's light reaches.
            for (const auto& part : sourceParts (layers[i], grid))
                if (hasSize (part))
                    changed.push_back (part);
            // Updated only when the source is redrawn, so slow drift adds up until it counts:
            // after one step of 0.0005 nothing happens, after a second the difference of 0.001
            // passes 1/1024.
            lastGlow[i] = level;
        }
    }

    // Light bounds carry a margin that may lie outside the picture.
    for (auto& area : changed)
        area = area.getIntersection (whole);
    const auto result = unionOfRectangles (changed);
    const auto& style = inputs.look.views[(size_t) (inputs.viewKind == PLAN ? PLAN : STAGE)];
    // The scene hands over lastGlow and not the caller's list, so a skipped tiny change cannot
    // show up in one region and not in its neighbour.
    const CompositeScene scene { grid, style.whiteFrom, style.whiteFull, layers, lastGlow, coverMask, base, picture };
    compositor.updateRegions (scene, result, bandPool);
    fullDirty = false;
    return result;
}

// Returns true when the waiting scene has been dealt with, and false, with that scene still
// waiting, when a rebuild is needed. A different number of sources is such a case, as the
// per-source lists are sized for the old one.
bool StageRenderer::applyPending()
{
    const auto& now = inputs.scene;
    if (pending->sources.size() != now.sources.size() || ! picture.isValid())
        return false;

    const size_t n = now.sources.size();
    std::vector<bool> changed (n, false);
    bool anyChanged = false;
    // The assignment sits inside an or without short circuit, so every source gets its flag even
    // after the first change is found.
    for (size_t i = 0; i < n; ++i)
        anyChanged |= (changed[i] = pending->sources[i].differsFrom (now.sources[i]));
    const bool listenerChanged = pending->listener != now.listener || pending->arrayKind != now.arrayKind;
    if (! anyChanged && ! listenerChanged)
    {
        pending.reset();
        return true;
    }

    // Taken before the layers are rebuilt, because the places where the old light lay must be
    // repainted too.
    std::vector<juce::Rectangle<int>> oldBounds (n);
    for (size_t i = 0; i < n; ++i)
        oldBounds[i] = boundsOf ((int) i);

    // now refers to inputs.scene, so from here on it shows the new scene; the comparisons with the
    // old one had to come first.
    takePending();
    computeDrawOrder();

    // Cover damage is taken from the drawn rectangles: a body's coverage reaches past its
    // solid bounds (pixels below 16), and occlusion there must be redone as well.
    juce::RectangleList<int> baseDamage, coverDamage;
    for (size_t i = 0; i < n; ++i)
    {
        if (! changed[i])
            continue;
        const auto oldTransform = spriteTransforms[i];
        const auto oldRect = sprites[i].rect;
        juce::AffineTransform newTransform;
        juce::Rectangle<int> newRect;
        if (const auto placed = placeSource (placementContext(), view().sourceOff, inputs.scene.sources[i]))
            newTransform = placed->transform, newRect = placed->rect;
        // A source can change without its body moving; base then needs no work for it, though its
        // layers are still rebuilt below.
        if (sameTransform (newTransform, oldTransform) && newRect == oldRect)
            continue;
        // The old place has to be uncovered and the new one painted.
        baseDamage.add (oldRect);
        baseDamage.add (newRect);
        coverDamage.add (oldRect);
        auto& instance = sprites[i];
        // Resets the rectangle as well, so the new one is set after this and before rasterising,
        // which sizes its buffers from it.
        instance = {};
        spriteTransforms[i] = newTransform;
        instance.rect = newRect;
        if (hasSize (newRect))
            rasteriseSprite (view().sourceOff.image, newTransform, instance);
    }
    if (listenerChanged)
    {
        const auto oldRect = listenerSprite.rect;
        placeListenerSprite();
        baseDamage.add (oldRect);
        baseDamage.add (listenerSprite.rect);
        coverDamage.add (oldRect);
    }

    // Merging overlaps first spares composeBase from doing the same pixels twice. It runs after
    // the loop because one area may hold several bodies that moved.
    baseDamage.consolidate();
    for (const auto& area : baseDamage)
        composeBase (area);

    // Adds the present rectangle of each changed source, even where the body stayed put and the
    // loop above skipped it.
    for (size_t i = 0; i < n; ++i)
        if (changed[i])
            coverDamage.add (sprites[i].rect);
    if (listenerChanged)
        coverDamage.add (listenerSprite.rect);

    // Waits until every moved body is in place, since a source's light is occluded by the others.
    for (size_t i = 0; i < n; ++i)
        if (changed[i])
        {
            buildSourceLayers ((int) i, &bandPool);
            // The old bounds let vanished light be wiped, the new ones let fresh light appear.
            pendingDirty.add (oldBounds[i]);
            pendingDirty.add (boundsOf ((int) i));
        }

    struct Task
    {
        int source;
        std::vector<juce::Rectangle<int>> areas;
    };
    std::vector<Task> tasks;
    // Unchanged sources keep their layers, but a body that moved may now hide or reveal part of
    // them. Only damage that touches the visible part of the emit or reflect layer needs occluding
    // again.
    for (size_t j = 0; j < n; ++j)
    {
        if (changed[j])
            continue;
        Task task { (int) j, {} };
        for (const auto& area : coverDamage)
            if (area.intersects (layers[j].emitLayer.visibleBounds) || area.intersects (layers[j].reflectLayer.visibleBounds))
                task.areas.push_back (area);
        if (! task.areas.empty())
            tasks.push_back (std::move (task));
    }

    // One task holds all areas of one source, so two threads do not write to the same layers,
    // while the sprites and ranks are just read.
    struct TaskJob
    {
        StageRenderer& renderer;
        std::vector<Task>& tasks;
        static void run (void* context, int first, int end)
        {
            auto& job = *static_cast<TaskJob*> (context);
            const OcclusionScene scene { job.renderer.sprites, job.renderer.listenerSprite, job.renderer.drawRank };
            for (int t = first; t < end; ++t)
            {
                const auto& task = job.tasks[(size_t) t];
                for (const auto& area : task.areas)
                    occludeSource (scene, task.source, area, job.renderer.layers[(size_t) task.source]);
            }
        }
    } taskJob { *this, tasks };
    bandPool.run ((int) tasks.size(), &TaskJob::run, &taskJob);

    for (const auto& task : tasks)
        for (const auto& area : task.areas)
            pendingDirty.add (area);
    // Added even where no light reaches, as the bodies and the plate themselves look different
    // there.
    pendingDirty.add (baseDamage);
    return true;
}

// Tests in the reverse of painting order, listener first and then nearest source to farthest, so
// the topmost sprite wins. Coverage below 48 of 255, about 19%, counts as a miss, which lets a
// click on a faint edge reach what lies behind. The index returned is the source's place in the
// scene, not its rank.
StageHit StageRenderer::hitTest (int x, int y) const
{
    if (listenerSprite.alphaAt (x, y) >= 48)
        return { StageHit::listener, -1 };
    for (auto it = drawOrder.rbegin(); it != drawOrder.rend(); ++it)
        if (sprites[(size_t) *it].alphaAt (x, y) >= 48)
            return { StageHit::source, *it };
    return {};
}
} // namespace sennwick::ui
