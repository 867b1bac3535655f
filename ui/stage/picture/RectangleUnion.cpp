/*
 * Sweeps from top to bottom through the bands between neighbouring horizontal edges. In each band
 * the rectangles that cross it are merged into column runs; a run with the same columns as one in
 * the band above lengthens that open rectangle, and an open rectangle without such a run is
 * written to the result. For example, squares 0-4 and 2-6 on both axes give bands with the runs
 * 0-4, 0-6 and 2-6, so three rectangles.
 */
#include "ui/stage/picture/RectangleUnion.h"

#include <algorithm>
#include <utility>

namespace sennwick::ui
{
juce::RectangleList<int> unionOfRectangles (const std::vector<juce::Rectangle<int>>& rects)
{
    // Sorted by their columns once, the rectangles that cross a band give its runs in order.
    std::vector<juce::Rectangle<int>> byColumn;
    byColumn.reserve (rects.size());
    std::vector<int> edges;
    for (const auto& r : rects)
        if (! r.isEmpty())
        {
            byColumn.push_back (r);
            edges.insert (edges.end(), { r.getY(), r.getBottom() });
        }
    std::sort (byColumn.begin(), byColumn.end(), [] (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b) {
        return a.getX() != b.getX() ? a.getX() < b.getX() : a.getRight() < b.getRight();
    });
    std::sort (edges.begin(), edges.end());
    edges.erase (std::unique (edges.begin(), edges.end()), edges.end());

    struct Open
    {
        int x0, x1, top;
    };
    juce::RectangleList<int> result;
    std::vector<Open> open, next; // rectangles still growing downwards, one per run of the last band
    std::vector<std::pair<int, int>> merged;
    for (size_t e = 0; e + 1 < edges.size(); ++e)
    {
        const int y0 = edges[e], y1 = edges[e + 1];
        merged.clear();
        // No edge lies inside a band, so a rectangle either spans its height or misses it.
        for (const auto& r : byColumn)
            if (r.getY() <= y0 && r.getBottom() >= y1)
            {
                // Touching runs merge too. The max matters when a rectangle lies within the run
                // and ends before it.
                if (! merged.empty() && r.getX() <= merged.back().second)
                    merged.back().second = std::max (merged.back().second, r.getRight());
                else
                    merged.emplace_back (r.getX(), r.getRight());
            }

        // A run that the band above had too continues its rectangle downwards.
        next.clear();
        // merged is already in ascending order, because byColumn is, so a binary search works on
        // it.
        for (const auto& o : open)
            if (std::binary_search (merged.begin(), merged.end(), std::pair { o.x0, o.x1 }))
                next.push_back (o);
            else
                result.addWithoutMerging ({ o.x0, o.top, o.x1 - o.x0, y0 - o.top });
        for (const auto& run : merged)
            if (std::none_of (next.begin(), next.end(), [&] (const Open& o) { return o.x0 == run.first && o.x1 == run.second; }))
                next.push_back ({ run.first, run.second, y0 });
        std::swap (open, next);
    }
    // No later band closes the runs still open here, so they end at the lowest edge.
    if (! edges.empty())
        for (const auto& o : open)
            result.addWithoutMerging ({ o.x0, o.top, o.x1 - o.x0, edges.back() - o.top });
    return result;
}
} // namespace sennwick::ui
