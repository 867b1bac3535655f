/*
 * Assigns stage positions to sources according to a plot. placeByPlot sorts the members, deals
 * them in that order into one group per slot plus a last one for "others", and placeGroup turns
 * each group into placements. Because the sort comes first, an index within a group is also a
 * loudness rank, which decides who gets the first listed position and depth.
 */
#include "core/stage/PlotPlacement.h"
#include <algorithm>
#include <cmath>

namespace sennwick::stage
{
namespace
{
int levelBucket (float level) noexcept
{
    const float clampedLevel = level >= -120.0f ? std::min (level, 24.0f) : -120.0f; // NaN: quietest
    return static_cast<int> (std::floor (clampedLevel / 3.0f));
}

int ceilDiv (int a, int b) noexcept
{
    return (a + b - 1) / b;
}

void placeGroup (const PlotSlot& slot, const std::vector<const PlotMember*>& group, std::vector<PlotPlacement>& out)
{
    const int n = static_cast<int> (group.size());
    if (n == 0)
        return;

    // A slot the loader would refuse (no x or no z) still places: at the centre, at the default depth.
    const std::vector<float> fallbackX { 0.0f }, fallbackZ { 0.1f };
    const auto& xs = slot.x.empty() ? fallbackX : slot.x;
    const auto& zs = slot.z.empty() ? fallbackZ : slot.z;
    const int k = static_cast<int> (xs.size());

    const float c = *std::min_element (xs.begin(), xs.end());
    const float spread = *std::max_element (xs.begin(), xs.end()) - c;
    const bool hasSpread = spread > 0.001f;

    // Neighbours stay about 0.16 apart or more: a spread of 0.8 allows 6 per row. The small addend
    // keeps rounding from turning an exact 5 into 4.
    const int perRowAtMost = hasSpread ? static_cast<int> (std::floor (spread / 0.16f + 0.0001f)) + 1 : n;
    const int rows = (k < n && perRowAtMost < n) ? ceilDiv (n, perRowAtMost) : 1;
    // Evens out the rows: 14 members at 6 per row need 3 rows, filled 5, 5 and 4.
    const int perRow = ceilDiv (n, rows);

    for (int i = 0; i < n; ++i)
    {
        const int h = i / perRow;
        const int t = i % perRow;
        const int m = std::min (n - h * perRow, perRow);
        const bool oddRow = (h % 2) == 1;

        PlotPlacement p;
        p.uuid = group[(size_t) i]->uuid;

        // With enough listed positions each member takes its own; otherwise the list only supplies
        // its lowest and highest value.
        if (k >= n)
        {
            p.x = xs[(size_t) i];
        }
        else if (hasSpread)
        {
            // Even rows reach both ends and odd rows sit in the gaps: for 5 members, 0, 0.25 .. 1
            // against 0.1, 0.3 .. 0.9. A lone member in an even row is centred, which avoids
            // dividing by zero.
            const float u = oddRow ? (static_cast<float> (t) + 0.5f) / static_cast<float> (m)
                                   : (m >= 2 ? static_cast<float> (t) / static_cast<float> (m - 1) : 0.5f);
            p.x = std::clamp (c + spread * u, -1.0f, 1.0f);
        }
        else
        {
            p.x = std::clamp (c + (static_cast<float> (i) - static_cast<float> (n - 1) * 0.5f) * 0.12f, -1.0f, 1.0f);
        }

        // Members beyond the end of the depth list share its last entry.
        const float z0 = zs[(size_t) std::min (i, static_cast<int> (zs.size()) - 1)];
        if (rows > 1)
        {
            // Row 0 keeps the depth; odd rows step back, even rows forward, 0.14 per pair.
            const int d = (h + 1) / 2;
            // Rows 1, 2, 3 and 4 move by +0.14, -0.14, +0.28 and -0.28.
            const float step = static_cast<float> (oddRow ? d : -d) * 0.14f;
            p.z = std::clamp (z0 + step, 0.02f, 0.98f);
        }
        else
        {
            p.z = z0;
        }

        p.width = slot.width >= 0.0f ? slot.width : group[(size_t) i]->width;
        p.hasTrims = slot.hasTrims;
        p.erTrim = slot.erTrim;
        p.tailTrim = slot.tailTrim;
        out.push_back (p);
    }
}
} // namespace

bool comparePlotMembers (const PlotMember& a, const PlotMember& b)
{
    const auto bucketA = levelBucket (a.level), bucketB = levelBucket (b.level);
    if (bucketA != bucketB)
        return bucketA > bucketB;
    if (const auto byName = a.name.compare (b.name); byName != 0)
        return byName < 0;
    return a.uuid.bytes < b.uuid.bytes;
}

std::vector<PlotPlacement> placeByPlot (const Plot& plot, std::vector<PlotMember> members)
{
    std::stable_sort (members.begin(), members.end(), comparePlotMembers);

    // The groups point into members, so that vector must not be sorted or resized from here on.
    std::vector<std::vector<const PlotMember*>> groups (plot.slots.size() + 1);
    for (const auto& member : members)
    {
        std::size_t g = 0;
        while (g < plot.slots.size()
               && std::find (plot.slots[g].roles.begin(), plot.slots[g].roles.end(), member.role) == plot.slots[g].roles.end())
            ++g;
        groups[g].push_back (&member);
    }

    std::vector<PlotPlacement> placements;
    placements.reserve (members.size());
    for (std::size_t g = 0; g < plot.slots.size(); ++g)
        placeGroup (plot.slots[g], groups[g], placements);
    placeGroup (plot.others, groups.back(), placements);
    return placements;
}
} // namespace sennwick::stage
