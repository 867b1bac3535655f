#include "ui/stage/view/StageOverlays.h"

#include "ui/kit/DefaultFont.h"
#include "ui/stage/art/StageFolderSearch.h"
#include "ui/stage/view/StageTexts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sennwick::ui
{
namespace
{
/** The alpha byte of a (0 .. 1): nothing visible for a value that is not a number. */
juce::uint8 alphaByteOf (double a)
{
    return (juce::uint8) (std::isfinite (a) ? std::clamp (std::round (a * 255.0), 0.0, 255.0) : 0.0);
}

/** The colour with its alpha byte replaced by that of a. */
juce::Colour withAlphaOf (juce::Colour c, double a)
{
    return c.withAlpha (alphaByteOf (a));
}

double clampNumber (double v, double lo, double hi)
{
    return std::isfinite (v) ? std::clamp (v, lo, hi) : lo;
}

const juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

void fillDot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

/** One reflection ray as drawn: source, reflection point, listener, and its strength R. */
struct Ray
{
    juce::Point<float> source, point, listener;
    double strength = 0.0;
};

/** The alpha bytes of a ray's halo, inner halo, core and dot. */
std::array<juce::uint8, 4> inkOf (const Ray& ray)
{
    const double R = ray.strength;
    return { alphaByteOf (0.1 * R), alphaByteOf (0.22 * R), alphaByteOf (R), alphaByteOf (0.9 * R) };
}

juce::Colour rayColour (const OverlayMark& mark, const StageLook& look)
{
    return look.raysInSourceColour ? juce::Colour (mark.colour).interpolatedWith (juce::Colours::white, 0.25f)
                                   : juce::Colour (look.keyColour);
}

float rayCoreWidth (const OverlayScene& scene)
{
    return std::max (scene.textScale * scene.look.rayCoreWidth, 1.0f / std::max (scene.geometry.pictureScale, 0.001f));
}

/** How strongly a mark's rays are drawn, from its glow: full from a glow of 0.7 up. */
double focusOf (const OverlayMark& mark, const StageLook& look)
{
    return clampNumber (mark.glow + 0.3, 0.3, 1.0) * (mark.selected ? 1.0 : 0.55) * look.rayOpacity;
}

/** The rays of a mark in focus, in drawing order; none when its source or the listener does
    not project. */
std::vector<Ray> raysOf (const OverlayMark& mark, const OverlayScene& scene)
{
    const auto& look = scene.look;
    const auto& geo = scene.geometry;
    const double surface = geo.surfaceZ();
    const double ceiling = scene.roomHeight - 0.05;

    std::vector<Ray> rays;
    const auto source = geo.toComponent (mark.x, mark.y, look.flattenReflections ? surface : mark.height);
    const auto listener = geo.toComponent (scene.listener[0], scene.listener[1],
                                           look.flattenReflections ? surface : scene.listener[2]);
    if (! source || ! listener)
        return rays;
    const double focus = focusOf (mark, look);
    for (int i = 0; i < std::clamp (mark.reflectionCount, 0, 7); ++i)
    {
        const auto& r = mark.reflections[(size_t) i];
        if (look.hideCeilingReflections && r.height > ceiling)
            continue;
        if (look.flattenReflections && (r.height > ceiling || r.height < 0.05))
            continue;
        const auto point = geo.toComponent (r.x, r.y, look.flattenReflections ? surface : r.height);
        if (! point)
            continue;
        rays.push_back ({ *source, *point, *listener,
                          clampNumber (2.5 * std::pow (10.0, r.levelDb / 20.0), 0.15, 1.0) * focus });
    }
    return rays;
}

/** The selection ring of a selected mark around its footprint on the surface. */
juce::Path ringOf (const OverlayMark& mark, const OverlayScene& scene)
{
    const auto& geo = scene.geometry;
    const double radius = scene.look.poolRadius (mark.widthFactor) + 0.08;
    juce::Path ring;
    bool started = false;
    for (int i = 0; i <= 72; ++i)
    {
        const double a = juce::MathConstants<double>::twoPi * i / 72.0;
        const auto p = geo.toComponent (mark.x + radius * std::cos (a), mark.y + radius * std::sin (a), geo.surfaceZ());
        if (! p)
            continue;
        if (! started)
            ring.startNewSubPath (*p);
        else
            ring.lineTo (*p);
        started = true;
    }
    return ring;
}

/** Whether a mark's rays are drawn at all, whatever its glow. */
bool inFocus (const OverlayMark& mark, const OverlayScene& scene)
{
    return mark.selected || mark.hovered || scene.showAllReflections;
}

bool raysShown (const OverlayMark& mark, const OverlayScene& scene)
{
    return inFocus (mark, scene) && mark.glow > 0.001f;
}

/** How far a ray's strokes and dot reach past its points: half the widest stroke or the dot,
    and two pixels for the edges' antialiasing. */
float rayReach (const OverlayScene& scene)
{
    const float F = scene.textScale;
    return std::max ({ 0.5f * F * scene.look.rayHaloWidth, 0.5f * rayCoreWidth (scene), 1.5f * F }) + 2.0f;
}

/** The whole pixels that cover r; empty for one that is not finite. Points far off the picture
    would overflow whole pixels, and nothing out there is drawn. */
juce::Rectangle<int> wholePixels (juce::Rectangle<float> r)
{
    const juce::Rectangle<float> sane (-1.0e6f, -1.0e6f, 2.0e6f, 2.0e6f);
    return r.isFinite() ? r.getIntersection (sane).getSmallestIntegerContainer() : juce::Rectangle<int>();
}

/** The two segments of a ray, grown by its reach, in whole pixels. */
std::array<juce::Rectangle<int>, 2> rayBounds (const Ray& ray, float reach)
{
    return { wholePixels (juce::Rectangle<float> (ray.source, ray.point).expanded (reach)),
             wholePixels (juce::Rectangle<float> (ray.point, ray.listener).expanded (reach)) };
}

void paintRays (juce::Graphics& g, const OverlayMark& mark, const OverlayScene& scene)
{
    const auto& look = scene.look;
    const float F = scene.textScale;
    const float reach = rayReach (scene);
    const auto colour = rayColour (mark, look);
    for (const auto& ray : raysOf (mark, scene))
    {
        // A ray wholly outside the area being painted would draw nothing.
        const auto bounds = rayBounds (ray, reach);
        if (! g.clipRegionIntersects (bounds[0]) && ! g.clipRegionIntersects (bounds[1]))
            continue;
        // Every stroke is clipped to the area being painted, which on a busy frame is many
        // rectangles; cut down to the ray's own reach first, so each stroke meets only the few
        // that cross it. The ray draws nothing outside that reach.
        const juce::Graphics::ScopedSaveState state (g);
        juce::RectangleList<int> own;
        own.add (bounds[0]);
        own.add (bounds[1]);
        g.reduceClipRegion (own);
        juce::Path path;
        path.startNewSubPath (ray.source);
        path.lineTo (ray.point);
        path.lineTo (ray.listener);

        const auto ink = inkOf (ray);
        g.setColour (colour.withAlpha (ink[0]));
        g.strokePath (path, roundStroke (F * look.rayHaloWidth));
        g.setColour (colour.withAlpha (ink[1]));
        g.strokePath (path, roundStroke (0.45f * F * look.rayHaloWidth));
        g.setColour (colour.withAlpha (ink[2]));
        g.strokePath (path, roundStroke (rayCoreWidth (scene)));
        g.setColour (colour.withAlpha (ink[3]));
        fillDot (g, ray.point, 3.0f * F);
    }

    if (! mark.selected)
        return;
    g.setColour (juce::Colour (look.keyColour).withAlpha ((juce::uint8) 217));
    g.strokePath (ringOf (mark, scene), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void paintLink (juce::Graphics& g, const LinkSegment& link, const OverlayScene& scene)
{
    const auto a = scene.geometry.toComponent (link.ax, link.ay, link.aHeight);
    const auto b = scene.geometry.toComponent (link.bx, link.by, link.bHeight);
    if (! a || ! b)
        return;
    const float F = scene.textScale;
    const double Q = clampNumber (link.amount, 0.2, 1.0);
    const juce::Colour key (scene.look.keyColour);
    juce::Path line;
    line.startNewSubPath (*a);
    line.lineTo (*b);
    g.setColour (withAlphaOf (key, 0.12 * Q));
    g.strokePath (line, roundStroke (1.4f * F * scene.look.rayHaloWidth));
    g.setColour (withAlphaOf (key, 0.85 * Q));
    g.strokePath (line, roundStroke (std::max (1.2f * F, 1.0f / std::max (scene.geometry.pictureScale, 0.001f))));
    fillDot (g, (*a + *b) * 0.5f, 4.0f * F);
}

void paintLabel (juce::Graphics& g, const OverlayMark& mark, const OverlayScene& scene)
{
    const auto& geo = scene.geometry;
    const auto anchor = geo.toComponent (mark.x, mark.y, std::max (geo.surfaceZ(), mark.height));
    if (! anchor)
        return;
    const float F = scene.textScale;
    float left = anchor->x + 18.0f * F, middle = anchor->y;
    if (mark.spriteRect.getWidth() > 0.0f && mark.spriteRect.getHeight() > 0.0f)
    {
        left = mark.spriteRect.getRight() + 6.0f * F;
        middle = mark.spriteRect.getCentreY();
    }
    const float N = 12.0f * F;

    auto title = tavik4::ui::defaultFont (N, false);
    title.setExtraKerningFactor (0.06f);
    g.setFont (title);
    g.setColour (juce::Colour (0xf2ede9f6));
    g.drawText (mark.name.toUpperCase(), juce::Rectangle<float> (left, middle - 1.45f * N, 220.0f * F, 1.4f * N),
                juce::Justification::centredLeft, false);

    auto value = tavik4::ui::defaultFont (0.92f * N, false);
    value.setExtraKerningFactor (0.04f);
    g.setFont (value);
    g.setColour (juce::Colour (0x9eede9f6));
    g.drawText (readoutValueText (mark.distance, mark.drr),
                juce::Rectangle<float> (left, middle + 0.05f * N, 220.0f * F, 1.4f * N),
                juce::Justification::centredLeft, false);
}
} // namespace

void paintStageOverlays (juce::Graphics& g, const std::vector<OverlayMark>& marks,
                         const std::vector<LinkSegment>& links, const OverlayScene& scene)
{
    paintRaysAndRings (g, marks, scene);
    paintLinksAndLabels (g, marks, links, scene);
}

void paintRaysAndRings (juce::Graphics& g, const std::vector<OverlayMark>& marks, const OverlayScene& scene)
{
    for (const auto& mark : marks)
        if (raysShown (mark, scene))
            paintRays (g, mark, scene);
}

void paintLinksAndLabels (juce::Graphics& g, const std::vector<OverlayMark>& marks,
                          const std::vector<LinkSegment>& links, const OverlayScene& scene)
{
    for (const auto& link : links)
        paintLink (g, link, scene);

    if (scene.look.showReadouts)
        for (const auto& mark : marks)
            if (mark.selected)
                paintLabel (g, mark, scene);
}

std::vector<juce::uint8> raysInk (const OverlayMark& mark, const OverlayScene& scene)
{
    // Whether they are drawn at all comes first: a selected mark whose rays all fall off the
    // picture still draws its ring.
    std::vector<juce::uint8> ink { (juce::uint8) (raysShown (mark, scene) ? 1 : 0) };
    if (ink[0] == 0)
        return ink;
    for (const auto& ray : raysOf (mark, scene))
        for (const auto byte : inkOf (ray))
            ink.push_back (byte);
    return ink;
}

RaysShape raysShape (const OverlayMark& mark, const OverlayScene& scene)
{
    RaysShape shape;
    if (! inFocus (mark, scene))
        return shape;
    const float reach = rayReach (scene);
    for (const auto& ray : raysOf (mark, scene))
    {
        const auto bounds = rayBounds (ray, reach);
        shape.pieces.push_back ({ ray.source, ray.point, reach, bounds[0] });
        shape.pieces.push_back ({ ray.point, ray.listener, reach, bounds[1] });
    }
    if (mark.selected)
        shape.ring = wholePixels (ringOf (mark, scene).getBounds().expanded (3.0f));
    return shape;
}

juce::RectangleList<int> raysArea (const OverlayMark& mark, const OverlayScene& scene)
{
    return raysArea (raysShape (mark, scene));
}

juce::RectangleList<int> raysArea (const RaysShape& shape)
{
    juce::RectangleList<int> area;
    for (const auto& piece : shape.pieces)
        area.add (piece.bounds);
    if (! shape.ring.isEmpty())
        area.add (shape.ring);
    return area;
}

void paintMissingArt (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (0xff050507));
    const float x = (float) (width - 560) / 2.0f, y = (float) (height - 60) / 2.0f;
    const juce::Colour ink (0xffede9f6);
    g.setColour (ink.withMultipliedAlpha (0.9f));
    g.setFont (tavik4::ui::defaultFont (15.0f, true));
    g.drawText ("The rooms are not installed.", juce::Rectangle<float> (x, y, 560.0f, 24.0f), juce::Justification::centred, true);
    g.setColour (ink.withMultipliedAlpha (0.6f));
    g.setFont (tavik4::ui::defaultFont (13.0f, false));
    g.drawText (stageArtMissingHint(), juce::Rectangle<float> (x, y + 30.0f, 560.0f, 30.0f), juce::Justification::centred, true);
}
} // namespace sennwick::ui
