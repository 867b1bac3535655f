#pragma once
// Pictures of a component drawn off-screen, written as PNG into the folder SENNWICK_SHOTS
// names (nothing is written without it), for a person to look at.
#include <juce_gui_basics/juce_gui_basics.h>

namespace sennwick::testsupport
{
/** Writes the image as shotName into the folder SENNWICK_SHOTS names, when it names one. */
inline void saveImage (const juce::Image& image, const char* shotName)
{
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("SENNWICK_SHOTS", {}); folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile (shotName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

/** Draws the component at a pixel scale (2 for a display at twice the density). */
inline juce::Image drawOffScreen (juce::Component& component, juce::Colour background, const char* shotName, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
    }
    saveImage (image, shotName);
    return image;
}
} // namespace sennwick::testsupport
