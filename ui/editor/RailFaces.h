#pragma once
#include "ui/kit/ImageSets.h"

#include <juce_graphics/juce_graphics.h>

namespace sennwick::ui
{
/** Prints what the rail's card shows at rest but its deck art leaves out, into the card's
    background image: each knob's label above it, the three keys at rest and the close key's
    cross. D is image pixels per design unit. Message thread. */
void drawRailFaces (juce::Graphics& g, const art::KeysArt& art, float D);
} // namespace sennwick::ui
