#pragma once
// Pictures of a component drawn off-screen, written as PNG into the folder SENNWICK_SHOTS
// names (nothing is written without it), for a person to look at.
#include <juce_gui_basics/juce_gui_basics.h>

namespace sennwick::testsupport
{
inline juce::Image drawOffScreen (juce::Component& component, juce::Colour background, const char* shotName)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
    }
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("SENNWICK_SHOTS", {}); folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile (shotName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    return image;
}
} // namespace sennwick::testsupport
