/*
 * Builds the list of built-in plots from the embedded resources: it collects the JSON entries,
 * sorts them by file name and passes the bytes of each to parsePlot, keeping those that validate.
 */
#include "core/stage/PlotPresets.h"
#include <PlotData.h>
#include <algorithm>
#include <numeric>

namespace sennwick::stage
{
std::vector<Plot> loadPlotPresets()
{
    // Pairs the file name, which decides the order, with the resource name, which getNamedResource
    // needs for the lookup; sorting must move both together.
    struct Entry
    {
        juce::String fileName;
        const char* resourceName;
    };

    std::vector<Entry> entries;
    for (int i = 0; i < PlotData::namedResourceListSize; ++i)
    {
        const juce::String fileName (juce::CharPointer_UTF8 (PlotData::originalFilenames[i]));
        // The match is case-sensitive, so a name ending in ".JSON" is passed over.
        if (fileName.endsWith (".json"))
            entries.push_back ({ fileName, PlotData::namedResourceList[i] });
    }

    // Code-point order of the file names; ties keep the embedding order.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return a.fileName.compare (b.fileName) < 0; });

    std::vector<Plot> plots;
    for (const auto& entry : entries)
    {
        int size = 0;
        const auto* bytes = PlotData::getNamedResource (entry.resourceName, size);
        if (bytes == nullptr || size <= 0)
            continue;
        if (auto plot = parsePlot (juce::String::fromUTF8 (bytes, size)))
            plots.push_back (std::move (*plot));
    }
    return plots;
}
} // namespace sennwick::stage
