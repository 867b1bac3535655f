/*
 * Makes the brand's two pictures: the mark as pixels, from nested rings and a glowing dot, and the
 * wordmark as an SVG of filled outlines. The wordmark takes its letters from labelPath, so
 * setLabelTypeface has to be called first or the outlines are those of the default font. Each
 * outline then passes through svgPathData, which writes its segments as text.
 */
#include "tools/BrandArt.h"

#include "tools/ArtStyle.h"

namespace sennwick::tools
{
namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using R = juce::Rectangle<float>;

constexpr float kMarkWidth = 120.73f, kMarkHeight = 190.0f;

// Two decimals without the idle zeros: 12.50 becomes 12.5 and 3.00 becomes 3. The test for a point
// ends the loop once the point is gone, so 100.00 stops at 100. A tiny negative value would leave
// "-0", written as 0.
juce::String number (float v)
{
    auto text = juce::String (v, 2);
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text == "-0" ? juce::String ("0") : text;
}

// labelPath centres a line, so it is moved until its ink starts at x = 0. Lines of different size
// and tracking then share a left edge.
juce::Path leftAligned (const juce::String& text, float height, float tracking, float baseline)
{
    auto path = labelPath (text, height, 0.0f, baseline, tracking);
    path.applyTransform (juce::AffineTransform::translation (-path.getBounds().getX(), 0.0f));
    return path;
}
} // namespace

juce::Image renderBrandMark()
{
    juce::Image image (juce::Image::ARGB, 203, 320, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The two factors, about 1.681 and 1.684, differ slightly because the width is a whole number
    // of pixels.
    g.addTransform (juce::AffineTransform::scale (203.0f / kMarkWidth, 320.0f / kMarkHeight));
    // Nested rounded forms, as a sound and its reflections in a room: one bright outer
    // wall, two fainter echoes inside it and the source near the floor.
    auto outer = R (0.0f, 0.0f, kMarkWidth, kMarkHeight).reduced (7.0f);
    const juce::Colour top (0xffece9f8), bottom = palette::light;
    // The corner radius is half the width, which makes the ends semicircles. The stroke is turned
    // into a filled outline so that one gradient can run down its whole height.
    auto ring = [&] (R box, float stroke, float alpha)
    {
        juce::Path p;
        p.addRoundedRectangle (box, box.getWidth() * 0.5f);
        juce::Path outline;
        juce::PathStrokeType (stroke).createStrokedPath (outline, p);
        g.setGradientFill (juce::ColourGradient::vertical (top.withAlpha (alpha), box.getY(),
                                                           bottom.withAlpha (alpha), box.getBottom()));
        g.fillPath (outline);
    };
    // The box is inset by 7 and half the stroke is 5.5, so 1.5 units stay free at the image's
    // edge.
    ring (outer, 11.0f, 1.0f);
    // Trimming the tops pushes the echoes towards the floor: their boxes run from y = 38 to 162
    // and from 67 to 145, inside the outer 7 to 183.
    ring (outer.reduced (19.0f, 21.0f).withTrimmedTop (10.0f), 6.0f, 0.72f);
    ring (outer.reduced (32.0f, 38.0f).withTrimmedTop (22.0f), 3.5f, 0.48f);
    auto source = R (15.0f, 15.0f).withCentre ({ kMarkWidth * 0.5f, kMarkHeight - 52.0f });
    dropShadow (g, [&] { juce::Path p; p.addEllipse (source); return p; }(), 5.0f, 0.0f, 0.8f, palette::light);
    g.setColour (Colours::white);
    g.fillEllipse (source);
    return image;
}

// Upper-case commands, so the coordinates are absolute and rounding to two decimals does not add
// up along the path. An empty path gives an empty string.
juce::String svgPathData (const juce::Path& path)
{
    juce::String d;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: d << "M" << number (it.x1) << " " << number (it.y1); break;
            case juce::Path::Iterator::lineTo: d << "L" << number (it.x1) << " " << number (it.y1); break;
            case juce::Path::Iterator::quadraticTo:
                d << "Q" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                d << "C" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2)
                  << " " << number (it.x3) << " " << number (it.y3);
                break;
            case juce::Path::Iterator::closePath: d << "Z"; break;
        }
    }
    return d;
}

juce::String wordmarkSvg()
{
    auto name = leftAligned ("ORVANE", 78.0f, 0.16f, 58.0f);
    auto maker = leftAligned ("AUDIO", 30.0f, 0.62f, 100.0f);
    // Whichever line reaches further right sets the width, with 2 units of air, rounded up: a
    // right edge at 371.3 gives 374.
    const float width = std::ceil (juce::jmax (name.getBounds().getRight(), maker.getBounds().getRight()) + 2.0f);
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number (width) << "\" height=\"104\" viewBox=\"0 0 "
        << number (width) << " 104\">\n"
        << "  <path fill=\"#ECE9F8\" d=\"" << svgPathData (name) << "\"/>\n"
        << "  <path fill=\"#ABA3DD\" d=\"" << svgPathData (maker) << "\"/>\n"
        << "</svg>\n";
    return svg;
}
} // namespace sennwick::tools
