#include "ui/stage/view/RaysPicture.h"

#include <algorithm>
#include <cstring>

namespace sennwick::ui
{
bool RaysPicture::isMadeFrom (const juce::Image& other) const noexcept
{
    return shown.isValid() && other.isValid() && picture.getPixelData() == other.getPixelData();
}

void RaysPicture::remake (const juce::Image& newPicture, float newScale, const std::vector<RaysShape>& raysReach,
                          const RaysPainter& paintRays)
{
    if (! newPicture.isValid() || newPicture.getFormat() != juce::Image::RGB || ! (newScale > 0.0f))
    {
        reset();
        return;
    }
    // A drag remakes the copy on every frame: images of the same size are drawn over again.
    if (! shown.isValid() || shown.getBounds() != newPicture.getBounds())
    {
        const int w = newPicture.getWidth(), h = newPicture.getHeight();
        rays = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        shown = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        raySpans.clear(); // a new layer holds no ray
    }
    picture = newPicture;
    scale = newScale;
    paintLayer (picture.getBounds(), raysReach, paintRays);
    copyPicture (picture.getBounds());
    blendLayer (picture.getBounds());
}

void RaysPicture::update (const juce::RectangleList<int>& pictureChanged, const juce::RectangleList<int>& raysChanged,
                          const std::vector<RaysShape>& raysReach, const RaysPainter& paintRays)
{
    if (! shown.isValid())
        return;
    juce::RectangleList<int> dirty (pictureChanged);
    if (! raysChanged.isEmpty())
    {
        // Where the rays moved is many overlapping boxes, and a clip of many rectangles costs
        // the strokes more than the pixels do: the layer is drawn again within all of it at once.
        const auto moved = pictureBoxOf (raysChanged.getBounds(), scale, picture.getWidth(), picture.getHeight());
        paintLayer (moved, raysReach, paintRays);
        dirty.add (moved);
    }
    dirty.clipTo (picture.getBounds());
    // A pixel of two overlapping rectangles is copied again before its rays go over it a
    // second time, so overlaps cost time, never a ray drawn twice.
    for (const auto& area : dirty)
    {
        copyPicture (area);
        blendLayer (area);
    }
}

void RaysPicture::reset()
{
    picture = rays = shown = {};
    raySpans.clear();
    packed.clear();
}

void RaysPicture::paintLayer (juce::Rectangle<int> area, const std::vector<RaysShape>& raysReach,
                              const RaysPainter& paintRays)
{
    area = area.getIntersection (picture.getBounds());
    // Every ray pixel lies in a run, so clearing the runs within the area clears the area.
    {
        juce::Image::BitmapData layer (rays, juce::Image::BitmapData::readWrite);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (auto* span = raySpans.rowBegin (y); span != raySpans.rowEnd (y); ++span)
                if (const int x0 = std::max (span->x0, area.getX()), x1 = std::min (span->x1, area.getRight()); x0 < x1)
                    std::memset (layer.getPixelPointer (x0, y), 0, (size_t) (x1 - x0) * (size_t) layer.pixelStride);
    }
    raySpans.build (raysReach, scale, picture.getWidth(), picture.getHeight());
    if (! area.isEmpty())
    {
        juce::Graphics g (rays);
        g.reduceClipRegion (area);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintRays (g);
    }

    // The runs' pixels end to end: the blend on every frame then reads them in order, where in
    // the layer each run sits on a row of its own, far from the last one in memory.
    packed.resize ((size_t) raySpans.pixelCount());
    const juce::Image::BitmapData layer (rays, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (auto* span = raySpans.rowBegin (y); span != raySpans.rowEnd (y); ++span)
            std::memcpy (packed.data() + span->at, layer.getPixelPointer (span->x0, y),
                         (size_t) (span->x1 - span->x0) * sizeof (juce::PixelARGB));
}

void RaysPicture::copyPicture (juce::Rectangle<int> area)
{
    area = area.getIntersection (picture.getBounds());
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (shown, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX(), y),
                     (size_t) area.getWidth() * (size_t) to.pixelStride);
}

void RaysPicture::blendLayer (juce::Rectangle<int> area)
{
    area = area.getIntersection (picture.getBounds());
    if (area.isEmpty())
        return;
    // The same blend as a stroke onto the picture: each ray pixel once, over the picture.
    juce::Image::BitmapData to (shown, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (auto* span = raySpans.rowBegin (y); span != raySpans.rowEnd (y); ++span)
        {
            const int x0 = std::max (span->x0, area.getX()), x1 = std::min (span->x1, area.getRight());
            if (x0 >= x1)
                continue;
            const auto* src = packed.data() + span->at + (x0 - span->x0);
            auto* dst = reinterpret_cast<juce::PixelRGB*> (to.getPixelPointer (x0, y));
            // A clear pixel blends to what lies below, so none is skipped: no branch to guess.
            for (int x = 0; x < x1 - x0; ++x)
                dst[x].blend (src[x]);
        }
}
} // namespace sennwick::ui
