#pragma once

#include "ui/stage/art/StageAssets.h"
#include "ui/stage/art/StageCamera.h"
#include "ui/stage/art/StageLook.h"
#include "ui/stage/art/StageViewKind.h"
#include "ui/stage/picture/BandPool.h"
#include "ui/stage/picture/PictureGrid.h"
#include "ui/stage/picture/RegionCompositor.h"
#include "ui/stage/picture/RenderSource.h"
#include "ui/stage/picture/SourceLayers.h"
#include "ui/stage/picture/SpriteInstance.h"
#include "ui/stage/picture/SpritePlacement.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace sennwick::ui
{
/** What lies under a picture pixel. */
struct StageHit
{
    enum Kind
    {
        nothing,
        listener,
        source
    };
    Kind kind = nothing;
    int index = -1; ///< the source index when kind is source
};

/** The software compositor of the stage picture: the room's plate, every source's body and the
    listener on it, and each source's light (floor pool and reflection, glowing body) scaled by
    a glow level that changes from frame to frame. It works in linear light, keeps a static base
    picture and per-source light layers, and redraws only the rectangles a change touches.

    Used by one thread at a time: the stage view's pool thread runs the first render (the full
    build), the message thread every later one. Inputs are handed in only between renders. */
class StageRenderer
{
public:
    /** workerCount band workers besides the calling thread (clamped to 0..3). */
    explicit StageRenderer (int workerCount = BandPool::defaultWorkerCount());
    ~StageRenderer();

    /** The sources, the listener and its array: what changes from frame to frame. */
    struct Scene
    {
        std::vector<RenderSource> sources;
        std::array<double, 3> listener {}; ///< world x, y and height
        int arrayKind = 0;                 ///< 0 ORTF, 1 spaced pair, 2 XY: picks the listener's sprite
    };

    /** Everything a picture is drawn from. */
    struct Inputs
    {
        std::shared_ptr<const StageAssets> assets;
        StageLook look;
        int viewKind = STAGE;
        int width = 0, height = 0; ///< the stage component, logical pixels
        float scale = 1.0f;        ///< device pixels per logical pixel
        Scene scene;
    };

    /** Takes every input; the next render builds the picture afresh. The stage view hands a
        new renderer its inputs once, before its first render. */
    void setInputs (Inputs newInputs);

    /** Takes a new scene, which the next render applies: in place while the number of sources
        stays, else by building afresh. */
    void setScene (Scene newScene);

    /** The inputs the picture shows, with the scene it last applied. */
    const Inputs& getInputs() const noexcept { return inputs; }

    /** A scene handed in waits for the next render. */
    bool hasPendingScene() const noexcept { return pending.has_value(); }

    /** Brings the picture up to date with the pending inputs and the glow of each source (in
        the order of the sources; missing entries read as 0) and returns the picture areas that
        changed, consolidated. Empty when nothing changed or there is no picture. */
    juce::RectangleList<int> render (const std::vector<float>& glow);

    /** The listener, the front-most source whose body covers picture pixel (x, y), or nothing. */
    StageHit hitTest (int x, int y) const;

    /** The finished picture (pixelW x pixelH, opaque RGB); null until built or when there is no art. */
    const juce::Image& getPicture() const noexcept { return picture; }
    const StageCamera& getCamera() const noexcept { return camera; }
    const PictureGrid& getGrid() const noexcept { return grid; }
    const std::vector<SpriteInstance>& getSprites() const noexcept { return sprites; }
    const SpriteInstance& getListenerSprite() const noexcept { return listenerSprite; }
    const std::vector<RenderSource>& getSources() const noexcept { return inputs.scene.sources; }
    const std::vector<int>& getDrawOrder() const noexcept { return drawOrder; }
    const std::vector<float>& getLastGlow() const noexcept { return lastGlow; }
    const std::vector<SourceLayers>& getLayers() const noexcept { return layers; }
    /** The plate with the bodies, without light, and the union of the bodies' coverage. */
    const juce::Image& getBase() const noexcept { return base; }
    const std::vector<std::uint8_t>& getCoverMask() const noexcept { return coverMask; }
    int workerCount() const noexcept { return bandPool.workerCount(); }

private:
    struct BaseJob;

    void rebuild();
    bool applyPending();
    void takePending();
    void computeDrawOrder();
    PlacementContext placementContext() const;
    const StageAssetView& view() const;
    const StageSprite& listenerSpriteFor (int arrayKind) const;
    void placeBody (int index);
    void placeListenerSprite();
    void composeBase (juce::Rectangle<int> area);
    void buildSourceLayers (int index, BandPool* pool);
    void rasteriseBodies();
    juce::Rectangle<int> boundsOf (int index) const;

    Inputs inputs;
    std::optional<Scene> pending;
    bool rebuildWanted = true;
    StageCamera camera;
    PictureGrid grid;
    std::vector<int> drawOrder, drawRank;
    juce::Image base, picture;
    std::vector<SpriteInstance> sprites;
    std::vector<juce::AffineTransform> spriteTransforms;
    SpriteInstance listenerSprite;
    juce::AffineTransform listenerTransform;
    juce::RectangleList<int> pendingDirty;
    std::vector<std::uint8_t> coverMask;
    std::vector<SourceLayers> layers;
    RegionCompositor compositor;
    std::vector<float> lastGlow;
    bool fullDirty = true;
    BandPool bandPool;

    StageRenderer (const StageRenderer&) = delete;
    StageRenderer& operator= (const StageRenderer&) = delete;
};

/** A new renderer in its construction state. */
std::shared_ptr<StageRenderer> makeStageRenderer (int workerCount = BandPool::defaultWorkerCount());
} // namespace sennwick::ui
