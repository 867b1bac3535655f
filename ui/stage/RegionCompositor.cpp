/*
 * Repaints one rectangle of the picture from a base image, floor light and glowing source layers,
 * adding light on a linear 16-bit scale and converting back to display bytes. updateRegion() runs
 * three passes over the pool: lightRows() sums the sources into a grid of cells, baseRows()
 * spreads that grid over the base image, and spriteRows() adds the reflection and emission layers
 * on top. Each later pass builds on what the earlier ones wrote, so their order is fixed. reset()
 * has to size the grids for the current PictureGrid first, or updateRegion() returns without
 * drawing.
 */
#include "ui/stage/RegionCompositor.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/stage/BandPool.h"
#include "ui/stage/Linear16Table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sennwick::ui
{
namespace
{
// Byte positions within a four-byte pixel. Light is kept in red, green, blue order, so the passes
// map each channel through channelByte.
constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

bool hasSize (const juce::Rectangle<int>& r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}

// Turns a blend fraction into a whole weight from 0 to 256, so that it and 256 minus it always add
// up to 256: 0.5 gives 128. Negative fractions and NaN give 0.
int weight256 (double fraction)
{
    if (! (fraction > 0.0))
        return 0;
    return fraction >= 1.0 ? 256 : (int) std::lround (fraction * 256.0);
}

struct ListedLayer
{
    const LayerImage* layer;
    float tint[5]; // red, green, blue (glow x colour), whiteFrom, whiteFull
    // Start of this layer's table in tintTables, used for one-channel layers. It is an index and
    // not a pointer because the vector may move while later tables are appended.
    int tintOffset;
};
} // namespace

// Maps 0..1 to 0..65535 with rounding, so 0.5 gives 32768. The negated test also sends NaN to 0.
int quantise16 (float value) noexcept
{
    if (! (value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 65535;
    return (int) (value * 65535.0f + 0.5f);
}

// Fades a bright colour towards white, so that strong light does not just clip in one channel. The
// largest channel keeps its value and the others rise to it along a smooth curve: with from 1 and
// full 3, the colour (2, 1, 0) has t = 0.5 and s = 0.5 and becomes (2, 1.5, 1). A from of zero or
// less, or one not below full, switches this off.
void whiten (float& red, float& green, float& blue, float from, float full) noexcept
{
    if (! (from < full && from > 0.0f))
        return;
    const float m = std::max ({ red, green, blue });
    if (! (m > from))
        return;
    const float t = std::clamp ((m - from) / (full - from), 0.0f, 1.0f);
    const float s = (3.0f - 2.0f * t) * t * t;
    red += (m - red) * s;
    green += (m - green) * s;
    blue += (m - blue) * s;
}

juce::Rectangle<int> sourceBounds (const SourceLayers& layers, const PictureGrid& grid)
{
    juce::Rectangle<int> bounds;
    const auto add = [&bounds] (juce::Rectangle<int> r) {
        if (hasSize (r))
            bounds = bounds.isEmpty() ? r : bounds.getUnion (r);
    };
    const auto& cells = layers.floorLight.rect;
    const int cs = grid.cellSize;
    // Floor light is blended between cell centres and so spills past its own cells; one extra cell
    // on each side covers that. Cells 4 and 5 at size 8 give pixels 24 to 55, while their light
    // ends between 28 and 52.
    if (hasSize (cells))
        add ({ (cells.getX() - 1) * cs, (cells.getY() - 1) * cs, (cells.getWidth() + 2) * cs,
               (cells.getHeight() + 2) * cs });
    add (layers.emitLayer.rect);
    add (layers.reflectLayer.rect);
    return bounds.getIntersection ({ 0, 0, grid.pixelW, grid.pixelH });
}

// Holds what the bands of one updateRegion() call share. During a pass the bands only read these
// fields and write the rows they were given, so they need no lock as long as their row ranges do
// not overlap. The scene, the bitmaps and the layers are borrowed, so the job must not outlive the
// call.
struct RegionCompositor::RegionJob
{
    RegionCompositor& owner;
    const CompositeScene& scene;
    juce::Rectangle<int> region;
    int c0 = 0, r0 = 0, colCount = 0, rowCount = 0;
    bool anyFloor = false;
    // One entry per pixel column of the region: the offsets of the left and right cell, already
    // multiplied by 3 for the channels, and the weight of the right one.
    std::vector<int> colIndex, colNext, colWeight;
    juce::Image::BitmapData* picture = nullptr;
    const juce::Image::BitmapData* base = nullptr;
    std::vector<ListedLayer> listed;

    static void lightGridPass (void* context, int first, int end)
    {
        static_cast<RegionJob*> (context)->lightRows (first, end);
    }
    static void basePass (void* context, int first, int end)
    {
        static_cast<RegionJob*> (context)->baseRows (first, end);
    }
    static void spritePass (void* context, int first, int end)
    {
        static_cast<RegionJob*> (context)->spriteRows (first, end);
    }

    void lightRows (int first, int end)
    {
        const int gridW = scene.grid.gridW;
        auto& floor = owner.floorGrid;
        // Only the cells this region needs are cleared and summed anew, so a source that went dark
        // leaves no light behind.
        for (int r = r0 + first; r < r0 + end; ++r)
            std::fill_n (floor.begin() + ((std::ptrdiff_t) r * gridW + c0) * 3, colCount * 3, 0.0f);

        const juce::Rectangle<int> band (c0, r0 + first, colCount, end - first);
        for (size_t s = 0; s < scene.layers.size(); ++s)
        {
            // A source without a glow entry counts as dark.
            const float g = s < scene.glow.size() ? scene.glow[s] : 0.0f;
            const auto& map = scene.layers[s].floorLight;
            if (! (g > 0.0f) || ! hasSize (map.rect))
                continue;
            const auto cells = map.rect.getIntersection (band);
            for (int r = cells.getY(); r < cells.getBottom(); ++r)
                for (int c = cells.getX(); c < cells.getRight(); ++c)
                {
                    // The map is stored relative to its own rectangle, the floor grid relative to
                    // the whole picture, hence the two different offsets.
                    const float* light = map.light.data()
                                       + ((size_t) (r - map.rect.getY()) * (size_t) map.rect.getWidth()
                                          + (size_t) (c - map.rect.getX())) * 3;
                    float* cell = floor.data() + ((size_t) r * (size_t) gridW + (size_t) c) * 3;
                    for (int k = 0; k < 3; ++k)
                        cell[k] += g * light[k];
                }
        }
        // Rounding and clamping happen once, after all sources are summed, so the rounding errors
        // of many weak sources do not add up.
        for (int r = r0 + first; r < r0 + end; ++r)
            for (int k = (r * gridW + c0) * 3, last = (r * gridW + c0 + colCount) * 3; k < last; ++k)
                owner.totalGrid16[(size_t) k] = (std::uint16_t) quantise16 (floor[(size_t) k]);
    }

    void baseRows (int first, int end)
    {
        const auto& toDisplay = art::linearLightTables().toSrgb;
        const auto& lin16 = linear16Table();
        const int cs = scene.grid.cellSize, gridW = scene.grid.gridW, gridH = scene.grid.gridH;
        // Scratch row kept per thread and only ever enlarged. It spans the full grid width because
        // it is indexed by absolute cell column.
        thread_local std::vector<int> rowLight;
        if (anyFloor && rowLight.size() < (size_t) gridW * 3)
            rowLight.resize ((size_t) gridW * 3);

        for (int y = region.getY() + first; y < region.getY() + end; ++y)
        {
            auto* out = picture->getLinePointer (y - region.getY());
            const auto* in = base->getLinePointer (y - region.getY());
            if (! anyFloor)
            {
                std::memcpy (out, in, (size_t) region.getWidth() * 4);
                continue;
            }
            // Position of the pixel centre measured in cell centres. With cell size 8, row 10
            // gives 10.5 / 8 - 0.5 = 0.8125, so rows 0 and 1 are blended with a weight of 208 for
            // row 1. Above the first centre the fraction is negative and the weight 0, so row 0 is
            // used alone.
            const double fy = (y + 0.5) / cs - 0.5;
            const int b = std::clamp ((int) std::floor (fy), 0, gridH - 1);
            const int a = std::min (b + 1, gridH - 1);
            const int wy = weight256 (fy - b);
            const auto* top = owner.totalGrid16.data() + (size_t) b * (size_t) gridW * 3;
            const auto* bottom = owner.totalGrid16.data() + (size_t) a * (size_t) gridW * 3;
            for (int k = 3 * c0; k < 3 * (c0 + colCount); ++k)
                rowLight[(size_t) k] = top[k] * (256 - wy) + wy * bottom[k];

            // The cover mask is indexed by picture coordinates, whereas both bitmaps start at the
            // region's corner.
            const auto* mask = scene.coverMask.data() + (size_t) y * (size_t) scene.grid.pixelW + (size_t) region.getX();
            for (int i = 0; i < region.getWidth(); ++i)
            {
                // 64 bits are needed: 65535 x 256 x 256 is beyond the range of int. The shift by
                // 16 below takes out both weights of 256.
                const std::int64_t wx = colWeight[(size_t) i];
                const int n = colIndex[(size_t) i], n2 = colNext[(size_t) i];
                const int m = mask[i];
                auto* px = out + (size_t) i * 4;
                const auto* bx = in + (size_t) i * 4;
                const int channelByte[3] = { kRed, kGreen, kBlue };
                for (int k = 0; k < 3; ++k)
                {
                    const auto t = (int) ((wx * rowLight[(size_t) (n2 + k)] + (std::int64_t) rowLight[(size_t) (n + k)] * (256 - wx)) >> 16);
                    // The mask holds light back: 255 lets none through, 0 lets all through, and 51
                    // turns a light of 1000 into 800.
                    const int light = t * (255 - m) / 255;
                    px[channelByte[k]] = toDisplay[(size_t) std::min (lin16[bx[channelByte[k]]] + light, 65535)];
                }
                px[kAlpha] = 255;
            }
        }
    }

    void spriteRows (int first, int end)
    {
        const auto& tables = art::linearLightTables();
        const auto& lin16 = linear16Table();
        const int y0 = region.getY() + first, y1 = region.getY() + end;
        const int rx0 = region.getX(), rx1 = region.getRight();
        for (const auto& item : listed)
        {
            const auto& layer = *item.layer;
            if (layer.rect.getBottom() <= y0 || layer.rect.getY() >= y1)
                continue;
            // The binary search needs the runs sorted by row. Several runs may share a row, since
            // the loop takes them one by one.
            auto run = std::lower_bound (layer.runs.begin(), layer.runs.end(), y0,
                                         [] (const LayerRun& r, int row) { return r.row < row; });
            for (; run != layer.runs.end() && run->row < y1; ++run)
            {
                const int x0 = std::max (run->x0, rx0), x1 = std::min (run->x1, rx1);
                if (x0 >= x1)
                    continue;
                auto* out = picture->getLinePointer (run->row - region.getY());
                // The display bytes cover the layer's whole rectangle row by row; the runs only
                // say which stretches of it to draw.
                const size_t rowStart = (size_t) (run->row - layer.rect.getY()) * (size_t) layer.rect.getWidth();
                for (int x = x0; x < x1; ++x)
                {
                    auto* px = out + (size_t) (x - rx0) * 4;
                    const size_t at = (rowStart + (size_t) (x - layer.rect.getX())) * (size_t) layer.channels;
                    int add[3];
                    if (layer.channels == 1)
                    {
                        // With one channel, the byte alone settles the tinted and whitened colour,
                        // so it is looked up in the table updateRegion() built.
                        const int* t = owner.tintTables.data() + item.tintOffset + layer.display[at] * 3;
                        add[0] = t[0], add[1] = t[1], add[2] = t[2];
                    }
                    else
                    {
                        // With separate channels, whitening depends on all three values together,
                        // so no table per byte can replace this calculation.
                        float c[3];
                        for (int k = 0; k < 3; ++k)
                            c[k] = tables.toLinear[layer.display[at + (size_t) k]] * item.tint[k];
                        whiten (c[0], c[1], c[2], item.tint[3], item.tint[4]);
                        for (int k = 0; k < 3; ++k)
                            add[k] = quantise16 (c[k]);
                    }
                    const int channelByte[3] = { kRed, kGreen, kBlue };
                    // Reads back the byte left by the base pass or an earlier layer, adds on the
                    // linear scale and stops at 65535, the last index of the table.
                    for (int k = 0; k < 3; ++k)
                        px[channelByte[k]] = tables.toSrgb[(size_t) std::min (lin16[px[channelByte[k]]] + add[k], 65535)];
                    px[kAlpha] = 255;
                }
            }
        }
    }
};

void RegionCompositor::reset (const PictureGrid& grid)
{
    const size_t values = (size_t) std::max (0, grid.gridW) * (size_t) std::max (0, grid.gridH) * 3;
    floorGrid.assign (values, 0.0f);
    totalGrid16.assign (values, 0);
    tintTables.clear();
}

void RegionCompositor::updateRegion (const CompositeScene& scene, juce::Rectangle<int> region, BandPool& pool)
{
    const auto& grid = scene.grid;
    region = region.getIntersection ({ 0, 0, grid.pixelW, grid.pixelH });
    if (! hasSize (region) || ! scene.picture.isValid() || ! scene.base.isValid()
        || floorGrid.size() != (size_t) grid.gridW * (size_t) grid.gridH * 3)
        return;

    RegionJob job { *this, scene, region };
    const int cs = std::max (1, grid.cellSize);
    // Takes in the neighbouring cells the blending needs. For pixels 16 to 31 at cell size 8 the
    // range is cells 1 to 5, and the blending reads 1 to 4.
    job.c0 = std::max (0, region.getX() / cs - 1);
    job.r0 = std::max (0, region.getY() / cs - 1);
    const int c1 = std::min (region.getRight() / cs + 2, grid.gridW);
    const int r1 = std::min (region.getBottom() / cs + 2, grid.gridH);
    job.colCount = c1 - job.c0;
    job.rowCount = r1 - job.r0;

    const juce::Rectangle<int> cellRange (job.c0, job.r0, job.colCount, job.rowCount);
    for (size_t s = 0; s < scene.layers.size() && hasSize (cellRange); ++s)
    {
        const float g = s < scene.glow.size() ? scene.glow[s] : 0.0f;
        const auto& cells = scene.layers[s].floorLight.rect;
        // Without lit cells in range, baseRows() can copy the base image unchanged.
        job.anyFloor = job.anyFloor || (g > 0.0f && hasSize (cells) && cells.intersects (cellRange));
    }

    pool.run (job.rowCount, &RegionJob::lightGridPass, &job);

    // Opened for reading too, because the sprite pass adds to what the base pass has written.
    juce::Image::BitmapData picture (scene.picture, region.getX(), region.getY(), region.getWidth(),
                                     region.getHeight(), juce::Image::BitmapData::readWrite);
    juce::Image baseImage = scene.base; // a handle: BitmapData wants a non-const image even to read
    const juce::Image::BitmapData base (baseImage, region.getX(), region.getY(), region.getWidth(),
                                        region.getHeight(), juce::Image::BitmapData::readOnly);
    job.picture = &picture;
    job.base = &base;

    const int w = region.getWidth();
    job.colIndex.resize ((size_t) w);
    job.colNext.resize ((size_t) w);
    job.colWeight.resize ((size_t) w);
    for (int i = 0; i < w; ++i)
    {
        const double fx = (region.getX() + i + 0.5) / cs - 0.5;
        // Stopping at c1 - 2 keeps the right-hand neighbour in range. Past the last centre of a
        // grid 10 cells wide, fx = 9.4 gives c = 8 and a weight of 256, which is cell 9 alone.
        const int c = std::clamp ((int) std::floor (fx), job.c0, std::max (job.c0, c1 - 2));
        job.colIndex[(size_t) i] = 3 * c;
        // A range one cell wide has no right-hand neighbour: the column pairs with itself.
        job.colNext[(size_t) i] = 3 * (c + 1 < c1 ? c + 1 : c);
        job.colWeight[(size_t) i] = weight256 (fx - c);
    }

    pool.run (region.getHeight(), &RegionJob::basePass, &job);

    tintTables.clear();
    const auto& toLinear = art::linearLightTables().toLinear;
    for (size_t s = 0; s < scene.layers.size(); ++s)
    {
        const float g = s < scene.glow.size() ? scene.glow[s] : 0.0f;
        if (! (g > 0.0f))
            continue;
        for (const auto* layer : { &scene.layers[s].reflectLayer, &scene.layers[s].emitLayer })
        {
            if (layer->runs.empty() || ! hasSize (layer->rect) || ! layer->rect.intersects (region))
                continue;
            ListedLayer item { layer,
                               { g * layer->colour[0], g * layer->colour[1], g * layer->colour[2], scene.whiteFrom,
                                 scene.whiteFull },
                               (int) tintTables.size() };
            // 256 colours of three values each, so the table of a second such layer starts at
            // offset 768. The offset in item was taken before these values are appended.
            if (layer->channels == 1)
                for (int j = 0; j < 256; ++j)
                {
                    const float z = g * toLinear[(size_t) j];
                    float c[3] = { z * layer->colour[0], z * layer->colour[1], z * layer->colour[2] };
                    whiten (c[0], c[1], c[2], scene.whiteFrom, scene.whiteFull);
                    for (float v : c)
                        tintTables.push_back (quantise16 (v));
                }
            job.listed.push_back (item);
        }
    }

    // Runs last, when the list and the tables are complete: appending to either while bands read
    // them could move their storage.
    pool.run (region.getHeight(), &RegionJob::spritePass, &job);
}
} // namespace sennwick::ui
