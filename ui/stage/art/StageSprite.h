#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace sennwick::ui
{
/** One prepared sprite of the room art: its decoded, veil-free and cropped image and its
    metadata from sprites.json, with every pixel position in the cropped image. */
struct StageSprite
{
    /** Premultiplied ARGB; null when the file is missing or does not decode. */
    juce::Image image;
    /** The pixel of the object's own point. */
    std::array<float, 2> anchor {};
    float pixelsPerMetre = 0.0f;
    float objectHeightM = 0.0f;
    /** Light added to the picture (a glow, a pool) rather than a solid object. */
    bool emissive = false;
    /** anchorTop and topWorldZ count. */
    bool hasTop = false;
    /** The pixel of the object's top point. */
    std::array<float, 2> anchorTop {};
    /** Height of the top point above the anchor's point, metres. */
    float topWorldZ = 0.0f;
    /** beamBase and beamTop count. */
    bool hasBeam = false;
    std::array<float, 2> beamBase {};
    std::array<float, 2> beamTop {};
    /** Radius of the light pool on the floor, metres. */
    float poolRadius = 0.5f;
};
} // namespace sennwick::ui
