#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sennwick::tools
{
/** The maker's mark: 203 by 320 pixels with alpha, 120.73 by 190 drawing units. */
juce::Image renderBrandMark();

/** The wordmark for dark backgrounds as an SVG document of filled outlines (no text
    elements, so it draws the same without the typeface). */
juce::String wordmarkSvg();

/** A path as SVG path data. */
juce::String svgPathData (const juce::Path& path);
} // namespace sennwick::tools
