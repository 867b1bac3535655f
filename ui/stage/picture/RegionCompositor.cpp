#include "ui/stage/picture/RegionCompositor.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/BandPool.h"
#include "ui/stage/picture/Linear16Table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace sennwick::ui
{
namespace
{
constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

bool hasSize (const juce::Rectangle<int>& r)
{
    return r.getWidth() > 0 && r.getHeight() > 0;
}

int weight256 (double fraction)
{
    if (! (fraction > 0.0))
        return 0;
    return fraction >= 1.0 ? 256 : (int) std::lround (fraction * 256.0);
}

/** to[k] += g x from[k] for n values: a product, then a sum, each rounded to float, four at a
    time where the processor has the lanes, so every value is what the plain loop gives. */
void addScaled (float* to, const float* from, float g, int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    const __m128 gain = _mm_set1_ps (g);
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps (to + k, _mm_add_ps (_mm_loadu_ps (to + k), _mm_mul_ps (gain, _mm_loadu_ps (from + k))));
#endif
    for (; k < n; ++k)
        to[k] += g * from[k];
}

struct ListedLayer
{
    const LayerImage* layer;
    float tint[5]; // red, green, blue (glow x colour), whiteFrom, whiteFull
    int tintOffset;
    int channelOffset; // three-channel layers: where their linear tables start
    bool whitens;
    float glow = 0.0f;
};
} // namespace

int quantise16 (float value) noexcept
{
    if (! (value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 65535;
    return (int) (value * 65535.0f + 0.5f);
}

std::array<juce::Rectangle<int>, 3> sourceParts (const SourceLayers& layers, const PictureGrid& grid)
{
    const juce::Rectangle<int> picture (0, 0, grid.pixelW, grid.pixelH);
    const auto& cells = layers.floorLight.rect;
    const int cs = grid.cellSize;
    juce::Rectangle<int> floor;
    if (hasSize (cells))
        floor = { (cells.getX() - 1) * cs, (cells.getY() - 1) * cs, (cells.getWidth() + 2) * cs, (cells.getHeight() + 2) * cs };
    return { floor.getIntersection (picture), layers.emitLayer.rect.getIntersection (picture),
             layers.reflectLayer.rect.getIntersection (picture) };
}

juce::Rectangle<int> sourceBounds (const SourceLayers& layers, const PictureGrid& grid)
{
    juce::Rectangle<int> bounds;
    for (const auto& r : sourceParts (layers, grid))
        if (hasSize (r))
            bounds = bounds.isEmpty() ? r : bounds.getUnion (r);
    return bounds;
}

// One frame's regions. Every region keeps the cell range and column tables it would have on
// its own; the passes run over the rows of all regions together. Regions do not overlap (a
// RectangleList keeps them apart), so no pixel is written twice.
// What a frame's job fills in, kept from frame to frame so that its vectors (one per row) are
// not made and freed again every frame. Only the first rows of the span lists are a frame's.
struct RegionCompositor::FrameStore
{
    struct Region
    {
        juce::Rectangle<int> area;
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        bool anyFloor = false;
        int columns = 0; // where its column tables start
    };
    struct Span
    {
        int x0, x1, region;
    };

    std::vector<Region> regions;
    std::vector<int> colIndex, colNext, colWeight;
    std::vector<std::vector<Span>> rowSpans, cellRowSpans;

    void clear()
    {
        regions.clear();
        colIndex.clear();
        colNext.clear();
        colWeight.clear();
    }

    /** The first rows lists of spans, empty. */
    static void clearRows (std::vector<std::vector<Span>>& spans, int rows)
    {
        if (spans.size() < (size_t) rows)
            spans.resize ((size_t) rows);
        for (int r = 0; r < rows; ++r)
            spans[(size_t) r].clear();
    }
};

struct RegionCompositor::FrameJob
{
    using Region = FrameStore::Region;
    using Span = FrameStore::Span;

    RegionCompositor& owner;
    const CompositeScene& scene;
    std::vector<Region>& regions = owner.store->regions;
    std::vector<int>& colIndex = owner.store->colIndex;
    std::vector<int>& colNext = owner.store->colNext;
    std::vector<int>& colWeight = owner.store->colWeight;
    juce::Rectangle<int> rowsCovered, cellsCovered;
    std::vector<std::vector<Span>>& rowSpans = owner.store->rowSpans;         // per picture row of rowsCovered
    std::vector<std::vector<Span>>& cellRowSpans = owner.store->cellRowSpans; // per grid row of cellsCovered, cell columns
    juce::Image::BitmapData* picture = nullptr;
    const juce::Image::BitmapData* base = nullptr;
    std::vector<ListedLayer> listed;
    const std::array<std::uint8_t, 65536>& toDisplay = art::linearLightTables().toSrgb;
    const std::array<int, 256>& lin16 = linear16Table();

    // Items below the grid's row count are its rows, the rest the listed layers' tables.
    static void gridAndTintPass (void* context, int first, int end)
    {
        auto& job = *static_cast<FrameJob*> (context);
        const int rows = job.cellsCovered.getHeight();
        for (int i = first; i < end; ++i)
            if (i < rows)
                job.lightRow (job.cellsCovered.getY() + i);
            else
                job.makeTables (job.listed[(size_t) (i - rows)]);
    }
    // A layer's 16-bit light per display byte (and for three channels, per channel, its linear
    // light and its 16-bit value, which a pixel takes as it is where the view does not whiten).
    void makeTables (ListedLayer& item)
    {
        const auto& toLinear = art::linearLightTables().toLinear;
        const auto& layer = *item.layer;
        int* tint = owner.tintTables.data() + item.tintOffset;
        if (layer.channels == 3)
        {
            float* linear = owner.channelTables.data() + item.channelOffset;
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 256; ++j)
                {
                    const float c = toLinear[(size_t) j] * item.tint[k];
                    linear[k * 256 + j] = c;
                    tint[k * 256 + j] = quantise16 (c);
                }
            return;
        }
        const float g = item.glow;
        for (int j = 0; j < 256; ++j)
        {
            const float z = g * toLinear[(size_t) j];
            float c[3] = { z * layer.colour[0], z * layer.colour[1], z * layer.colour[2] };
            whiten (c[0], c[1], c[2], scene.whiteFrom, scene.whiteFull);
            for (int k = 0; k < 3; ++k)
                tint[j * 3 + k] = quantise16 (c[k]);
        }
    }

    // The base and the layers of a band's rows together: each row is still in the cache when
    // its layers are added, and the pool starts once for both.
    static void pixelPass (void* context, int first, int end)
    {
        auto& job = *static_cast<FrameJob*> (context);
        for (int r = first; r < end; ++r)
            job.baseRow (job.rowsCovered.getY() + r);
        job.spriteRows (job.rowsCovered.getY() + first, job.rowsCovered.getY() + end);
    }

    void lightRow (int r)
    {
        const int gridW = scene.grid.gridW;
        auto& floor = owner.floorGrid;
        for (const auto& span : cellRowSpans[(size_t) (r - cellsCovered.getY())])
        {
            std::fill (floor.begin() + ((std::ptrdiff_t) r * gridW + span.x0) * 3,
                       floor.begin() + ((std::ptrdiff_t) r * gridW + span.x1) * 3, 0.0f);
            for (size_t s = 0; s < scene.layers.size(); ++s)
            {
                const float g = s < scene.glow.size() ? scene.glow[s] : 0.0f;
                const auto& map = scene.layers[s].floorLight;
                if (! (g > 0.0f) || ! hasSize (map.rect) || r < map.rect.getY() || r >= map.rect.getBottom())
                    continue;
                const int x0 = std::max (span.x0, map.rect.getX()), x1 = std::min (span.x1, map.rect.getRight());
                const float* light = map.light.data()
                                   + ((size_t) (r - map.rect.getY()) * (size_t) map.rect.getWidth()
                                      + (size_t) std::max (0, x0 - map.rect.getX())) * 3;
                float* cell = floor.data() + ((size_t) r * (size_t) gridW + (size_t) std::max (0, x0)) * 3;
                addScaled (cell, light, g, (x1 - x0) * 3);
            }
            for (int k = (r * gridW + span.x0) * 3, last = (r * gridW + span.x1) * 3; k < last; ++k)
                owner.totalGrid16[(size_t) k] = (std::uint16_t) quantise16 (floor[(size_t) k]);
        }
    }

    // The pictures' pixel sizes as constants, so that a pixel is copied in one move and the
    // loops step by a known size.
    void baseRow (int y)
    {
        const bool rgbOut = picture->pixelStride == 3, rgbIn = base->pixelStride == 3;
        if (rgbOut)
            rgbIn ? baseRowOf<3, 3> (y) : baseRowOf<3, 4> (y);
        else
            rgbIn ? baseRowOf<4, 3> (y) : baseRowOf<4, 4> (y);
    }

    template <int os, int is>
    void baseRowOf (int y)
    {
        const int cs = scene.grid.cellSize, gridW = scene.grid.gridW, gridH = scene.grid.gridH;
        thread_local std::vector<std::uint32_t> rowLight;
        if (rowLight.size() < (size_t) gridW * 3)
            rowLight.resize ((size_t) gridW * 3);

        auto* out = picture->getLinePointer (y);
        const auto* in = base->getLinePointer (y);
        const double fy = (y + 0.5) / cs - 0.5;
        const int b = std::clamp ((int) std::floor (fy), 0, gridH - 1);
        const int a = std::min (b + 1, gridH - 1);
        const std::uint32_t wy = (std::uint32_t) weight256 (fy - b);
        const auto* top = owner.totalGrid16.data() + (size_t) b * (size_t) gridW * 3;
        const auto* bottom = owner.totalGrid16.data() + (size_t) a * (size_t) gridW * 3;
        const auto* mask = scene.coverMask.data() + (size_t) y * (size_t) scene.grid.pixelW;

        // In locals: the byte stores below may alias anything the compiler cannot see past, and
        // it would load every member and table again for each pixel.
        const std::uint8_t* const display = toDisplay.data();
        const int* const linear = lin16.data();
        std::uint32_t* const light = rowLight.data();
        for (const auto& span : rowSpans[(size_t) (y - rowsCovered.getY())])
        {
            const auto& region = regions[(size_t) span.region];
            const int x0 = span.x0, x1 = span.x1;
            if (! region.anyFloor)
            {
                if constexpr (os == is)
                    std::memcpy (out + (size_t) x0 * (size_t) os, in + (size_t) x0 * (size_t) is, (size_t) (x1 - x0) * (size_t) os);
                else
                    for (int x = x0; x < x1; ++x)
                        copyPixel<os> (out + (size_t) x * (size_t) os, in + (size_t) x * (size_t) is);
                continue;
            }
            for (int k = 3 * region.c0, last = 3 * region.c1; k < last; ++k)
                light[k] = top[k] * (256 - wy) + wy * bottom[k];

            const int* index = colIndex.data() + region.columns - region.area.getX();
            const int* next = colNext.data() + region.columns - region.area.getX();
            const int* weight = colWeight.data() + region.columns - region.area.getX();
            // The pixels between two cell centres share their two cells: wx R + (256 - wx) L is
            // taken as 256 L + wx (R - L), the same value, which fits 32 bits, so the wrap-around
            // of the unsigned difference cancels out.
            int cell = -1;
            std::uint32_t l0 = 0, l1 = 0, l2 = 0, d0 = 0, d1 = 0, d2 = 0;
            for (int x = x0; x < x1; ++x)
            {
                auto* px = out + (size_t) x * (size_t) os;
                const auto* bx = in + (size_t) x * (size_t) is;
                const int m = mask[x];
                // No light here: the base pixel as it is (every byte survives the trip to
                // linear light and back, so this is what the tables would give).
                if (m == 255)
                {
                    copyPixel<os> (px, bx);
                    continue;
                }
                if (index[x] != cell)
                {
                    cell = index[x];
                    const std::uint32_t* left = light + cell;
                    const std::uint32_t* right = light + next[x];
                    l0 = left[0] << 8, l1 = left[1] << 8, l2 = left[2] << 8;
                    d0 = right[0] - left[0], d1 = right[1] - left[1], d2 = right[2] - left[2];
                }
                const std::uint32_t wx = (std::uint32_t) weight[x];
                const std::uint32_t red = (l0 + wx * d0) >> 16;
                const std::uint32_t green = (l1 + wx * d1) >> 16;
                const std::uint32_t blue = (l2 + wx * d2) >> 16;
                if ((red | green | blue) == 0)
                {
                    copyPixel<os> (px, bx);
                    continue;
                }
                const int keep = 255 - m;
                const auto add = [&] (int byte, std::uint32_t value) {
                    const int l = m == 0 ? (int) value : (int) value * keep / 255;
                    return (std::uint8_t) (l == 0 ? bx[byte] : display[std::min (linear[bx[byte]] + l, 65535)]);
                };
                const std::uint8_t r = add (kRed, red), g = add (kGreen, green), b = add (kBlue, blue);
                px[kRed] = r;
                px[kGreen] = g;
                px[kBlue] = b;
                if constexpr (os == 4)
                    px[kAlpha] = 255;
            }
        }
    }

    void spriteRows (int y0, int y1)
    {
        for (const auto& item : listed)
        {
            const auto& layer = *item.layer;
            if (layer.rect.getBottom() <= y0 || layer.rect.getY() >= y1)
                continue;
            auto run = std::lower_bound (layer.runs.begin(), layer.runs.end(), y0,
                                         [] (const LayerRun& r, int row) { return r.row < row; });
            for (; run != layer.runs.end() && run->row < y1; ++run)
            {
                if (run->row < rowsCovered.getY() || run->row >= rowsCovered.getBottom())
                    continue;
                auto* out = picture->getLinePointer (run->row);
                const int os = picture->pixelStride;
                const size_t rowStart = (size_t) (run->row - layer.rect.getY()) * (size_t) layer.rect.getWidth();
                for (const auto& span : rowSpans[(size_t) (run->row - rowsCovered.getY())])
                {
                    const int x0 = std::max (run->x0, span.x0), x1 = std::min (run->x1, span.x1);
                    if (x0 >= x1)
                        continue;
                    auto* px = out + (size_t) x0 * (size_t) os;
                    const auto* d = layer.display.data()
                                  + (rowStart + (size_t) (x0 - layer.rect.getX())) * (size_t) layer.channels;
                    const int* q = owner.tintTables.data() + item.tintOffset;
                    const Tables tables { toDisplay.data(), lin16.data() };
                    if (layer.channels == 1)
                    {
                        for (int x = x0; x < x1; ++x, ++d, px += os)
                        {
                            const int* t = q + *d * 3;
                            addLight (tables, px, t[0], t[1], t[2]);
                        }
                        continue;
                    }
                    const float* f = owner.channelTables.data() + item.channelOffset;
                    // In locals, as the byte stores would have every field read again per pixel.
                    const bool whitens = item.whitens;
                    const float from = item.tint[3], full = item.tint[4];
                    int x = x0;
                    if (whitens)
                        x += addWhitenedQuads (tables, f, from, full, d, px, os, x1 - x0);
                    d += 3 * (x - x0);
                    px += os * (x - x0);
                    for (; x < x1; ++x, d += 3, px += os)
                    {
                        if (whitens)
                        {
                            float c[3] = { f[d[0]], f[256 + d[1]], f[512 + d[2]] };
                            whiten (c[0], c[1], c[2], from, full);
                            addLight (tables, px, quantise16 (c[0]), quantise16 (c[1]), quantise16 (c[2]));
                        }
                        else
                            addLight (tables, px, q[d[0]], q[256 + d[1]], q[512 + d[2]]);
                    }
                }
            }
        }
    }

    /** An opaque base pixel (blue, green, red) as it is into a picture pixel of stride bytes. */
    template <int stride>
    static void copyPixel (std::uint8_t* px, const std::uint8_t* bx) noexcept
    {
        std::memcpy (px, bx, 3);
        if constexpr (stride == 4)
            px[3] = 255;
    }

    /** The two tables a pixel's light goes through, by pointer for the inner loops. */
    struct Tables
    {
        const std::uint8_t* toDisplay;
        const int* lin16;
    };

    /** Adds 16-bit linear light to a picture pixel, through linear light and back. Adding
        nothing leaves every byte as it is (they all survive the trip); the alpha of an ARGB
        picture's pixel is 255 already, as the base pass leaves it. */
    static void addLight (Tables t, std::uint8_t* px, int red, int green, int blue) noexcept
    {
        if ((red | green | blue) != 0)
            addLightAlways (t, px, red, green, blue);
    }

    /** addLight without its test for no light, for loops where nearly every pixel gets some
        and the branch would cost more than the lookups it saves. */
    static void addLightAlways (Tables t, std::uint8_t* px, int red, int green, int blue) noexcept
    {
        const std::uint8_t r = t.toDisplay[std::min (t.lin16[px[kRed]] + red, 65535)];
        const std::uint8_t g = t.toDisplay[std::min (t.lin16[px[kGreen]] + green, 65535)];
        const std::uint8_t b = t.toDisplay[std::min (t.lin16[px[kBlue]] + blue, 65535)];
        px[kRed] = r;
        px[kGreen] = g;
        px[kBlue] = b;
    }

    /** A whitening three-channel layer added to n pixels four at a time, without a branch per
        pixel: the same operations as whiten() and quantise16() in the same order, lane by lane,
        so every pixel comes out as the plain loop leaves it. A pixel at or below from clamps
        to a factor of exactly 0, which leaves its light as it is. Returns how many pixels it did. */
    static int addWhitenedQuads (Tables t, const float* f, float from, float full, const std::uint8_t* d,
                                 std::uint8_t* px, int os, int n) noexcept
    {
        int done = 0;
#if defined(__SSE2__)
        const __m128 vFrom = _mm_set1_ps (from), vSpan = _mm_set1_ps (full - from);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f),
                     three = _mm_set1_ps (3.0f), scale = _mm_set1_ps (65535.0f), half = _mm_set1_ps (0.5f);
        const __m128i top = _mm_set1_epi32 (65535);
        const auto q16 = [&] (__m128 v) {
            // 0 at or below 0 (and for a value that is not a number), 65535 at or above 1.
            const __m128i rounded = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (v, scale), half));
            const __m128i full16 = _mm_castps_si128 (_mm_cmpge_ps (v, one));
            const __m128i some = _mm_castps_si128 (_mm_cmpgt_ps (v, zero));
            return _mm_and_si128 (some, _mm_or_si128 (_mm_and_si128 (full16, top), _mm_andnot_si128 (full16, rounded)));
        };
        alignas (16) std::int32_t light[3][4];
        for (; done + 4 <= n; done += 4, d += 12)
        {
            const __m128 red = _mm_setr_ps (f[d[0]], f[d[3]], f[d[6]], f[d[9]]);
            const __m128 green = _mm_setr_ps (f[256 + d[1]], f[256 + d[4]], f[256 + d[7]], f[256 + d[10]]);
            const __m128 blue = _mm_setr_ps (f[512 + d[2]], f[512 + d[5]], f[512 + d[8]], f[512 + d[11]]);
            const __m128 m = _mm_max_ps (_mm_max_ps (red, green), blue);
            const __m128 k = _mm_min_ps (_mm_max_ps (_mm_div_ps (_mm_sub_ps (m, vFrom), vSpan), zero), one);
            const __m128 s = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (three, _mm_mul_ps (two, k)), k), k);
            _mm_store_si128 ((__m128i*) light[0], q16 (_mm_add_ps (red, _mm_mul_ps (_mm_sub_ps (m, red), s))));
            _mm_store_si128 ((__m128i*) light[1], q16 (_mm_add_ps (green, _mm_mul_ps (_mm_sub_ps (m, green), s))));
            _mm_store_si128 ((__m128i*) light[2], q16 (_mm_add_ps (blue, _mm_mul_ps (_mm_sub_ps (m, blue), s))));
            for (int lane = 0; lane < 4; ++lane, px += os)
                addLightAlways (t, px, light[0][lane], light[1][lane], light[2][lane]);
        }
#else
        juce::ignoreUnused (t, f, from, full, d, px, os, n);
#endif
        return done;
    }
};

RegionCompositor::RegionCompositor() : store (std::make_unique<FrameStore>())
{
}

RegionCompositor::~RegionCompositor() = default;

void RegionCompositor::reset (const PictureGrid& grid)
{
    const size_t values = (size_t) std::max (0, grid.gridW) * (size_t) std::max (0, grid.gridH) * 3;
    floorGrid.assign (values, 0.0f);
    totalGrid16.assign (values, 0);
    tintTables.clear();
}

void RegionCompositor::updateRegion (const CompositeScene& scene, juce::Rectangle<int> region, BandPool& pool)
{
    updateRegions (scene, juce::RectangleList<int> (region), pool);
}

void RegionCompositor::updateRegions (const CompositeScene& scene, const juce::RectangleList<int>& list, BandPool& pool)
{
    const auto& grid = scene.grid;
    if (! scene.picture.isValid() || ! scene.base.isValid()
        || floorGrid.size() != (size_t) grid.gridW * (size_t) grid.gridH * 3)
        return;

    store->clear();
    FrameJob job { *this, scene };
    const int cs = std::max (1, grid.cellSize);
    for (auto area : list)
    {
        area = area.getIntersection ({ 0, 0, grid.pixelW, grid.pixelH });
        if (! hasSize (area))
            continue;
        FrameJob::Region region { area };
        region.c0 = std::max (0, area.getX() / cs - 1);
        region.r0 = std::max (0, area.getY() / cs - 1);
        region.c1 = std::min (area.getRight() / cs + 2, grid.gridW);
        region.r1 = std::min (area.getBottom() / cs + 2, grid.gridH);
        const juce::Rectangle<int> cellRange (region.c0, region.r0, region.c1 - region.c0, region.r1 - region.r0);
        for (size_t s = 0; s < scene.layers.size() && hasSize (cellRange); ++s)
        {
            const float g = s < scene.glow.size() ? scene.glow[s] : 0.0f;
            const auto& cells = scene.layers[s].floorLight.rect;
            region.anyFloor = region.anyFloor || (g > 0.0f && hasSize (cells) && cells.intersects (cellRange));
        }
        region.columns = (int) job.colIndex.size();
        for (int i = 0; i < area.getWidth(); ++i)
        {
            const double fx = (area.getX() + i + 0.5) / cs - 0.5;
            const int c = std::clamp ((int) std::floor (fx), region.c0, std::max (region.c0, region.c1 - 2));
            job.colIndex.push_back (3 * c);
            // A range one cell wide has no right-hand neighbour: the column pairs with itself.
            job.colNext.push_back (3 * (c + 1 < region.c1 ? c + 1 : c));
            job.colWeight.push_back (weight256 (fx - c));
        }
        job.rowsCovered = job.regions.empty() ? area : job.rowsCovered.getUnion (area);
        if (hasSize (cellRange))
            job.cellsCovered = job.cellsCovered.isEmpty() ? cellRange : job.cellsCovered.getUnion (cellRange);
        job.regions.push_back (region);
    }
    if (job.regions.empty())
        return;

    // Which columns of each row (and which cells of each grid row) belong to which region.
    FrameStore::clearRows (job.rowSpans, job.rowsCovered.getHeight());
    FrameStore::clearRows (job.cellRowSpans, job.cellsCovered.getHeight());
    for (int i = 0; i < (int) job.regions.size(); ++i)
    {
        const auto& region = job.regions[(size_t) i];
        for (int y = region.area.getY(); y < region.area.getBottom(); ++y)
            job.rowSpans[(size_t) (y - job.rowsCovered.getY())].push_back ({ region.area.getX(), region.area.getRight(), i });
        for (int r = region.r0; r < region.r1 && region.c0 < region.c1; ++r)
            job.cellRowSpans[(size_t) (r - job.cellsCovered.getY())].push_back ({ region.c0, region.c1, i });
    }
    for (int r = 0; r < job.cellsCovered.getHeight(); ++r)
    {
        // Overlapping cell ranges of neighbouring regions are summed once.
        auto& spans = job.cellRowSpans[(size_t) r];
        std::sort (spans.begin(), spans.end(), [] (const FrameJob::Span& a, const FrameJob::Span& b) { return a.x0 < b.x0; });
        size_t kept = 0;
        for (size_t k = 0; k < spans.size(); ++k)
            if (kept > 0 && spans[k].x0 <= spans[kept - 1].x1)
                spans[kept - 1].x1 = std::max (spans[kept - 1].x1, spans[k].x1);
            else
                spans[kept++] = spans[k];
        spans.resize (kept);
    }

    // The layers that light any region, with where their tables go; the tables themselves are
    // made by the pool, one layer per item, as each depends only on its own layer and glow.
    std::size_t tintSize = 0, channelSize = 0;
    for (size_t s = 0; s < scene.layers.size(); ++s)
    {
        const float g = s < scene.glow.size() ? scene.glow[s] : 0.0f;
        if (! (g > 0.0f))
            continue;
        for (const auto* layer : { &scene.layers[s].reflectLayer, &scene.layers[s].emitLayer })
        {
            if (layer->runs.empty() || ! hasSize (layer->rect)
                || std::none_of (job.regions.begin(), job.regions.end(),
                                 [layer] (const FrameJob::Region& r) { return layer->rect.intersects (r.area); }))
                continue;
            ListedLayer item { layer,
                               { g * layer->colour[0], g * layer->colour[1], g * layer->colour[2], scene.whiteFrom,
                                 scene.whiteFull },
                               (int) tintSize, (int) channelSize,
                               scene.whiteFrom > 0.0f && scene.whiteFrom < scene.whiteFull, g };
            tintSize += 768;
            channelSize += layer->channels == 3 ? 768 : 0;
            job.listed.push_back (item);
        }
    }
    tintTables.resize (tintSize);
    channelTables.resize (channelSize);
    // The light grid's rows and the tint tables in one run: none depends on another.
    pool.run (job.cellsCovered.getHeight() + (int) job.listed.size(), &FrameJob::gridAndTintPass, &job);

    juce::Image pictureImage = scene.picture, baseImage = scene.base; // handles: BitmapData wants non-const images
    juce::Image::BitmapData picture (pictureImage, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData base (baseImage, juce::Image::BitmapData::readOnly);
    job.picture = &picture;
    job.base = &base;

    pool.run (job.rowsCovered.getHeight(), &FrameJob::pixelPass, &job);
}
} // namespace sennwick::ui
