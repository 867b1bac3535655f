/*
 * Draws premultiplied sprites into two kinds of store: layers at picture resolution, holding
 * linear values, display bytes and runs of lit pixels, and light maps on the coarse grid, holding
 * light already scaled by a colour. Both rasterisers find the clipped footprint first and drop the
 * old contents, so a sprite outside the picture leaves an empty result. Layer rows are split into
 * bands that may run in parallel, and the runs are searched once the bands are done. Light maps
 * can then be summed over the union of their rectangles.
 */
#include "ui/stage/picture/SpriteRasterisers.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/BandPool.h"
#include "ui/stage/picture/TransformedSampler.h"

#include <algorithm>

namespace sennwick::ui
{
namespace
{
constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

// Shared by all bands of one layer. Each band writes only its own rows of linear and display, so
// no locking is needed. The job lives on the caller's stack and must outlast the pool's run.
struct LayerBandJob
{
    LayerImage& layer;
    const TransformedSampler& sampler;
    int bandCount;

    static void run (void* context, int first, int end)
    {
        auto& job = *static_cast<LayerBandJob*> (context);
        for (int band = first; band < end; ++band)
            job.rasterBand (band);
    }

    void rasterBand (int band)
    {
        const auto& rect = layer.rect;
        // A band ends on the same expression the next one starts with, so no row is lost or done
        // twice: 10 rows in 4 bands split at 0, 2, 5, 7 and 10.
        const int y0 = rect.getY() + rect.getHeight() * band / bandCount;
        const int y1 = rect.getY() + rect.getHeight() * (band + 1) / bandCount;
        const auto& toLinear = art::linearLightTables().toLinear;
        const auto& tables = art::linearLightTables();
        const int channels = layer.channels;
        std::vector<std::uint8_t> row ((size_t) rect.getWidth() * 4);
        for (int y = y0; y < y1; ++y)
        {
            sampler.sampleRow (rect.getX(), y, rect.getWidth(), row.data());
            for (int i = 0; i < rect.getWidth(); ++i)
            {
                const auto* p = row.data() + (size_t) i * 4;
                const int a = p[kAlpha];
                if (a == 0)
                    continue;
                const size_t base = ((size_t) (y - rect.getY()) * (size_t) rect.getWidth() + (size_t) i) * (size_t) channels;
                for (int k = 0; k < channels; ++k)
                {
                    // Channels are stored red first although the sampled bytes run blue first.
                    const int c = channels == 1 ? std::max ({ p[kRed], p[kGreen], p[kBlue] })
                                                : p[k == 0 ? kRed : (k == 1 ? kGreen : kBlue)];
                    // Holds the sprite's own light times its coverage. The layer's colour is not
                    // applied here; it is kept beside the values.
                    const float v = (float) a * toLinear[(size_t) straightByte (c, a)] / 255.0f;
                    layer.linear[base + (size_t) k] = v;
                    layer.display[base + (size_t) k] = art::linearToSrgbByte (tables, v);
                }
            }
        }
    }
};

// pixel counts pixels, not stored values, hence the factor 3 for coloured layers.
int pixelValue (const LayerImage& layer, size_t pixel)
{
    if (layer.channels == 1)
        return layer.display[pixel];
    const auto* d = layer.display.data() + pixel * 3;
    return std::max ({ d[0], d[1], d[2] });
}

void findRuns (LayerImage& layer)
{
    const auto& rect = layer.rect;
    bool anyVisible = false;
    for (int r = 0; r < rect.getHeight(); ++r)
    {
        int start = -1;
        // Goes one column past the end, where the value reads as 0, so a run that touches the
        // right edge is closed as well. Run ends are exclusive: values 0, 5, 7, 0 in a rectangle
        // starting at x 20 give a run from 21 to 23.
        for (int c = 0; c <= rect.getWidth(); ++c)
        {
            const int value = c < rect.getWidth() ? pixelValue (layer, (size_t) r * (size_t) rect.getWidth() + (size_t) c) : 0;
            // The bounds ignore values 1 and 2 but the runs keep them, so runs can reach outside
            // visibleBounds.
            if (value >= 3)
            {
                const juce::Rectangle<int> pixel (rect.getX() + c, rect.getY() + r, 1, 1);
                layer.visibleBounds = anyVisible ? layer.visibleBounds.getUnion (pixel) : pixel;
                anyVisible = true;
            }
            if (value != 0 && start < 0)
                start = c;
            else if (value == 0 && start >= 0)
            {
                layer.runs.push_back ({ rect.getY() + r, rect.getX() + start, rect.getX() + c });
                start = -1;
            }
        }
    }
}
} // namespace

void rasterLayer (LayerImage& layer, const juce::Image& sprite, const juce::AffineTransform& transform,
                  const std::array<float, 3>& colour, int channels, const PictureGrid& grid, BandPool* pool)
{
    layer.rect = clippedFootprint (sprite, transform, { 0, 0, grid.pixelW, grid.pixelH });
    layer.runs.clear();
    layer.linear.clear();
    layer.display.clear();
    layer.visibleBounds = {};
    if (layer.rect.isEmpty())
        return;

    // Anything but 3 is treated as a single channel, which keeps the buffer sizes and pixelValue
    // in step.
    layer.channels = channels == 3 ? 3 : 1;
    layer.colour = colour;
    const size_t values = (size_t) layer.rect.getWidth() * (size_t) layer.rect.getHeight() * (size_t) layer.channels;
    layer.linear.assign (values, 0.0f);
    layer.display.assign (values, 0);

    const auto argb = argbImage (sprite);
    const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);
    const TransformedSampler sampler (data, transform);
    if (sampler.isValid())
    {
        const int workers = pool != nullptr ? pool->workerCount() : 0;
        // Two bands for each worker and two more, but not more than there are rows, so no band is
        // empty: 3 workers give 8 bands when the layer is at least 8 rows high.
        const int bands = std::min (2 * workers + 2, layer.rect.getHeight());
        LayerBandJob job { layer, sampler, bands };
        if (pool != nullptr)
            pool->run (bands, &LayerBandJob::run, &job);
        else
            LayerBandJob::run (&job, 0, bands);
    }
    // Reads whole rows of display, so it must follow the last band. With an unusable sampler the
    // zeroed buffers give no runs.
    findRuns (layer);
}

void rasterLight (LightMap& map, const juce::Image& sprite, const juce::AffineTransform& transform,
                  const std::array<float, 3>& colour, const PictureGrid& grid)
{
    // Scaling after the transform turns picture pixels into cells: with cells of 4 pixels, picture
    // x 100 becomes grid x 25.
    const auto toGrid = transform.scaled (1.0f / (float) std::max (1, grid.cellSize));
    map.rect = clippedFootprint (sprite, toGrid, { 0, 0, grid.gridW, grid.gridH });
    map.light.clear();
    map.litBounds = {};
    if (map.rect.isEmpty())
        return;

    const int w = map.rect.getWidth(), h = map.rect.getHeight();
    map.light.assign ((size_t) w * (size_t) h * 3, 0.0f);
    const auto argb = argbImage (sprite);
    const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);
    const TransformedSampler sampler (data, toGrid);
    if (! sampler.isValid())
        return;

    const auto& toLinear = art::linearLightTables().toLinear;
    std::vector<std::uint8_t> row ((size_t) w * 4);
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    for (int y = 0; y < h; ++y)
    {
        sampler.sampleRow (map.rect.getX(), map.rect.getY() + y, w, row.data());
        for (int x = 0; x < w; ++x)
        {
            const auto* p = row.data() + (size_t) x * 4;
            const int a = p[kAlpha];
            if (a == 0)
                continue;
            float* cell = map.light.data() + ((size_t) y * (size_t) w + (size_t) x) * 3;
            const float coverage = (float) a / 255.0f;
            const int bytes[3] = { p[kRed], p[kGreen], p[kBlue] };
            for (int k = 0; k < 3; ++k)
                cell[k] += coverage * toLinear[(size_t) straightByte (bytes[k], a)] * colour[(size_t) k];
            // The threshold shapes litBounds alone; dimmer light stays in the map.
            if (std::max ({ cell[0], cell[1], cell[2] }) > 0.0002f)
            {
                const int cx = map.rect.getX() + x, cy = map.rect.getY() + y;
                if (maxX < minX)
                    minX = maxX = cx, minY = maxY = cy;
                minX = std::min (minX, cx), maxX = std::max (maxX, cx);
                minY = std::min (minY, cy), maxY = std::max (maxY, cy);
            }
        }
    }
    if (maxX >= minX)
    {
        const int cs = grid.cellSize;
        // Converts cells to picture pixels with a margin of one cell on each side: lit cells 5 to
        // 7 of 4 pixels give x 16 and width 20, which is cells 4 to 8. The result can stick out of
        // the picture, so users must clip it.
        map.litBounds = { (minX - 1) * cs, (minY - 1) * cs, std::max (0, (maxX - minX + 3) * cs),
                          std::max (0, (maxY - minY + 3) * cs) };
    }
}

void mergeLight (LightMap& into, const LightMap& from)
{
    if (from.rect.getWidth() <= 0 || from.rect.getHeight() <= 0)
        return;
    if (into.rect.getWidth() <= 0 || into.rect.getHeight() <= 0)
    {
        // Takes everything over, litBounds included, so nothing is left to add.
        into = from;
        return;
    }
    const auto area = into.rect.getUnion (from.rect);
    // The union usually has another row length than either map, so the sum needs its own buffer.
    // into keeps its old rectangle until the loops have finished reading through it.
    std::vector<float> sum ((size_t) area.getWidth() * (size_t) area.getHeight() * 3, 0.0f);
    for (const LightMap* map : { static_cast<const LightMap*> (&into), &from })
        for (int y = 0; y < map->rect.getHeight(); ++y)
            for (int x = 0; x < map->rect.getWidth() * 3; ++x)
            {
                // Offsets are counted in cells and then tripled: a map starting 2 cells right of
                // the union begins 6 floats into the row.
                const size_t to = ((size_t) (map->rect.getY() - area.getY() + y) * (size_t) area.getWidth()
                                   + (size_t) (map->rect.getX() - area.getX())) * 3 + (size_t) x;
                sum[to] += map->light[(size_t) y * (size_t) map->rect.getWidth() * 3 + (size_t) x];
            }
    into.rect = area;
    into.light = std::move (sum);
    if (from.litBounds.isEmpty())
        return;
    into.litBounds = into.litBounds.isEmpty() ? from.litBounds : into.litBounds.getUnion (from.litBounds);
}
} // namespace sennwick::ui
