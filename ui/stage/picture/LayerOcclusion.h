#pragma once

#include "ui/stage/picture/PictureGrid.h"
#include "ui/stage/picture/SourceLayers.h"
#include "ui/stage/picture/SpriteInstance.h"

#include <vector>

namespace sennwick::ui
{
class BandPool;

/** What occlusion reads of the renderer: every body sprite, the listener's, and the rank of
    each source in the draw order (a higher rank is drawn later, in front). */
struct OcclusionScene
{
    const std::vector<SpriteInstance>& sprites;
    const SpriteInstance& listener;
    const std::vector<int>& drawRank;
};

/** The body masks that can hide a source's layers inside one area. */
struct OccluderList
{
    std::vector<const SpriteInstance*> masks;

    /** The light that gets through the masks at picture pixel (x, y), 0..1. */
    float transmission (int x, int y) const noexcept;
};

/** The sprites in front of source (every sprite with includeAll) and the listener, of those
    whose rects overlap area. */
OccluderList collectOccluders (const OcclusionScene& scene, int source, bool includeAll, juce::Rectangle<int> area);

/** Recomputes the display bytes of one of source's layers inside area from its linear values. */
void occludeLayer (const OcclusionScene& scene, int source, juce::Rectangle<int> area, LayerImage& layer,
                   bool includeAll);

/** The emit layer hidden by the bodies in front; the reflection by every body, its own included. */
void occludeSource (const OcclusionScene& scene, int source, juce::Rectangle<int> area, SourceLayers& layers);

/** occludeSource over horizontal strips of the whole picture, run on the pool (on the calling
    thread alone when pool is null). */
void occludeStrips (const OcclusionScene& scene, int source, SourceLayers& layers, const PictureGrid& grid,
                    BandPool* pool);
} // namespace sennwick::ui
