/*
 * Keeps the ordered list of selected sources in step with the sources on the stage and picks where
 * Tab goes next.
 */
#include "ui/stage/view/StageSelection.h"

#include <algorithm>

namespace sennwick::ui
{
namespace
{
bool listed (const std::vector<SourceView>& views, const stage::Uuid& uuid)
{
    return std::any_of (views.begin(), views.end(), [&] (const SourceView& v) { return v.source.uuid == uuid; });
}
} // namespace

bool StageSelection::contains (const stage::Uuid& uuid) const noexcept
{
    return std::find (list.begin(), list.end(), uuid) != list.end();
}

bool StageSelection::select (const stage::Uuid& uuid, bool additive)
{
    // The copy lets the result tell a real change from, say, selecting the one source that is
    // already selected.
    const auto before = list;
    if (! additive)
        list.assign (1, uuid);
    else if (auto it = std::find (list.begin(), list.end(), uuid); it != list.end())
        list.erase (it);
    else
        list.push_back (uuid);
    return list != before;
}

bool StageSelection::prune (const std::vector<SourceView>& views, const stage::Uuid& ownUuid)
{
    const auto before = list;
    std::erase_if (list, [&] (const stage::Uuid& u) { return ! listed (views, u); });
    // Runs after the erase, so a selection whose sources have all left falls back too.
    if (list.empty() && listed (views, ownUuid))
        list.push_back (ownUuid);
    return list != before;
}

int StageSelection::tabTarget (const std::vector<SourceView>& views, bool backwards) const noexcept
{
    const int n = (int) views.size();
    if (n == 0)
        return -1;
    // Stays -1 for an empty selection or a first source that is not listed; with three sources,
    // forwards then gives 0 and backwards 2.
    int c = -1;
    if (! list.empty())
        for (int i = 0; i < n; ++i)
            if (views[(size_t) i].source.uuid == list.front())
            {
                c = i;
                break;
            }
    if (! backwards)
        return (c + 1) % n;
    return c <= 0 ? n - 1 : c - 1;
}
} // namespace sennwick::ui
