/*
 * Dims a source's light where bodies hide it, by rewriting the display bytes of its layers from
 * their linear values. occludeStrips cuts the picture into strips for the pool; each goes through
 * occludeSource to occludeLayer, which collects the masks that touch it and multiplies the light
 * of each lit pixel by what they let through. The strips share no pixel, so the threads need no
 * lock.
 */
#include "ui/stage/picture/LayerOcclusion.h"

#include "ui/kit/LinearLightTables.h"
#include "ui/stage/picture/BandPool.h"

#include <algorithm>

namespace sennwick::ui
{
namespace
{
bool overlaps (const juce::Rectangle<int>& rect, const juce::Rectangle<int>& area)
{
    return rect.getWidth() > 0 && rect.getHeight() > 0 && area.getWidth() > 0 && area.getHeight() > 0
        && rect.intersects (area);
}

struct StripJob
{
    const OcclusionScene& scene;
    int source;
    SourceLayers& layers;
    int pixelW, stripHeight;

    static void run (void* context, int first, int end)
    {
        auto& job = *static_cast<StripJob*> (context);
        for (int k = first; k < end; ++k)
            occludeSource (job.scene, job.source, { 0, k * job.stripHeight, job.pixelW, job.stripHeight }, job.layers);
    }
};
} // namespace

float OccluderList::transmission (int x, int y) const noexcept
{
    float t = 1.0f;
    // Masks multiply, so their order hardly matters: two of alpha 128 each pass about 0.498,
    // together 0.248.
    for (const auto* mask : masks)
        if (mask->rect.contains (x, y))
            t *= 1.0f - (float) mask->alphaAt (x, y) / 255.0f;
    return t;
}

OccluderList collectOccluders (const OcclusionScene& scene, int source, bool includeAll, juce::Rectangle<int> area)
{
    OccluderList list;
    const int count = (int) scene.sprites.size();
    for (int i = 0; i < count; ++i)
    {
        // The strict comparison leaves out the source's own sprite. A source or sprite with no
        // rank takes part only with includeAll.
        const bool takesPart = includeAll
                            || (source >= 0 && source < (int) scene.drawRank.size() && i < (int) scene.drawRank.size()
                                && scene.drawRank[(size_t) source] < scene.drawRank[(size_t) i]);
        if (takesPart && overlaps (scene.sprites[(size_t) i].rect, area))
            list.masks.push_back (&scene.sprites[(size_t) i]);
    }
    if (overlaps (scene.listener.rect, area))
        list.masks.push_back (&scene.listener);
    return list;
}

void occludeLayer (const OcclusionScene& scene, int source, juce::Rectangle<int> area, LayerImage& layer,
                   bool includeAll)
{
    const auto r = layer.rect.getIntersection (area);
    if (r.getWidth() <= 0 || r.getHeight() <= 0 || layer.linear.empty())
        return;
    const auto occluders = collectOccluders (scene, source, includeAll, r);
    const auto& tables = art::linearLightTables();
    const int channels = layer.channels;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            // Both buffers hold interleaved channels in rows as wide as the layer's own rectangle,
            // not the picture.
            const size_t at = ((size_t) (y - layer.rect.getY()) * (size_t) layer.rect.getWidth()
                               + (size_t) (x - layer.rect.getX())) * (size_t) channels;
            bool lit = false;
            for (int k = 0; k < channels; ++k)
                lit = lit || layer.linear[at + (size_t) k] > 0.0f;
            // Zero light stays zero behind any mask, so the lookups are skipped and the display
            // bytes left alone.
            if (! lit)
                continue;
            const float t = occluders.transmission (x, y);
            // Taken from the linear value, not from the old display byte, so repeated calls do not
            // darken the layer further.
            for (int k = 0; k < channels; ++k)
                layer.display[at + (size_t) k] = art::linearToSrgbByte (tables, t * layer.linear[at + (size_t) k]);
        }
}

void occludeSource (const OcclusionScene& scene, int source, juce::Rectangle<int> area, SourceLayers& layers)
{
    occludeLayer (scene, source, area, layers.emitLayer, false);
    occludeLayer (scene, source, area, layers.reflectLayer, true);
}

void occludeStrips (const OcclusionScene& scene, int source, SourceLayers& layers, const PictureGrid& grid,
                    BandPool* pool)
{
    if (grid.pixelH <= 0)
        return;
    const int cs = std::max (1, grid.cellSize);
    // Aims at two strips a thread, rounded up to whole cells. With 3 workers, 1080 rows and cells
    // of 4: 1080 / 8 + 3 = 138, less 138 % 4 gives 136, hence 8 strips.
    int u = grid.pixelH / (2 * (pool != nullptr ? pool->workerCount() : 0) + 2) + cs - 1;
    u -= u % cs;
    // A very small picture can bring u down to 0, which would divide by zero below.
    const int stripHeight = std::max (cs, u);
    const int strips = (grid.pixelH + stripHeight - 1) / stripHeight;
    StripJob job { scene, source, layers, grid.pixelW, stripHeight };
    if (pool != nullptr)
        pool->run (strips, &StripJob::run, &job);
    else
        StripJob::run (&job, 0, strips);
}
} // namespace sennwick::ui
