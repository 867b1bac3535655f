// Writes one PNG showing the glass controls (buttons, combo box, sliders, knobs at several
// sizes, enabled and disabled, and a tooltip card), so their look can be checked by eye.
//   sennwick_controls_sheet [output.png]

#include "ui/kit/DefaultFont.h"
#include "ui/kit/GlassLookAndFeel.h"
#include "ui/kit/GlassTooltipLookAndFeel.h"

#if __has_include("ui/kit/ArchivoDefault.h")
 #include "ui/kit/ArchivoDefault.h"
 // Defined only when the header above is found. An undefined name counts as 0 in #if, so main()
 // skips the font call and still builds without it.
 #define SENNWICK_HAVE_ARCHIVO_DEFAULT 1
#endif

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using tavik4::glass::GlassLookAndFeel;

// Positions below are in sheet units, and only the image size and the transform in main() use this
// scale: 900 x 790 units become 1800 x 1580 pixels.
constexpr float sheetScale = 2.0f;
constexpr int sheetWidth = 900;
constexpr int sheetHeight = 790;

void caption (juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setColour (juce::Colour (GlassLookAndFeel::Palette::softText).withAlpha (0.7f));
    g.setFont (tavik4::ui::defaultFont (11.0f, true).withExtraKerningFactor (0.08f));
    g.drawText (text.toUpperCase(), x, y, 400, 16, juce::Justification::centredLeft);
}

// Paints a component that has no parent or window. Its own position is not used, so the origin is
// moved to place it, and the saved state is restored so that later drawing starts from the sheet's
// origin again.
void paintAt (juce::Graphics& g, juce::Component& c, int x, int y)
{
    g.saveState();
    g.setOrigin (x, y);
    c.paintEntireComponent (g, false);
    g.restoreState();
}

// Calls the look's two drawing functions directly, because hover and pressed normally come from
// the mouse and are passed here as plain flags. Only the size, text, toggle and enabled states are
// set on the button itself.
void button (juce::Graphics& g, GlassLookAndFeel& look, const juce::String& text, int x, int y,
             bool on, bool highlighted, bool down, bool enabled)
{
    juce::TextButton b (text);
    b.setSize (96, 30);
    b.setToggleState (on, juce::dontSendNotification);
    b.setEnabled (enabled);
    g.saveState();
    g.setOrigin (x, y);
    look.drawButtonBackground (g, b, {}, highlighted, down);
    look.drawButtonText (g, b, highlighted, down);
    g.restoreState();
}

void sheet (juce::Graphics& g, GlassLookAndFeel& look)
{
    g.fillAll (juce::Colour (GlassLookAndFeel::Palette::window));

    // A faint panel behind each group, as the editor's panels sit behind their controls.
    auto panel = [&] (int x, int y, int w, int h)
    {
        g.setColour (juce::Colour (0xff0b0d11));
        g.fillRoundedRectangle ((float) x, (float) y, (float) w, (float) h, 10.0f);
        g.setColour (juce::Colour (GlassLookAndFeel::Palette::edge).withAlpha (0.6f));
        // The half-unit inset keeps the one-unit stroke inside the fill: at x = 20 the line is
        // centred on 20.5 and covers 20 to 21.
        g.drawRoundedRectangle ((float) x + 0.5f, (float) y + 0.5f, (float) w - 1.0f, (float) h - 1.0f, 10.0f, 1.0f);
    };

    panel (20, 20, 860, 150);
    caption (g, "Buttons: off, hover, pressed, on, on pressed", 36, 30);
    const char* names[] = { "Stage", "Plan", "Scenes", "Sync", "Solo" };
    // Buttons are 96 wide at steps of 108, leaving gaps of 12. Index 4 is both on and down, the
    // last state in the caption.
    for (int i = 0; i < 5; ++i)
        button (g, look, names[i], 36 + i * 108, 54, i >= 3, i == 1, i == 2 || i == 4, true);
    caption (g, "Disabled", 36, 96);
    for (int i = 0; i < 5; ++i)
        button (g, look, names[i], 36 + i * 108, 120, i >= 3, false, false, false);

    juce::ComboBox room;
    room.setLookAndFeel (&look);
    room.addItem ("Chapel", 1);
    room.setSelectedId (1, juce::dontSendNotification);
    room.setSize (170, 30);
    caption (g, "Combo box", 620, 30);
    paintAt (g, room, 620, 54);
    // The same box is painted twice, so it must be disabled after the first painting and before
    // the second.
    room.setEnabled (false);
    paintAt (g, room, 620, 120);
    // The box lets go of the look before it is destroyed; the look belongs to main() and outlives
    // it. The sliders below do the same.
    room.setLookAndFeel (nullptr);

    panel (20, 190, 860, 130);
    caption (g, "Linear sliders", 36, 200);
    for (int i = 0; i < 2; ++i)
    {
        juce::Slider s (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        s.setLookAndFeel (&look);
        s.setRange (0.0, 1.0);
        s.setValue (i == 0 ? 0.62 : 0.3, juce::dontSendNotification);
        s.setEnabled (i == 0);
        s.setSize (300, 26);
        paintAt (g, s, 36, 228 + i * 44);
        s.setLookAndFeel (nullptr);
    }
    for (int i = 0; i < 3; ++i)
    {
        juce::Slider s (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        s.setLookAndFeel (&look);
        s.setRange (0.0, 1.0);
        // Gives 0.25, 0.5 and 0.75 from left to right, with the last one disabled.
        s.setValue (0.25 + 0.25 * i, juce::dontSendNotification);
        s.setEnabled (i != 2);
        s.setSize (26, 100);
        paintAt (g, s, 380 + i * 40, 210);
        s.setLookAndFeel (nullptr);
    }

    panel (20, 340, 860, 300);
    caption (g, "Knobs: 18, 32, 48, 64, 90 and 128 px", 36, 350);
    const int sizes[] = { 18, 32, 48, 64, 90, 128 };
    // Paired with sizes by index, so both arrays need an entry for each of the six columns.
    const double positions[] = { 1.0, 0.0, 0.35, 0.5, 0.72, 0.9 };
    int x = 36;
    for (int i = 0; i < 6; ++i)
    {
        for (int row = 0; row < 2; ++row)
        {
            juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob.setLookAndFeel (&look);
            knob.setRange (0.0, 1.0);
            knob.setValue (positions[i], juce::dontSendNotification);
            knob.setEnabled (row == 0);
            knob.setSize (sizes[i], sizes[i]);
            // Centres each knob in a row 128 high. The 18 px knob gets an offset of 55 and the 128
            // px one gets 0, so both have their middle at y = 436 in the upper row.
            paintAt (g, knob, x, row == 0 ? 372 + (128 - sizes[i]) / 2 : 510 + (128 - sizes[i]) / 2);
            knob.setLookAndFeel (nullptr);
        }
        // Advances by the knob's own width plus a gap of 24, giving 36, 78, 134, 206, 294 and 408.
        x += sizes[i] + 24;
    }
    caption (g, "Disabled", 36, 496);

    panel (20, 660, 860, 110);
    caption (g, "Tooltip", 36, 670);
    tavik4::ui::GlassTooltipLookAndFeel tipLook;
    // The dash is built from its code point, so it does not depend on the encoding of the source
    // file.
    const juce::String tip = "Room " + juce::String::charToString ((juce::juce_wchar) 0x2014)
                             + " The space every track on the stage is heard in. Larger rooms add a longer tail.";
    // Laid out as for a pointer at the top left of the sheet, then drawn under its caption.
    const auto bounds = tipLook.getTooltipBounds (tip, { 0, 0 }, { 0, 0, sheetWidth, sheetHeight }).withPosition (36, 694);
    g.saveState();
    g.setOrigin (bounds.getX(), bounds.getY());
    tipLook.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    g.restoreState();
}
} // namespace

int main (int argc, char** argv)
{
    // Must come before any component, font or image is made, and lives until main() returns.
    const juce::ScopedJuceInitialiser_GUI juceInit;
   #if SENNWICK_HAVE_ARCHIVO_DEFAULT
    sennwick::ui::art::ArchivoDefault::getInstance();
   #endif

    // An absolute path is taken as it is; a relative one starts at the working directory.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "controls-sheet.png"));

    // Kept in a variable rather than returned at once, so a failed write still reaches the
    // shutdown call below.
    int status = 0;
    {
        GlassLookAndFeel look;
        look.setAccent (juce::Colour (0xffaba3dd), juce::Colour (0xffe4e0ff));

        juce::Image image (juce::Image::ARGB, (int) (sheetWidth * sheetScale), (int) (sheetHeight * sheetScale), true);
        {
            // The inner block ends the graphics context before the image is encoded, so all
            // drawing has reached the pixels by then.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (sheetScale));
            sheet (g, look);
        }

        // FileOutputStream writes at the end of an existing file, so without this a second run
        // would leave the new PNG behind the old one.
        output.deleteFile();
        juce::FileOutputStream out (output);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "could not write " << output.getFullPathName() << "\n";
            status = 1;
        }
        else
        {
            std::cout << output.getFullPathName() << "\n";
        }
    }

    // Runs after the block above has destroyed the look and the image, and while juceInit still
    // keeps JUCE running.
    juce::DeletedAtShutdown::deleteAll();
    return status;
}
