/*
 * Finds the source at a point in two ways: by floor distance to its engine position, and by screen
 * distance to its upright. Both scan the whole list, keep the nearest candidate and return its
 * index, or hitNothing.
 */
#include "ui/stage/view/StageHitTest.h"

#include <cmath>

namespace sennwick::ui
{
float widthFactorOf (const stage::Source& source) noexcept
{
    return source.stereoInput ? source.width / 100.0f : 0.0f;
}

int nearestFootprint (const std::vector<SourceView>& views, double groundX, double groundY,
                      const StageLook& look) noexcept
{
    int best = hitNothing;
    double bestDistance = 0.0;
    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto& v = views[i];
        const double radius = look.poolRadius (widthFactorOf (v.source));
        const double d = std::hypot (groundX - v.readout.sourcePosition.x, groundY - v.readout.sourcePosition.y);
        // Both comparisons are strict: a point exactly on the rim misses, and of two equally near
        // sources the earlier wins.
        if (d < radius && (best == hitNothing || d < bestDistance))
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}

int nearestUpright (const std::vector<UprightSegment>& segments, juce::Point<float> point) noexcept
{
    int best = hitNothing;
    // Starting at 10 makes it the reach: an upright 10 pixels away or more is not taken.
    float bestDistance = 10.0f;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        if (! segments[i].has_value())
            continue;
        const auto& line = *segments[i];
        juce::Point<float> nearest;
        // An upright whose ends coincide has no direction to measure along, so it is treated as a
        // point.
        const float d = line.getStart() == line.getEnd() ? point.getDistanceFrom (line.getStart())
                                                         : line.getDistanceFromPoint (point, nearest);
        if (d < bestDistance)
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}
} // namespace sennwick::ui
