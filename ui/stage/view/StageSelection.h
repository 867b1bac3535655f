#pragma once
#include "core/stage/Uuid.h"
#include "ui/stage/view/SourceViewList.h"

#include <vector>

namespace sennwick::ui
{
/** The selected sources in the order they were selected; the first is the one the arrow keys
    measure from. Every operation says whether the contents changed, so the view tells its
    listeners exactly then. */
class StageSelection
{
public:
    const std::vector<stage::Uuid>& uuids() const noexcept { return list; }
    bool isEmpty() const noexcept { return list.empty(); }
    bool contains (const stage::Uuid& uuid) const noexcept;

    /** Just this source; or, additive, the source toggled in or out. */
    bool select (const stage::Uuid& uuid, bool additive);

    /** Drops every source no longer listed (the rest keep their order); an empty selection
        then becomes the own source when it is listed. */
    bool prune (const std::vector<SourceView>& views, const stage::Uuid& ownUuid);

    /** The source Tab (or Shift-Tab) selects among n sources: from none to the first (the
        last), wrapping at the ends. -1 when there are no sources. */
    int tabTarget (const std::vector<SourceView>& views, bool backwards) const noexcept;

private:
    std::vector<stage::Uuid> list;
};
} // namespace sennwick::ui
