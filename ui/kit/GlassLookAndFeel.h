#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

namespace tavik4::glass
{
/** The UI kit's look-and-feel: dark glass pills for buttons and combo boxes, a pre-rendered
    glass body for knobs and slider thumbs with vector arcs, ticks and pointer over it, and one
    accent colour pair for whatever is on, selected or filled. Everything not drawn here is
    juce::LookAndFeel_V4's.

    Message thread only; the knob image cache has no lock. */
class GlassLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The fixed palette. */
    struct Palette
    {
        static constexpr std::uint32_t window = 0xff050608;
        static constexpr std::uint32_t panel = 0xff1b1f26;
        static constexpr std::uint32_t panelLight = 0xff242933;
        static constexpr std::uint32_t edge = 0xff272c35;
        static constexpr std::uint32_t track = 0xff10141a;
        static constexpr std::uint32_t tick = 0xff4e555f;
        static constexpr std::uint32_t arrow = 0xff79818c;
        static constexpr std::uint32_t softText = 0xffc4cad3;
        static constexpr std::uint32_t ink = 0xfff2f5f8;
        static constexpr std::uint32_t textOnAccent = 0xff0b0d11;
        static constexpr std::uint32_t defaultAccent = 0xffff4a2b;
        static constexpr std::uint32_t defaultAccentHighlight = 0xffff7861;
    };

    /** The opacity every disabled control is drawn with. */
    static constexpr float disabledOpacity = 0.38f;

    /** The number of knob body images kept. */
    static constexpr int knobCacheSize = 24;

    GlassLookAndFeel();
    ~GlassLookAndFeel() override;

    /** Sets the accent pair used for on, selected and filled parts, and the popup menu,
        text-editor highlight and caret colours that follow from it. Takes effect at the next
        repaint; cached knob images of another accent are re-rendered on their next use. */
    void setAccent (juce::Colour accent, juce::Colour accentHighlight);

    juce::Colour getAccent() const noexcept { return accent; }
    juce::Colour getAccentHighlight() const noexcept { return accentHighlight; }

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // juce::PopupMenu::LookAndFeelMethods
    juce::Font getPopupMenuFont() override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // juce::Slider::LookAndFeelMethods
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float position, float startAngle, float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** The glass knob body for a diameter (logical pixels) at a display scale: rendered once
        per diameter, accent colour bucket and scale, and kept in a table of knobCacheSize
        entries with least-recently-used replacement. */
    juce::Image glassImageCache (int diameter, float scale);

    /** How many entries of the knob image table hold an image. */
    int cachedKnobImageCount() const noexcept;

    /** The colour bucket a knob image is keyed by: the accent's hue rounded to 1/24 and its
        saturation and brightness to 1/16, opaque. */
    static juce::Colour knobColourKey (juce::Colour accent);

private:
    struct KnobImage
    {
        int diameter = 0;
        std::uint32_t colourKey = 0;
        juce::Image image;
        float scale = 0.0f;
        std::uint64_t lastUse = 0;
    };

    juce::Image renderKnobBody (int diameter, float scale, juce::Colour key) const;
    void drawKnobBody (juce::Graphics&, int diameter, juce::Point<float> centre);

    std::uint64_t useCounter = 0;
    std::array<KnobImage, knobCacheSize> knobImages;
    juce::Colour accent;
    juce::Colour accentHighlight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassLookAndFeel)
};
} // namespace tavik4::glass
