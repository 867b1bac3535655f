/*
 * Paints buttons, combo boxes, labels and sliders as dark glass with an accent colour. The drawing
 * methods share a few helpers: two panel painters, an arc stroker and a guard that fades disabled
 * controls. Knob bodies and slider thumbs are costly, so they are rendered once into images and
 * reused through a small cache keyed by diameter, scale and a coarsened accent; arcs, pointers and
 * focus rings are drawn live over them. setAccent changes both the live colours and the registered
 * JUCE colours, and the next knob drawn notices the new key.
 */
#include "ui/kit/GlassLookAndFeel.h"

#include "ui/kit/DefaultFont.h"

#include <cmath>

namespace tavik4::glass
{
namespace
{
    using P = GlassLookAndFeel::Palette;
    using juce::Colour;

    const Colour black (0xff000000);
    const Colour white (0xffffffff);

    Colour c (std::uint32_t argb) { return Colour (argb); }
    // Alpha is a byte here, not a fraction: 0x42 is 66 of 255, about 26 percent.
    Colour at (Colour colour, std::uint8_t alpha) { return colour.withAlpha (alpha); }

    bool hasFocusWithin (const juce::Component& control)
    {
        // True also counts focus in a child, such as a slider's text box.
        return control.hasKeyboardFocus (true);
    }

    bool parentIsSlider (const juce::Label& label)
    {
        return dynamic_cast<const juce::Slider*> (label.getParentComponent()) != nullptr;
    }

    /** Draws a control whole at the disabled opacity when it or an ancestor is disabled. */
    class DisabledLayer
    {
    public:
        DisabledLayer (juce::Graphics& graphics, const juce::Component& control)
            : g (graphics), faded (! control.isEnabled())
        {
            g.saveState();
            // One layer fades the finished picture. Fading each shape separately would let the
            // lower ones show through the upper.
            if (faded)
                g.beginTransparencyLayer (GlassLookAndFeel::disabledOpacity);
        }

        ~DisabledLayer()
        {
            // Undone in the reverse order of the constructor: the layer is composited before the
            // saved state returns.
            if (faded)
                g.endTransparencyLayer();
            g.restoreState();
        }

    private:
        juce::Graphics& g;
        const bool faded;
    };

    juce::ColourGradient vertical (Colour top, float y0, Colour bottom, float y1, float x)
    {
        // Both ends share one x, so colour varies with y alone and x has no visible effect.
        return juce::ColourGradient (top, x, y0, bottom, x, y1, false);
    }

    juce::Rectangle<float> rect (float x, float y, float w, float h)
    {
        // Clamping lets callers subtract margins freely: a control 3 wide less a margin of 4 gives
        // width 0, not -1.
        return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
    }

    juce::Path roundedPath (juce::Rectangle<float> area, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (area, std::max (corner, 0.0f));
        return p;
    }

    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float line)
    {
        // Angles are radians clockwise from twelve o'clock, the same convention as in along and
        // JUCE's rotary parameters.
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Point<float> along (juce::Point<float> centre, float radius, float angle)
    {
        // Angle 0 points straight up because y grows downwards; half of pi points right.
        return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
    }

    // Paints from back to front: shadow, body, inner light, edge. The shadow reaches about two
    // units below the area, so callers leave room around it.
    void drawGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float radius, bool highlighted, bool down)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        // The corner can't exceed half the height: a radius of 8 stays 8 at height 20 but becomes
        // 5 at height 10.
        const auto r = std::min (h / 2.0f, radius);

        // A pressed panel casts no shadow, which makes it look sunk.
        if (! down)
        {
            g.setColour (at (black, 0x42));
            g.fillRoundedRectangle (rect (x, y + 1.1f, w, h), r);
            g.setColour (at (black, 0x1a));
            g.fillRoundedRectangle (rect (x - 0.6f, y + 1.4f, w + 1.2f, h + 1.2f), r + 0.6f);
        }

        const auto top = down ? c (P::panel).darker (0.1f)
                              : (highlighted ? c (P::panelLight).brighter (0.07f) : c (P::panelLight));
        const auto bottom = down ? c (P::panel).darker (0.02f) : c (P::panel).darker (0.1f);
        const auto body = roundedPath (area, r);
        g.setGradientFill (vertical (top, y, bottom, y + h, x + w / 2.0f));
        g.fillPath (body);

        g.saveState();
        // The shades below are plain rectangles; the clip keeps them out of the rounded corners.
        // The saved state removes it again before the edge is stroked.
        g.reduceClipRegion (body);
        if (down)
        {
            auto shade = vertical (at (black, 0x4c), y, at (black, 0x00), y + 0.45f * h, x);
            // The stop is a fraction of the gradient, not of the panel. At height 100 the gradient
            // ends at 45, so this stop lies near 20.
            shade.addColour (0.45, at (black, 0x1f));
            g.setGradientFill (shade);
            g.fillRect (rect (x, y, w, 0.45f * h));
            g.setColour (at (white, 0x0d));
            g.fillRect (rect (x, y + h - 1.2f, w, 1.2f));
        }
        else
        {
            g.setColour (white.withAlpha (highlighted ? 0.16f : 0.11f));
            g.fillRect (rect (x + 1.0f, y + 0.8f, w - 2.0f, 1.0f));
            g.setGradientFill (vertical (white.withAlpha (highlighted ? 0.07f : 0.05f), y,
                                         white.withAlpha (0.0f), y + 0.38f * h, x));
            g.fillRect (rect (x, y, w, 0.38f * h));
        }
        g.restoreState();

        g.setColour (at (c (P::edge), 0xf2));
        g.drawRoundedRectangle (rect (x + 0.4f, y + 0.4f, w - 0.8f, h - 0.8f), std::max (r - 0.4f, 0.0f), 1.0f);
    }

    // The lit counterpart of drawGlassPanel, used for buttons that are switched on. It takes no
    // hover state, so hovering does not change it.
    void drawAccentGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, Colour accent, Colour highlight,
                               float radius, bool down)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        const auto r = std::min (h / 2.0f, radius);

        if (! down)
        {
            g.setColour (at (black, 0x38));
            g.fillRoundedRectangle (rect (x, y + 1.1f, w, h), r);
        }

        // The glow extends 1.8 beyond the area on each side, pressed or not, and the caller must
        // leave that margin. Its corner grows by the same amount to stay parallel with the body.
        g.setColour (at (accent, 0x38));
        g.fillRoundedRectangle (rect (x - 1.8f, y - 1.8f, w + 3.6f, h + 3.6f), r + 1.8f);

        const auto top = down ? highlight.darker (0.08f) : highlight.brighter (0.18f);
        const auto bottom = down ? accent.darker (0.25f) : accent.darker (0.15f);
        const auto body = roundedPath (area, r);
        g.setGradientFill (vertical (top, y, bottom, y + h, x + w / 2.0f));
        g.fillPath (body);

        g.saveState();
        g.reduceClipRegion (body);

        // The sheen covers the top 55 percent and fades out downwards; pressing weakens it to less
        // than half its strength.
        auto sheen = vertical (white.withAlpha (down ? 0.18f : 0.42f), y, white.withAlpha (0.0f), y + 0.55f * h, x);
        sheen.addColour (0.38, white.withAlpha (down ? 0.10f : 0.22f));
        g.setGradientFill (sheen);
        g.fillRect (rect (x, y, w, 0.55f * h));

        // A faint light rises from 76 percent of the height to the bottom edge, as if reflected
        // from below.
        g.setGradientFill (vertical (at (white, 0x00), y + 0.76f * h, at (white, 0x2e), y + h, x));
        g.fillRect (rect (x, y + 0.76f * h, w, 0.24f * h));

        g.setColour (at (accent.darker (0.55f), 0x73));
        g.fillRect (rect (x, y + h - 1.4f, w, 1.4f));

        if (down)
        {
            // Painted over the sheen, so a pressed button is dark at its top edge where a raised
            // one is bright.
            const auto inner = accent.darker (0.62f);
            auto shade = vertical (at (inner, 0x6b), y, at (inner, 0x00), y + 0.48f * h, x);
            shade.addColour (0.45, at (inner, 0x29));
            g.setGradientFill (shade);
            g.fillRect (rect (x, y, w, 0.48f * h));
        }
        g.restoreState();

        g.setColour (highlight.brighter (0.35f).withAlpha (down ? 0.3f : 0.6f));
        g.drawRoundedRectangle (rect (x + 0.9f, y + 0.9f, w - 1.8f, h - 1.8f), std::max (r - 0.9f, 0.0f), 1.1f);
    }
} // namespace

GlassLookAndFeel::GlassLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setColour (juce::ResizableWindow::backgroundColourId, c (P::window));
    setColour (juce::Label::textColourId, c (P::softText));
    setColour (juce::Label::textWhenEditingColourId, c (P::ink));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxTextColourId, c (P::ink));
    setColour (juce::TextEditor::backgroundColourId, c (P::panel));
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, c (P::ink));
    setColour (juce::ComboBox::backgroundColourId, c (P::panel));
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::textColourId, c (P::softText));
    setColour (juce::ComboBox::arrowColourId, c (P::arrow));
    setColour (juce::PopupMenu::backgroundColourId, c (P::panel));
    setColour (juce::PopupMenu::textColourId, c (P::softText));

    // Goes through setAccent so that the registered colours derived from the accent are set as
    // well, not only the two members.
    setAccent (c (P::defaultAccent), c (P::defaultAccentHighlight));
}

GlassLookAndFeel::~GlassLookAndFeel() = default;

// Updates what later painting will use but repaints nothing itself, so controls on screen change
// at their next repaint.
void GlassLookAndFeel::setAccent (juce::Colour newAccent, juce::Colour newHighlight)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    accent = newAccent;
    accentHighlight = newHighlight;

    // Only colours that depend on the accent are registered here; the fixed ones stay as the
    // constructor set them.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, at (accent, 0xe6));
    setColour (juce::PopupMenu::highlightedTextColourId, c (P::textOnAccent));
    setColour (juce::TextEditor::highlightColourId, at (accent, 0x59));
    setColour (juce::CaretComponent::caretColourId, accent);
}

//==============================================================================
juce::Font GlassLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The button's height plays no part: the text is the same size on all buttons.
    return tavik4::ui::defaultFont (10.5f, true).withExtraKerningFactor (0.08f);
}

juce::Font GlassLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return tavik4::ui::defaultFont (10.5f, true).withExtraKerningFactor (0.06f);
}

juce::Font GlassLookAndFeel::getPopupMenuFont()
{
    return tavik4::ui::defaultFont (13.0f, false);
}

juce::Font GlassLookAndFeel::getLabelFont (juce::Label& label)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent()))
    {
        // A slider without this property yields an empty value, which converts to false and so
        // picks the larger size.
        const bool tight = slider->getProperties()["t4TightValue"];
        return tavik4::ui::defaultFont (tight ? 10.5f : 13.5f, true);
    }

    return label.getFont();
}

//==============================================================================
void GlassLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // JUCE paints background and text in separate calls, so each of the two methods needs its own
    // layer.
    const DisabledLayer layer (g, button);

    // The margin of 2 holds the shadow and focus ring. A button 80 by 24 has an inner area of 76
    // by 20 and a radius of 10, a full pill.
    const auto inner = rect (2.0f, 2.0f, (float) button.getWidth() - 4.0f, (float) button.getHeight() - 4.0f);
    const auto radius = inner.getHeight() / 2.0f;

    if (button.getToggleState())
        drawAccentGlassPanel (g, rect (2.6f, 2.6f, inner.getWidth() - 1.2f, inner.getHeight() - 1.2f),
                              accent, accentHighlight, radius, down);
    else
        drawGlassPanel (g, inner, radius, highlighted, down);

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (at (accent, 0xa6));
        // At 80 by 24 the ring is 78.8 by 22.8 with radius 11.4, half its height. Its line of 1.2
        // just touches the button's bounds.
        g.drawRoundedRectangle (rect (0.6f, 0.6f, inner.getWidth() + 2.8f, inner.getHeight() + 2.8f), radius + 1.4f, 1.2f);
    }
}

void GlassLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const DisabledLayer layer (g, button);

    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Leaves 4 units at each side; a button 8 wide or less gets no text width instead of a
    // negative one.
    const int boxWidth = button.getWidth() >= 9 ? button.getWidth() - 8 : 0;
    const int boxHeight = std::max (button.getHeight(), 0);
    const auto text = button.getButtonText();

    if (button.getToggleState())
    {
        // A dark copy one unit lower is drawn first, and the real text then covers all but its
        // lower edge, which keeps it readable on the bright accent.
        g.setColour (at (accent.darker (0.55f), 0x8c));
        g.drawFittedText (text, 4, 1, boxWidth, boxHeight, juce::Justification::centred, 1);
        g.setColour (c (P::textOnAccent));
    }
    else
    {
        g.setColour (c (highlighted ? P::ink : P::softText));
    }

    g.drawFittedText (text, 4, 0, boxWidth, boxHeight, juce::Justification::centred, 1);
}

//==============================================================================
void GlassLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                     int, int, int, int, juce::ComboBox& box)
{
    const auto area = rect (0.8f, 0.8f, (float) width - 1.6f, (float) height - 1.6f);
    drawGlassPanel (g, area, 8.0f, box.isMouseOver (false), isButtonDown);

    // The line follows the panel's own outline and so tints the edge, unlike the button's ring,
    // which stands outside it.
    if (hasFocusWithin (box))
    {
        g.setColour (at (accent, 0xa6));
        g.drawRoundedRectangle (area, 8.0f, 1.0f);
    }

    // The chevron hangs from the right edge whatever the width: in a box 100 wide it spans 81.2 to
    // 89.2 with its tip at 85.2.
    const auto ax = (float) width - 14.8f;
    const auto ay = (float) height / 2.0f + 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (ax - 4.0f, ay - 2.0f);
    chevron.lineTo (ax, ay + 2.5f);
    chevron.lineTo (ax + 4.0f, ay - 2.0f);
    g.setColour (c (P::arrow));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
void GlassLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only slider value boxes get the custom drawing; other labels keep their own font and colours
    // through the base class.
    if (! parentIsSlider (label))
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // The open text editor shows the text itself, and drawing it here as well would leave a second
    // copy behind.
    if (label.isBeingEdited())
        return;

    // Fades through the text colour alone. A single text needs no DisabledLayer, as nothing
    // overlaps.
    g.setColour (label.isEnabled() ? c (P::ink) : at (c (P::ink), 0x66));
    g.setFont (getLabelFont (label));
    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}

juce::Label* GlassLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    box->setJustificationType (juce::Justification::centred);
    box->setColour (juce::Label::textColourId, c (P::ink));
    box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::backgroundWhenEditingColourId, c (P::panel));
    // The colours are stored in the label, so a later setAccent does not change the outline of a
    // box that already exists.
    box->setColour (juce::Label::outlineWhenEditingColourId, at (accent, 0x99));
    return box;
}

//==============================================================================
juce::Colour GlassLookAndFeel::knobColourKey (juce::Colour colour)
{
    // Rounds the accent so that close shades share one rendered image: hues 0.50 and 0.51 both
    // give 0.50, and a saturation of 0.80 becomes 0.8125. Without it, an accent that drifts slowly
    // would cause a new render at almost each change. Alpha is dropped.
    float h = 0.0f, s = 0.0f, b = 0.0f;
    colour.getHSB (h, s, b);
    h = std::round (h * 24.0f) / 24.0f;
    s = std::round (s * 16.0f) / 16.0f;
    b = std::round (b * 16.0f) / 16.0f;
    return juce::Colour::fromHSV (h, s, b, 1.0f);
}

juce::Image GlassLookAndFeel::glassImageCache (int diameter, float scale)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto key = knobColourKey (accent);

    // Looks for the diameter alone first, so each diameter holds one slot. A new accent or scale
    // then replaces that image instead of pushing out another size.
    KnobImage* entry = nullptr;
    for (auto& candidate : knobImages)
    {
        if (candidate.diameter == diameter)
        {
            entry = &candidate;
            break;
        }
    }

    if (entry == nullptr)
    {
        // No slot has this diameter, so the least recently used one is taken over; with equal
        // counts the first wins.
        entry = &knobImages[0];
        for (auto& candidate : knobImages)
            if (candidate.lastUse < entry->lastUse)
                entry = &candidate;
    }

    // This test also covers a slot just chosen for eviction, which normally fails on its diameter
    // and falls through to the render.
    if (entry->diameter == diameter && entry->colourKey == key.getARGB() && entry->image.isValid()
        && juce::approximatelyEqual (entry->scale, scale))
    {
        entry->lastUse = ++useCounter;
        return entry->image;
    }

    // Replaced in place. juce::Image is reference-counted, so a copy returned earlier keeps its
    // old pixels.
    entry->image = renderKnobBody (diameter, scale, key);
    entry->diameter = diameter;
    entry->colourKey = key.getARGB();
    entry->scale = scale;
    entry->lastUse = ++useCounter;
    return entry->image;
}

int GlassLookAndFeel::cachedKnobImageCount() const noexcept
{
    int count = 0;
    for (const auto& entry : knobImages)
        count += entry.image.isValid() ? 1 : 0;
    return count;
}

// The result may depend only on the arguments and fixed palette colours, because those arguments
// are what the cache compares. Using the accent itself here instead of key would leave stale
// images after small accent changes.
juce::Image GlassLookAndFeel::renderKnobBody (int diameter, float scale, juce::Colour key) const
{
    const auto D = (float) std::max (diameter, 8);
    // The margin makes room for the shadow. A diameter of 42 gives a margin of 13 and a side of
    // 68, or 136 pixels at scale 2.
    const auto m = std::ceil (0.3f * D);
    const auto S = D + 2.0f * m;
    const auto side = std::max ((int) std::ceil (S * scale), 1);

    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    // From here on everything is in logical units, and line widths grow with the display scale.
    g.addTransform (juce::AffineTransform::scale (scale));

    // cc is the image's centre on both axes, R the knob's radius and T the left and top of its
    // disc.
    const auto cc = S / 2.0f;
    const auto R = D / 2.0f;
    const auto T = cc - R;

    // Shadow
    {
        // The shadow is larger than the knob and centred slightly below it. Gradient and ellipse
        // share the radius w, so it has faded to nothing at its rim.
        const auto w = 0.9f * m + R;
        const auto sy = cc + 0.11f * R;
        juce::ColourGradient shadow (at (black, 0x7a), cc, sy, at (black, 0x00), cc + w, sy, true);
        shadow.addColour (0.6, at (black, 0x52));
        shadow.addColour (0.78, at (black, 0x21));
        shadow.addColour (0.91, at (black, 0x0a));
        g.setGradientFill (shadow);
        g.fillEllipse (cc - w, sy - w, 2.0f * w, 2.0f * w);
    }

    // Body
    {
        auto body = vertical (c (P::panelLight).brighter (0.1f), T, c (P::panel).darker (0.16f), T + D, cc);
        body.addColour (0.52, c (P::panelLight).darker (0.03f));
        g.setGradientFill (body);
        g.fillEllipse (T, T, D, D);
    }

    // Sheen
    {
        juce::Path circle;
        circle.addEllipse (T, T, D, D);
        // Without the clip the square corners of the sheen would show outside the disc.
        g.saveState();
        g.reduceClipRegion (circle);
        g.setGradientFill (vertical (at (white, 0x11), T, at (white, 0x00), T + 0.42f * D, cc));
        g.fillRect (rect (T, T, D, 0.42f * D));
        g.restoreState();
    }

    // Inner ring and outline
    g.setColour (at (black, 0x1a));
    const auto ringInset = 0.055f * R;
    // The line is 0.11 R wide and inset by half of that, so its outer edge follows the rim. On
    // small knobs the width is held at 1 or more to stay visible.
    g.drawEllipse (rect (T + ringInset, T + ringInset, D - 0.11f * R, D - 0.11f * R), std::max (0.11f * R, 1.0f));
    g.setColour (at (c (P::edge), 0xf2));
    g.drawEllipse (rect (T + 0.5f, T + 0.5f, D - 1.0f, D - 1.0f), 1.1f);

    // Lower shade
    const auto pi = juce::MathConstants<float>::pi;
    g.setColour (at (black, 0x57));
    // Centred on pi, the lowest point, and reaching about 66 degrees to either side.
    strokeArc (g, cc, cc, R - 0.8f, pi - 1.15f, pi + 1.15f, 1.2f);

    // Rim highlights
    const auto rim = juce::Colour::fromHSV (key.getHue(), 0.16f * key.getSaturation(),
                                            juce::jlimit (0.0f, 1.0f, 0.4f * key.getBrightness() + 0.55f), 1.0f);
    struct RimArc { float a, line, alpha; };
    // Three arcs centred on the top, each shorter and stronger than the one before. Where they
    // overlap they add up, so the highlight is brightest at twelve o'clock and fades down the
    // sides.
    for (const auto arc : { RimArc { 1.45f, 1.6f, 0.12f }, RimArc { 1.15f, 1.3f, 0.3f }, RimArc { 0.8f, 1.0f, 0.6f } })
    {
        g.setColour (rim.withAlpha (arc.alpha));
        strokeArc (g, cc, cc, R - 1.0f, -arc.a, arc.a, arc.line);
    }

    return image;
}

void GlassLookAndFeel::drawKnobBody (juce::Graphics& g, int diameter, juce::Point<float> centre)
{
    // Nothing would be visible, so no image is rendered and no cache slot is spent.
    if (g.isClipEmpty())
        return;

    // Rendering at the physical scale keeps the knob sharp on dense displays; below 1 it is
    // rendered at full size and shrunk.
    const auto scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto image = glassImageCache (diameter, scale);
    // Dividing the pixel size by the scale undoes it exactly, rounding included: 136 pixels at
    // scale 2 cover 68 units. The shadow margin is the same on all sides, so the knob lands on
    // centre.
    const auto logical = juce::Rectangle<float> ((float) image.getWidth() / scale, (float) image.getHeight() / scale)
                             .withCentre (centre);
    g.drawImage (image, logical, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void GlassLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float position, float startAngle, float endAngle, juce::Slider& slider)
{
    const DisabledLayer layer (g, slider);

    // Keeps 6 units free on each side, then centres the largest square that fits. An area 60 by 60
    // gives side 48 and half 24.
    const auto W = (float) std::max (width - 12, 0);
    const auto H = (float) std::max (height - 12, 0);
    const auto side = std::min (W, H);
    const auto half = side / 2.0f;
    const auto left = (float) x + 6.0f + (W - side) / 2.0f;
    const auto top = (float) y + 6.0f + (H - side) / 2.0f;
    const juce::Point<float> centre (left + half, top + half);

    const auto angle = startAngle + position * (endAngle - startAngle);
    // The arc's radius is 4.5 short of the square's edge, half the width of its glow, so the glow
    // just stays inside. With half at 24, t is 19.5, u is 12.87 and the body is 26 across.
    const auto t = half - 4.5f;
    const auto u = 0.66f * t;
    const auto bodyDiameter = std::max ((int) std::round (2.0f * u), 10);

    drawKnobBody (g, bodyDiameter, centre);

    const bool focused = hasFocusWithin (slider);
    if (focused || slider.isMouseOverOrDragging())
    {
        // Focus takes precedence over hover and gives a stronger, thicker ring.
        g.setColour (c (P::ink).withAlpha (focused ? 0.65f : 0.25f));
        g.drawEllipse (left - 1.0f, top - 1.0f, side + 2.0f, side + 2.0f, focused ? 1.3f : 0.8f);
    }

    // A knob too small for its arcs has no room for them: with a radius of zero or less they
    // would be drawn inverted through the centre.
    if (t <= 0.0f)
        return;

    // Ticks appear only when the gap between body and arc has room for them. Since the gap is 0.34
    // t, a square area needs a side of about 83.
    if (t - u >= 10.5f)
    {
        for (int i = 0; i <= 20; ++i)
        {
            const auto a = startAngle + (float) i * (endAngle - startAngle) / 20.0f;
            // Of the 21 ticks, every fifth one, counting from the start, is stronger and so marks
            // the quarters.
            g.setColour (c (P::tick).withAlpha (i % 5 == 0 ? 0.55f : 0.32f));
            // The outer end is capped 5 short of the arc. At the smallest gap of 10.5 a tick is 3
            // long, otherwise up to 3.3.
            g.drawLine (juce::Line<float> (along (centre, u + 2.5f, a), along (centre, std::min (t - 5.0f, u + 5.8f), a)), 1.0f);
        }
    }

    g.setColour (at (c (P::edge), 0xe6));
    strokeArc (g, centre.x, centre.y, t, startAngle, endAngle, 1.6f);

    // At the very start of the range a stroke with rounded ends would be a blob, so only the dot
    // below marks the position.
    if (position > 0.004f)
    {
        // The broad faint stroke goes first and serves as a glow around the narrow one.
        g.setColour (at (accent, 0x29));
        strokeArc (g, centre.x, centre.y, t, startAngle, angle, 9.0f);
        g.setGradientFill (juce::ColourGradient (accent, centre.x - t, centre.y + t,
                                                 accentHighlight, centre.x + t, centre.y - t, false));
        strokeArc (g, centre.x, centre.y, t, startAngle, angle, 3.0f);
    }

    g.setColour (at (c (P::ink), 0xeb));
    // The pointer stays within the body, from 45 to 88 percent of its radius, and turns with the
    // same angle as the dot.
    g.drawLine (juce::Line<float> (along (centre, 0.45f * u, angle), along (centre, 0.88f * u, angle)), 2.0f);

    const auto dot = along (centre, t, angle);
    g.setColour (at (accentHighlight, 0x59));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
    g.setColour (accentHighlight);
    g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (dot));
}

void GlassLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bars and sliders with two or three values are left to the base class.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const DisabledLayer layer (g, slider);

    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const auto bounds = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height);
    // Leaves 4 units at each end. A very small slider still gets a track 8 long, centred on its
    // bounds even if it then sticks out.
    const auto trackSize = horizontal ? juce::Rectangle<float> ((float) std::max (width - 8, 8), 5.0f)
                                      : juce::Rectangle<float> (5.0f, (float) std::max (height - 8, 8));
    const auto track = trackSize.withCentre (bounds.getCentre());
    const auto tx = track.getX(), ty = track.getY(), tw = track.getWidth(), th = track.getHeight();

    g.setColour (c (P::track));
    g.fillRoundedRectangle (track, 2.5f);

    g.setColour (at (black, 0x73));
    // A dark line on the leading edge and, below, a light one just past the opposite edge make the
    // track look engraved.
    g.fillRect (horizontal ? rect (tx + 1.5f, ty, tw - 3.0f, 1.2f) : rect (tx, ty + 1.5f, 1.2f, th - 3.0f));
    g.setColour (at (white, 0x0f));
    g.fillRect (horizontal ? rect (tx + 1.5f, ty + th + 0.4f, tw - 3.0f, 1.0f) : rect (tx + tw + 0.4f, ty + 1.5f, 1.0f, th - 3.0f));

    // The thumb's centre stays on the track even when the given position lies in the margin beyond
    // it.
    const auto p = horizontal ? juce::jlimit (tx, tx + tw, sliderPos) : juce::jlimit (ty, ty + th, sliderPos);
    // A vertical slider fills from the bottom up, although y grows downwards. With a track from 4
    // to 104 and p at 54, the lower 50 units are filled.
    const auto filled = horizontal ? rect (tx, ty, p - tx, th) : rect (tx, p, tw, ty + th - p);
    const auto filledLength = horizontal ? p - tx : ty + th - p;
    if (filledLength > 1.0f)
    {
        g.setColour (at (accent, 0x33));
        g.fillRoundedRectangle (filled.expanded (2.0f), 4.5f);
        // Bottom left to top right suits both directions: the highlight colour always falls at the
        // thumb's end of the fill.
        g.setGradientFill (juce::ColourGradient (accent, filled.getBottomLeft(), accentHighlight, filled.getTopRight(), false));
        g.fillRoundedRectangle (filled, 2.5f);
    }

    const auto cross = horizontal ? height : width;
    // The thumb follows the slider's thickness within limits: 12 up to a thickness of 16, 16 at
    // 20, and 20 from 24 on.
    const auto thumbDiameter = cross < 16 ? 12 : std::min (cross - 4, 20);
    const auto thumbCentre = horizontal ? juce::Point<float> (p, ty + th / 2.0f) : juce::Point<float> (tx + tw / 2.0f, p);
    // Shares the knob cache, so sliders of equal thickness reuse one image, and a knob of the same
    // diameter uses it too.
    drawKnobBody (g, thumbDiameter, thumbCentre);

    if (hasFocusWithin (slider))
    {
        g.setColour (at (c (P::ink), 0xa6));
        g.drawRoundedRectangle (rect ((float) x + 1.0f, (float) y + 1.0f, (float) width - 2.0f, (float) height - 2.0f), 4.0f, 1.2f);
    }

    // The mark runs across the track over the thumb: a diameter of 20 gives 4.2 to each side, 8.4
    // in all.
    const auto k = 0.21f * (float) thumbDiameter;
    const auto mark = horizontal ? juce::Line<float> (p, thumbCentre.y - k, p, thumbCentre.y + k)
                                 : juce::Line<float> (thumbCentre.x - k, p, thumbCentre.x + k, p);
    g.setColour (at (c (P::ink), 0xeb));
    g.drawLine (mark, 1.6f);
}
} // namespace tavik4::glass
