#pragma once
#include "core/stage/Uuid.h"
#include "engine/EngineReadout.h"

#include <optional>

namespace sennwick::ui
{
/** The view kinds the header bar switches between, as the stage view numbers them. */
namespace viewKind
{
inline constexpr int stage = 0; ///< the room in three-quarter view
inline constexpr int plan = 1;  ///< the room from above
} // namespace viewKind

/** What the header bar and the source rail need of the editor's stage view: its view kind,
    its every-track reflections flag and the readout of a source's last probe. The editor
    hands the panels its view through this, so they are built and tested without the view.

    Message thread only. */
class StageViewLink
{
public:
    virtual ~StageViewLink() = default;

    virtual int getViewKind() const = 0;
    virtual void setViewKind (int kind) = 0;

    virtual bool getShowAllReflections() const = 0;
    virtual void setShowAllReflections (bool show) = 0;

    /** The readout of the source's last probe, when it belongs to its current placement. */
    virtual std::optional<engine::EngineReadout> readoutOf (const stage::Uuid& uuid) const = 0;
};
} // namespace sennwick::ui
