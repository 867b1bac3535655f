#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sennwick::tools
{
/** One panel image: its art name, its pixel sizes in the 2x and 3.6x tiers and its painter.
    The painter draws in design units (the 2x size halved). */
struct PanelArt
{
    const char* name;
    int width2x, height2x, width36x, height36x;
    void (*paint) (juce::Graphics&, juce::Rectangle<float>);
};

/** Every panel image, in the order of the embedded table. */
const std::vector<PanelArt>& panelArtTable();

/** Renders one panel image at a tier (2.0 or 3.6) to its exact pixel size. */
juce::Image renderPanel (const PanelArt& art, bool largeTier);
} // namespace sennwick::tools
