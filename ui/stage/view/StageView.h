#pragma once
#include "core/model/StageModel.h"
#include "engine/EngineProbe.h"
#include "ui/stage/art/StageAssets.h"
#include "ui/stage/art/StageLook.h"
#include "ui/stage/art/StageViewKind.h"
#include "ui/stage/picture/PictureBuilder.h"
#include "ui/stage/view/CollisionLink.h"
#include "ui/stage/view/RaysPicture.h"
#include "ui/stage/view/SourceElement.h"
#include "ui/stage/view/SourceViewList.h"
#include "ui/stage/view/StageDrag.h"
#include "ui/stage/view/StageGeometry.h"
#include "ui/stage/view/StageOverlays.h"
#include "ui/stage/view/StageSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sennwick::ui
{
class StageRenderer;
struct RenderSource;

/** The editor's large view of the shared stage: every source standing in the room where its
    engine puts it, glowing with its level, edited by mouse and keys through the stage model.

    Once per display frame (update) it copies the model's sources, probes the ones that
    changed on its own private engine, keeps a renderer fed (a new picture is built on a thread
    of its own, then swapped in and updated per frame here) and repaints only what changed.
    Message thread, except the picture builds, which own everything they read. */
class StageView final : public juce::Component, public juce::TooltipClient
{
public:
    using SourceView = ui::SourceView;
    using SourceElement = ui::SourceElement;
    using OverlayMark = ui::OverlayMark;
    using LinkSegment = ui::LinkSegment;

    StageView (stage::StageModel& model, const stage::Uuid& ownUuid);
    ~StageView() override;

    /** Called after the selection changed (its contents, not only its size). */
    std::function<void()> onSelectionChanged;

    /** Called after the P key switched the view kind. */
    std::function<void (StageViewKind)> onViewKindChanged;

    //==========================================================================
    /** One display frame at the monotonic time now (seconds); true when it asked for any
        repaint. Without room art the model still animates and refreshes and the stage key
        follows it; only the picture is skipped. */
    bool update (double now);

    /** The component area that the last update asked to repaint. */
    const juce::RectangleList<int>& repaintedArea() const noexcept { return askedArea; }

    void setViewKind (StageViewKind kind);
    void setCollisionLinks (std::vector<CollisionLink>&& links);
    void setShowAllReflections (bool showAll);

    /** Just this source, or (additive) the source toggled in or out of the selection. */
    void select (const stage::Uuid& uuid, bool additive);

    /** The room art (null: none) and its look; the next frame builds a new picture. */
    void setRoomArt (std::shared_ptr<StageAssets> newAssets, StageLook newLook);

    const std::vector<stage::Uuid>& selection() const noexcept { return selected.uuids(); }
    StageViewKind viewKind() const noexcept { return kind; }
    bool showsAllReflections() const noexcept { return showAllReflections; }
    const StageKey& stageKey() const noexcept { return sources.stageKey(); }
    const std::vector<SourceView>& sourceViews() const noexcept { return sources.views(); }
    const engine::RoomModel& roomModel() const noexcept { return sources.roomModel(); }

    /** The stored readout of the source while it is valid. */
    std::optional<engine::EngineReadout> readoutOf (const stage::Uuid& uuid) const;

    /** The renderer whose picture is shown. */
    const StageRenderer& currentRenderer() const noexcept { return *renderer; }

    /** True while a new picture is being built. */
    bool isBuilding() const noexcept { return pendingRenderer != nullptr; }

    /** Whether the picture before the last swap is still fading out over the new one. */
    bool isFading() const noexcept { return heldPicture.isValid(); }

    /** The accessible child of each source, in source order. */
    const std::vector<std::unique_ptr<SourceElement>>& sourceElements() const noexcept { return elements; }

    //==========================================================================
    // Pointer and keys, in component coordinates; the mouse overrides forward to these.

    /** A source index, hitListener, or hitNothing. */
    int sourceAt (juce::Point<float> point) const;

    /** The room point below the pointer at a height (metres); fails without a picture or
        when the ray misses that plane. */
    bool groundPointAt (juce::Point<float> point, double height, double& x, double& y) const;

    void pointerMoved (juce::Point<float> point);
    void pointerLeft();
    void pointerDown (juce::Point<float> point, juce::ModifierKeys modifiers);
    void pointerDragged (juce::Point<float> point, juce::ModifierKeys modifiers);
    void pointerUp();

    /** Moves the selection by (dx, dy) metres on the room's plan as one edit. */
    void moveSelection (float dx, float dy);

    const StageDrag& drag() const noexcept { return dragState; }
    stage::Uuid hoveredSource() const noexcept { return hovered; }

    //==========================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    void advance (double dt);
    std::vector<RenderSource> renderEntries() const;
    std::array<double, 3> listenerPosition() const noexcept;
    std::vector<float> glowLevels() const;
    void startBuild();
    void pushSources();
    void syncSourceElements();
    bool inFocus (const SourceView& v) const;
    juce::RectangleList<int> movingMarksArea();
    bool raysAsOnScreen (const std::vector<OverlayMark>& marks, const OverlayScene& scene) const;
    std::vector<RaysShape> raysReach() const;
    RaysPicture::RaysPainter raysPainter() const;
    void remakeRaysPicture();
    void selectionChanged();
    StageGeometry geometry() const noexcept;
    OverlayMark overlayMarkOf (size_t index) const;
    std::vector<OverlayMark> overlayMarks() const;
    OverlayScene overlayScene() const;
    std::vector<LinkSegment> linkSegments() const;
    bool hasPicture() const noexcept;

    stage::StageModel& model;
    const stage::Uuid ownUuid;
    std::shared_ptr<StageAssets> assets;
    StageLook look;
    std::shared_ptr<StageRenderer> renderer;
    std::shared_ptr<StageRenderer> pendingRenderer;
    bool rebuildWanted = true;
    juce::Image heldPicture;
    float heldScale = 1.0f;
    double heldSince = -1.0;
    double frameTime = 0.0;
    engine::EngineProbe probe;
    SourceViewList sources;
    StageSelection selected;
    stage::Uuid hovered;
    bool showAllReflections = false;
    std::vector<CollisionLink> collisionLinks;
    StageViewKind kind = STAGE;
    float displayScale = 0.0f;
    bool elementsDirty = true;
    bool repaintAll = true;
    juce::RectangleList<int> askedArea;
    double lastFrameTime = -1.0;
    StageDrag dragState;
    juce::Point<float> pressPointer;
    std::vector<std::unique_ptr<SourceElement>> elements;
    std::unique_ptr<PictureBuilder> builder;

    /** A source in focus as its rays and ring were last asked to be drawn. */
    struct RaysOnScreen
    {
        OverlayMark mark;
        std::vector<juce::uint8> ink; ///< raysInk when they were drawn
        std::array<double, 3> listener {};
        RaysShape shape;

        /** Whether the mark now, in this scene, draws the same rays and ring. */
        bool drawnAs (const OverlayMark& now, const OverlayScene& scene) const;
    };
    std::vector<std::optional<RaysOnScreen>> raysOnScreen; ///< per source; empty while out of focus
    RaysPicture raysPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageView)
};
} // namespace sennwick::ui
