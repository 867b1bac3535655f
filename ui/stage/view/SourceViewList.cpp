/*
 * Rebuilds the per-source views on each refresh and carries over from the old list what still
 * holds. The key source is picked first and the stage key derived from it, since every readout
 * depends on that key. Each source then has the drag applied to its probed position, is matched
 * with its old view, reuses or probes its readout and has its glow eased. The old list stays
 * intact until the final swap, because the matching and the carry-over read it throughout. The
 * returned flags tell the caller what went stale.
 */
#include "ui/stage/view/SourceViewList.h"

#include "ui/stage/view/StageFrameRules.h"

#include <algorithm>

namespace sennwick::ui
{
namespace
{
bool contains (const std::vector<stage::Uuid>& list, const stage::Uuid& uuid)
{
    return std::find (list.begin(), list.end(), uuid) != list.end();
}
} // namespace

engine::ProbeSource probeInputOf (const stage::Source& s) noexcept
{
    engine::ProbeSource p;
    p.x = s.x;
    p.z = s.z;
    p.width = s.width;
    p.aim = s.aim;
    p.erTrim = s.erTrim;
    p.tailTrim = s.tailTrim;
    p.stereo = s.stereoInput ? 1 : 0;
    return p;
}

bool sameProbeInput (const engine::ProbeSource& a, const engine::ProbeSource& b) noexcept
{
    return a.x == b.x && a.z == b.z && a.width == b.width && a.aim == b.aim && a.erTrim == b.erTrim
        && a.tailTrim == b.tailTrim && a.stereo == b.stereo;
}

SourceViewList::SourceViewList (Probe p) : probe (std::move (p))
{
    // Derived from the default key, so roomModel() has a value before the first refresh, while
    // stageKeyValid() still says false.
    room = engine::probeRoomModel (key.probeStage());
}

int SourceViewList::indexOf (const stage::Uuid& uuid) const noexcept
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].source.uuid == uuid)
            return (int) i;
    return -1;
}

SourceRefresh SourceViewList::refresh (const std::vector<stage::Source>& sources, const stage::Uuid& ownUuid,
                                       double dt, const StageDrag& drag, const std::vector<stage::Uuid>& selection,
                                       const stage::Uuid& hovered)
{
    SourceRefresh result;
    if (sources.empty())
        return result;
    result.refreshed = true;

    const auto* keySource = &sources.front();
    for (const auto& s : sources)
        if (s.uuid == ownUuid)
        {
            keySource = &s;
            break;
        }

    const auto newKey = stageKeyOf (*keySource);
    if (! keyValid || ! newKey.sameAs (key))
    {
        key = newKey;
        room = engine::probeRoomModel (key.probeStage());
        keyValid = true;
        // Readouts depend on the key, so none may be carried over below: this makes every source
        // probe again.
        for (auto& v : list)
            v.readoutValid = false;
        result.elementsDirty = result.repaintAll = true;
    }

    const float k = glowRetention (dt);
    // Equal sizes alone would miss a reordering or a replacement; the loop clears this when a
    // source has no old view at its own index.
    bool orderKept = list.size() == sources.size();

    next.clear();
    next.reserve (sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto& s = sources[i];
        SourceView v;
        v.source = s;
        v.probeInput = probeInputOf (s);
        const bool selected = contains (selection, s.uuid);
        if (drag.dragging && selected)
            if (const auto* start = drag.startOf (s.uuid))
            {
                // Only the probed position moves; v.source keeps the model's. A start of 0.8 with
                // an offset of 0.5 is held at 1.
                v.probeInput.x = std::clamp (start->x + drag.offsetX, -1.0f, 1.0f);
                v.probeInput.z = std::clamp (start->z + drag.offsetZ, 0.0f, 1.0f);
            }

        // Sources mostly keep their places, so look at the same index before searching.
        const int old = i < list.size() && list[i].source.uuid == s.uuid ? (int) i : indexOf (s.uuid);
        if (old != (int) i)
            orderKept = false;

        if (old >= 0)
        {
            const auto& o = list[(size_t) old];
            v.glow = o.glow;
            if (o.source.colour != s.colour)
                result.elementsDirty = true;
            if (o.readoutValid && sameProbeInput (o.probeInput, v.probeInput))
            {
                v.readout = o.readout;
                v.readoutValid = true;
            }
        }

        if (! v.readoutValid)
        {
            v.readout = probe (v.probeInput, key.probeStage());
            v.readoutValid = true;
            result.elementsDirty = true;
            if (selected || (! hovered.isNil() && hovered == s.uuid))
                result.repaintAll = true;
        }

        // A new source has no old glow and eases up from 0.
        v.glow = easeGlow (v.glow, glowTarget (s), k);
        next.push_back (std::move (v));
    }

    if (! orderKept)
        result.elementsDirty = result.repaintAll = true;
    std::swap (list, next);
    return result;
}
} // namespace sennwick::ui
