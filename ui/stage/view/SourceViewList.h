#pragma once
#include "core/model/Source.h"
#include "engine/EngineProbe.h"
#include "engine/EngineReadout.h"
#include "engine/RoomModel.h"
#include "ui/stage/view/StageDrag.h"
#include "ui/stage/view/StageKey.h"

#include <functional>
#include <vector>

namespace sennwick::ui
{
/** One source as the stage view shows it: the model's record as of the last refresh, what its
    engine made of it, and how brightly it glows. */
struct SourceView
{
    stage::Source source;
    engine::ProbeSource probeInput;    ///< the values the readout was probed with
    engine::EngineReadout readout;
    float glow = 0.0f;                 ///< eased loudness, 0 .. 1
    bool readoutValid = false;         ///< the readout belongs to probeInput and the stage key
};

/** What a refresh found that the view must act on. */
struct SourceRefresh
{
    bool refreshed = false;     ///< the model had sources and the list was rebuilt
    bool elementsDirty = false; ///< the renderer's sources and the accessible elements are stale
    bool repaintAll = false;
};

/** The stage view's list of sources, rebuilt from the model on every frame. A source is probed
    only when it is new, when one of its probed values changed, or after a change of the stage
    key; every other source keeps its readout. */
class SourceViewList
{
public:
    /** Runs the view's private engine for one source (level lock off). */
    using Probe = std::function<const engine::EngineReadout& (const engine::ProbeSource&, const engine::ProbeStage&)>;

    explicit SourceViewList (Probe probe);

    /** Rebuilds the list from the model's sources in model order. ownUuid picks the key source
        (the first when it is absent). While the drag is dragging, a selected source shows at
        its drag start plus the drag offset. With no sources nothing changes. */
    SourceRefresh refresh (const std::vector<stage::Source>& sources, const stage::Uuid& ownUuid, double dt,
                           const StageDrag& drag, const std::vector<stage::Uuid>& selection,
                           const stage::Uuid& hovered);

    const std::vector<SourceView>& views() const noexcept { return list; }
    const StageKey& stageKey() const noexcept { return key; }
    bool stageKeyValid() const noexcept { return keyValid; }
    const engine::RoomModel& roomModel() const noexcept { return room; }

    /** The index of the source in the list, -1 when absent. */
    int indexOf (const stage::Uuid& uuid) const noexcept;

private:
    Probe probe;
    std::vector<SourceView> list;
    std::vector<SourceView> next;
    StageKey key;
    bool keyValid = false;
    engine::RoomModel room;
};

/** The values a source is probed with. */
engine::ProbeSource probeInputOf (const stage::Source& source) noexcept;

/** Field by field, exactly, the stereo flag included. */
bool sameProbeInput (const engine::ProbeSource& a, const engine::ProbeSource& b) noexcept;
} // namespace sennwick::ui
