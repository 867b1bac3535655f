#pragma once

#include "ui/stage/art/StageSprite.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace sennwick::ui
{
/** The entries of sprites.json by their "file" text (a later entry replaces an earlier one). */
using SpriteIndex = std::map<juce::String, juce::var>;

/** Finds, decodes and prepares the sprite called name (name_512.png, else name_256.png) in
    roomFolder: veil removal for solid sprites, metadata from the index, crop to the visible
    pixels. A sprite without a file keeps every default; a file that is refused (beyond
    stageSpriteLimits, or pixels beyond *bytesLeft when given) or does not decode adds one line
    to notes (when given). Message thread, at load time. */
StageSprite loadStageSprite (const juce::File& roomFolder, const SpriteIndex& index, const juce::String& name,
                             bool emissive, juce::StringArray* notes = nullptr, std::int64_t* bytesLeft = nullptr);

/** Finds the faint alpha veil of a solid sprite from its 3-pixel border ring and stretches
    the alpha so that the veil's level becomes transparent. Returns the level found; the image
    changes only when it is at least 0.02 and below 1 (an opaque ring leaves nothing to stretch). */
float removeShadowVeil (juce::Image& image);

/** Crops the sprite's image to its visible pixels plus one pixel and moves its pixel positions
    to match. An emissive sprite's black pixels count as not visible. */
void cropToVisible (StageSprite& sprite);

/** The world height from the bottom of the sprite's lowest opaque row to its top point (plus
    0.02 m), and in offset the lowest row's centre relative to the top point; 0 and (0, 0) when
    the sprite has no usable top point. */
float measureContact (const StageSprite& sprite, float offset[2]);
} // namespace sennwick::ui
