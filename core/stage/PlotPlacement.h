#pragma once
#include "core/stage/Plot.h"
#include "core/stage/Uuid.h"
#include <vector>

namespace sennwick::stage
{
/** One source to be placed by a plot. */
struct PlotMember
{
    Uuid uuid;
    juce::String role;   ///< role id
    juce::String name;
    float width = 100.0f; ///< percent
    float level = -120.0f; ///< dB
};

/** Where a plot puts one source. */
struct PlotPlacement
{
    Uuid uuid;
    float x = 0.0f;       ///< -1 .. 1
    float z = 0.0f;       ///< 0 .. 1
    float width = 100.0f; ///< percent
    bool hasTrims = false;
    float erTrim = 0.0f;  ///< dB
    float tailTrim = 0.0f; ///< dB
};

/** True when a is placed before b: the louder 3 dB bucket first, then the name in code-point
    order, then the uuid bytes. */
bool comparePlotMembers (const PlotMember& a, const PlotMember& b);

/** One placement per member, grouped by the first slot naming the member's role (the slots
    in plot order, then "others"), loudest first within a slot. Each group spreads over its
    slot's x range, in rows staggered in depth when it holds more members than fit side by
    side. A pure function: it keeps no state. */
std::vector<PlotPlacement> placeByPlot (const Plot& plot, std::vector<PlotMember> members);
} // namespace sennwick::stage
