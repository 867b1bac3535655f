#pragma once

#include "ui/stage/view/RaySpans.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace sennwick::ui
{
/** The stage picture with the rays and rings of the sources in focus drawn over it, kept up to
    date rectangle by rectangle. While tracks play the picture changes all over the stage on
    every frame and the rays seldom move; stroked again under a clip of all those rectangles,
    they cost more than the rest of a repaint. Here they are stroked into a layer of their own
    when they move, and laid over the picture wherever it or they changed.

    The rays are painted in component coordinates; the layer and the copy are in the picture's
    pixels (component pixels times the picture's scale). Message thread. */
class RaysPicture
{
public:
    /** Paints the rays and rings onto a context in component coordinates. */
    using RaysPainter = std::function<void (juce::Graphics&)>;

    /** Whether the copy was made from this picture: the same pixels, not an equal image. */
    bool isMadeFrom (const juce::Image& picture) const noexcept;

    /** Makes the copy anew from a picture (RGB) at its scale, the rays painted over all of it;
        raysReach is all they can touch. Any other picture leaves no copy. */
    void remake (const juce::Image& picture, float scale, const std::vector<RaysShape>& raysReach,
                 const RaysPainter& paintRays);

    /** Brings the copy up to date after the picture changed in pictureChanged (picture pixels)
        and the rays in raysChanged (component pixels, where they were and where they are now);
        raysReach is all they can touch now. Without a change of the rays, neither raysReach nor
        paintRays is used. */
    void update (const juce::RectangleList<int>& pictureChanged, const juce::RectangleList<int>& raysChanged,
                 const std::vector<RaysShape>& raysReach, const RaysPainter& paintRays);

    /** Lets go of the picture and the copy. */
    void reset();

    /** The picture with the rays over it; invalid without a copy. */
    const juce::Image& getImage() const noexcept { return shown; }

private:
    void paintLayer (juce::Rectangle<int> area, const std::vector<RaysShape>& raysReach, const RaysPainter& paintRays);
    void copyPicture (juce::Rectangle<int> area);
    void blendLayer (juce::Rectangle<int> area);

    juce::Image picture;   ///< the renderer's own, shared
    juce::Image rays;      ///< premultiplied ARGB, transparent where no ray is
    juce::Image shown;     ///< RGB, the picture with the rays over it
    float scale = 1.0f;
    RaySpans raySpans;     ///< the picture pixels the rays in the layer can touch
    std::vector<juce::PixelARGB> packed; ///< the layer's pixels of every run, end to end
};
} // namespace sennwick::ui
