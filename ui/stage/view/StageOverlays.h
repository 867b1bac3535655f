#pragma once
#include "ui/stage/art/StageLook.h"
#include "ui/stage/view/StageGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace sennwick::ui
{
/** One first-order reflection point of a source (metres) and its level. */
struct ReflectionMark
{
    double x = 0.0, y = 0.0, height = 0.0;
    double levelDb = 0.0;
};

/** What the overlays draw of one source. */
struct OverlayMark
{
    juce::String name;
    double x = 0.0, y = 0.0;       ///< the engine's position, metres
    double height = 0.0;           ///< where rays and labels attach
    std::uint32_t colour = 0;      ///< boosted as for the picture
    float glow = 0.0f;
    float widthFactor = 0.0f;
    bool selected = false;
    bool hovered = false;          ///< hovered and not selected
    int reflectionCount = 0;       ///< 0 .. 7
    std::array<ReflectionMark, 7> reflections {};
    double distance = 0.0;
    double drr = 0.0;
    juce::Rectangle<float> spriteRect; ///< the body sprite's solid bounds, component pixels; empty when unknown
};

/** A collision link between two sources (metres) and its masking amount. */
struct LinkSegment
{
    double ax = 0.0, ay = 0.0, aHeight = 0.0;
    double bx = 0.0, by = 0.0, bHeight = 0.0;
    float amount = 0.0f;
};

/** Everything the overlays are drawn with besides the marks. */
struct OverlayScene
{
    StageGeometry geometry;
    double roomHeight = 3.0;
    bool showAllReflections = false;
    StageLook look;
    float textScale = 1.0f;                       ///< component width / 1440
    std::array<double, 3> listener {};            ///< metres
};

/** Reflection rays of the sources in focus, the selection ring, collision links and the labels
    of the selected sources, all projected through the scene's camera. A mark or segment with a
    point that does not project is left out. */
void paintStageOverlays (juce::Graphics& g, const std::vector<OverlayMark>& marks,
                         const std::vector<LinkSegment>& links, const OverlayScene& scene);

/** The first part of the overlays: the rays of the marks in focus and the rings of the selected. */
void paintRaysAndRings (juce::Graphics& g, const std::vector<OverlayMark>& marks, const OverlayScene& scene);

/** The rest of the overlays, drawn over the rays: the collision links and the labels. */
void paintLinksAndLabels (juce::Graphics& g, const std::vector<OverlayMark>& marks,
                          const std::vector<LinkSegment>& links, const OverlayScene& scene);

/** What the glow of a mark changes in its rays and ring: whether they are drawn, then the alpha
    bytes of each ray's strokes and dot. A glow that leaves these as they were (or the mark out
    of focus) leaves the rays and ring on screen exactly as they were. */
std::vector<juce::uint8> raysInk (const OverlayMark& mark, const OverlayScene& scene);

/** One straight piece of a ray: its strokes and its dot touch nothing farther than reach from
    the line between its ends (component coordinates); bounds holds that in whole pixels. */
struct RayPiece
{
    juce::Point<float> from, to;
    float reach = 0.0f;
    juce::Rectangle<int> bounds;
};

/** Where the rays and ring of a mark in focus can touch: each piece of its rays and the box of
    its ring (empty without one). Nothing for a mark out of focus. */
struct RaysShape
{
    std::vector<RayPiece> pieces;
    juce::Rectangle<int> ring;
};

RaysShape raysShape (const OverlayMark& mark, const OverlayScene& scene);

/** The component pixels that the rays and ring of a mark in focus can touch, whatever its
    glow: a glow that changes repaints only these. Empty for a mark out of focus. */
juce::RectangleList<int> raysArea (const OverlayMark& mark, const OverlayScene& scene);

/** The whole pixels of a shape's pieces and ring. */
juce::RectangleList<int> raysArea (const RaysShape& shape);

/** The picture area without room art: a dark fill and the two lines that say the rooms are not
    installed and how to put them back. */
void paintMissingArt (juce::Graphics& g, int width, int height);
} // namespace sennwick::ui
