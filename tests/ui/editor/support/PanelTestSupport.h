#pragma once
// What the header bar and source rail tests share: a stage view stand-in, synthetic mouse
// events, off-screen paints and a pixel comparison.
#include "ui/editor/StageViewLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace sennwick::ui::testing
{
/** JUCE's GUI set up before anything else of a fixture (a base listed first), so that the
    timers of the processor and the controls run on the test's message loop. */
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

/** The view kind, the reflections flag and readouts, as a test sets them. */
class FakeStageView final : public StageViewLink
{
public:
    int getViewKind() const override { return kind; }
    void setViewKind (int k) override { kind = k; }
    bool getShowAllReflections() const override { return allReflections; }
    void setShowAllReflections (bool show) override { allReflections = show; }
    std::optional<engine::EngineReadout> readoutOf (const stage::Uuid& uuid) const override
    {
        const auto found = readouts.find (uuid);
        if (found == readouts.end())
            return std::nullopt;
        return found->second;
    }

    int kind = viewKind::stage;
    bool allReflections = false;
    std::map<stage::Uuid, engine::EngineReadout> readouts;
};

/** A mouse event at a point of the component. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time (1000), p, juce::Time (1000), clicks, false };
}

/** The component painted (with its children) into a new image at a pixel scale. */
inline juce::Image paintToImage (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

/** The smallest rectangle holding every pixel in which two images of one size differ. */
inline juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    bool any = false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                area = any ? area.getUnion (pixel) : pixel;
                any = true;
            }
    return area;
}

/** Writes the image as a PNG into $SENNWICK_SHOT_DIR when that is set (to look at the panels). */
inline void saveShot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("SENNWICK_SHOT_DIR", {});
    if (folder.isEmpty())
        return;
    const juce::File file = juce::File (folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace sennwick::ui::testing
