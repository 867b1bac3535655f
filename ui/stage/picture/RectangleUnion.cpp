#include "ui/stage/picture/RectangleUnion.h"

#include <algorithm>
#include <utility>

namespace sennwick::ui
{
juce::RectangleList<int> unionOfRectangles (const std::vector<juce::Rectangle<int>>& rects)
{
    std::vector<int> edges;
    for (const auto& r : rects)
        if (! r.isEmpty())
            edges.insert (edges.end(), { r.getY(), r.getBottom() });
    std::sort (edges.begin(), edges.end());
    edges.erase (std::unique (edges.begin(), edges.end()), edges.end());

    using Runs = std::vector<std::pair<int, int>>;
    struct Open
    {
        int x0, x1, top;
    };
    juce::RectangleList<int> result;
    std::vector<Open> open; // rectangles still growing downwards, one per run of the last band
    Runs runs;
    for (size_t e = 0; e + 1 < edges.size(); ++e)
    {
        const int y0 = edges[e], y1 = edges[e + 1];
        runs.clear();
        for (const auto& r : rects)
            if (! r.isEmpty() && r.getY() <= y0 && r.getBottom() >= y1)
                runs.emplace_back (r.getX(), r.getRight());
        std::sort (runs.begin(), runs.end());
        Runs merged;
        for (const auto& run : runs)
            if (! merged.empty() && run.first <= merged.back().second)
                merged.back().second = std::max (merged.back().second, run.second);
            else
                merged.push_back (run);

        // A run that the band above had too continues its rectangle downwards.
        std::vector<Open> next;
        for (const auto& o : open)
            if (std::binary_search (merged.begin(), merged.end(), std::pair { o.x0, o.x1 }))
                next.push_back (o);
            else
                result.addWithoutMerging ({ o.x0, o.top, o.x1 - o.x0, y0 - o.top });
        for (const auto& run : merged)
            if (std::none_of (next.begin(), next.end(), [&] (const Open& o) { return o.x0 == run.first && o.x1 == run.second; }))
                next.push_back ({ run.first, run.second, y0 });
        open = std::move (next);
    }
    if (! edges.empty())
        for (const auto& o : open)
            result.addWithoutMerging ({ o.x0, o.top, o.x1 - o.x0, edges.back() - o.top });
    return result;
}
} // namespace sennwick::ui
