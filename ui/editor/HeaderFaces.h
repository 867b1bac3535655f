#pragma once
#include "ui/kit/ImageSets.h"

#include <juce_graphics/juce_graphics.h>

namespace sennwick::ui
{
/** Draws the resting face of every header control into the bar's base image: the keys' art
    at rest, the round buttons with their glyphs and the wells of the room and array pills.
    The header art itself is one plain glass strip, so without these the controls could not
    be seen until hovered. l is image pixels per design unit. */
void drawHeaderFaces (juce::Graphics& g, const art::HeaderArt& art, float l);
} // namespace sennwick::ui
