#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sennwick::ui
{
/** The area covered by rects as few disjoint rectangles: horizontal bands of the union, each
    band's runs merged, a run that goes on into the next band kept as one rectangle. Overlapping and
    touching rectangles come out merged; empty ones add nothing. Costs about n^2 log n for n
    rectangles (a RectangleList's consolidate is far slower for the dozens a busy frame has). */
juce::RectangleList<int> unionOfRectangles (const std::vector<juce::Rectangle<int>>& rects);
} // namespace sennwick::ui
