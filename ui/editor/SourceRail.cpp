/*
 * Shows one source as a card of knobs, keys and readouts, and writes edits back to the model under
 * that source's id. refresh copies the model's state into the knobs and cached fields and asks for
 * a repaint when something visible changed. paint keeps a pixel image of the card, in which it
 * redraws just the jewel, knobs and keys whose look differs from the last one drawn, and then puts
 * the live texts on top. The restored parts come from a second image, background, that holds the
 * card at rest.
 */
#include "ui/editor/SourceRail.h"

#include "ui/editor/PanelImage.h"
#include "ui/editor/RailArt.h"
#include "ui/editor/RailFaces.h"
#include "ui/kit/ArtFonts.h"
#include "ui/kit/GlowText.h"
#include "ui/kit/ImageEffects.h"

#include "core/params/ParameterLayout.h"

#include <cmath>

namespace sennwick::ui
{
namespace
{
    constexpr float card = 28.0f; // the card's margin inside the component

    // Same order as the keys array in the constructor: level lock, solo, room only, close.
    const juce::String keyTooltips[] {
        juce::String::fromUTF8 ("LEVEL LOCK \xe2\x80\x94 keeps this source's loudness as it moves, so distance changes only "
                                "the space around it; Shift while dragging holds it for one move."),
        juce::String::fromUTF8 ("SOLO \xe2\x80\x94 hear this track alone, still in the room (solo in place); click again "
                                "for the band."),
        juce::String::fromUTF8 ("ROOM ONLY \xe2\x80\x94 hear only the room this track makes: its reflections and tail, no "
                                "direct sound."),
        juce::String::fromUTF8 ("CLOSE \xe2\x80\x94 hides this panel; click any source on the stage to open it again."),
    };
} // namespace

SourceRail::SourceRail (stage::StageModel& m, StageViewLink& v) : model (m), view (v)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (false);
    // A click here leaves the keyboard where it was, so every shortcut keeps working.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    for (int k = 0; k < kNumRailKnobs; ++k)
        setUpUnit (k);

    for (auto* key : { &levelLockKey, &soloKey, &roomOnlyKey })
    {
        // The click handlers below set the toggle states themselves: solo and room only flip
        // theirs, level lock takes its state from the model through refresh.
        key->setToggleable (true);
        key->onButtonStateChanged = [this] { repaint(); };
    }
    closeKey.onButtonStateChanged = [this] { repaint(); };

    DeckKey* keys[] { &levelLockKey, &soloKey, &roomOnlyKey, &closeKey };
    for (int i = 0; i < 4; ++i)
        keys[i]->setTooltip (keyTooltips[i]);

    levelLockKey.onClick = [this]
    {
        // The new value is the opposite of the cached one; refresh then reads it back, so the key
        // shows what the model holds.
        if (shownSource() != nullptr)
            model.setParameterOf (source, "levelLock", cachedLevelLock >= 0.5f ? 0.0f : 1.0f, "LEVEL LOCK");
        refresh();
    };
    soloKey.onClick = [this]
    {
        soloKey.setToggleState (! soloKey.getToggleState(), juce::dontSendNotification);
        model.solo (soloKey.getToggleState() ? source : stage::Uuid {});
        repaint();
    };
    roomOnlyKey.onClick = [this]
    {
        roomOnlyKey.setToggleState (! roomOnlyKey.getToggleState(), juce::dontSendNotification);
        model.setRoomOnly (source, roomOnlyKey.getToggleState());
        repaint();
    };
    closeKey.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    for (auto* key : keys)
        addAndMakeVisible (key);
}

SourceRail::~SourceRail()
{
    // A knob drag still open when the editor closes is recorded as its undo step.
    if (model.getParameterDrag().active)
        model.commitParameterDrag();
}

// Builds knob k with its value box. The callbacks look their unit up in units when they run, and
// the unit is stored there on the last line, so none of them may run during the setup.
void SourceRail::setUpUnit (int k)
{
    const auto& row = kRailKnobs[(size_t) k];
    const auto& spec = *params::findParameterSpec (row.parameterId);
    auto u = std::make_unique<RailUnit>();
    u->parameterId = row.parameterId;
    u->label = row.label;

    auto& knob = u->knob;
    knob.setRange (spec.min, spec.max);
    tavik4::ui::FeelSlider::Feel feel;
    feel.stepMode = 1;
    feel.stepOrigin = 0.0;
    feel.fineDragFactor = 0.1;
    feel.snapTolerance = 0.15;
    feel.detentValue = 0.0;
    feel.resetOnDoubleClick = true;
    feel.resetValue = spec.defaultValue;
    if (isDecibelKnob (k))
    {
        feel.coarseStep = 5.0;
        feel.fineStep = 1.0;
        feel.snapStep = 0.0;
        feel.detentRadius = 0.0;
    }
    else
    {
        feel.coarseStep = 0.5;
        feel.fineStep = 0.1;
        feel.snapStep = 1.0;
        feel.detentRadius = 0.35;
    }
    knob.setFeel (feel);
    knob.setValue (spec.defaultValue, juce::dontSendNotification);
    knob.setTitle (u->label.toLowerCase());
    const auto tooltip = juce::String::fromUTF8 (row.tooltip);
    knob.setTooltip (tooltip);
    knob.textFromValueFunction = [k] (double v) { return railValueText (k, (float) v); };
    // A gesture becomes one drag in the model: start opens it for the shown source, each value
    // change updates it, and the end commits it. Code that sets the knob itself uses
    // dontSendNotification so as not to enter this path.
    knob.onDragStart = [this, k]
    {
        if (source != stage::Uuid {})
            model.beginParameterDrag (source, units[(size_t) k]->parameterId.toStdString());
    };
    knob.onValueChange = [this, k]
    {
        model.updateParameterDrag ((float) units[(size_t) k]->knob.getValue());
        repaint();
    };
    knob.onDragEnd = [this] { model.commitParameterDrag(); };
    knob.onHoverChanged = [this] { repaint(); };

    auto& box = u->box;
    box.fontFunction = [] (float height) { return art::valueFont (height); };
    box.textFunction = [this, k]
    {
        auto& unitK = *units[(size_t) k];
        return unitK.knob.isEnabled() ? railValueText (k, (float) unitK.knob.getValue()) : juce::String ("MONO");
    };
    box.parseFunction = [this, k] (const juce::String& text) { return typedValue (k, text); };
    box.setTooltip (tooltip + " Click the value to type one.");
    box.setTitle (u->label.toLowerCase() + " value");

    addAndMakeVisible (knob);
    addAndMakeVisible (box);
    units[(size_t) k] = std::move (u);
}

bool SourceRail::typedValue (int k, const juce::String& text)
{
    // Returns whether the text was accepted. The knob is set silently beside the model, so the
    // value shows at once and is not sent a second time as a drag update.
    const auto value = typedRailValue (k, text);
    if (! value || shownSource() == nullptr)
        return false;
    auto& u = *units[(size_t) k];
    model.setParameterOf (source, u.parameterId.toStdString(), *value, u.label);
    u.knob.setValue (*value, juce::dontSendNotification);
    repaint();
    return true;
}

const stage::Source* SourceRail::shownSource() const
{
    // Looked up afresh on each call, since the source may have left the model; callers have to
    // handle null.
    return source == stage::Uuid {} ? nullptr : model.findSource (source);
}

//==============================================================================
void SourceRail::setSource (const stage::Uuid& uuid)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (uuid == source)
        return;
    // An open drag belongs to the old source, so it is committed before the id changes.
    if (model.getParameterDrag().active)
        model.commitParameterDrag();
    source = uuid;
    soloKey.setToggleState (false, juce::dontSendNotification);
    roomOnlyKey.setToggleState (false, juce::dontSendNotification);
    // -1 is the starting value until a readout arrives; paintTexts shows the distance as 0.0
    // meanwhile.
    distance = angle = directToRoom = firstReflection = -1.0f;
    cachedName = {};
    refresh();
    repaint();
}

void SourceRail::refresh()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto* shown = shownSource();
    // With no such source the cached values stay as they were; paint then leaves the texts out.
    if (shown == nullptr)
        return;

    bool due = false;
    if (shown->name != cachedName || shown->role != cachedRole || shown->groupName != cachedGroup
        || shown->colour != cachedColour)
    {
        cachedName = shown->name;
        cachedRole = shown->role;
        cachedGroup = shown->groupName;
        cachedColour = shown->colour;
        due = true;
    }
    stereoInput = shown->stereoInput;

    const bool dragOpen = model.getParameterDrag().active;
    for (auto& u : units)
    {
        // During an open drag the held knob leads and is not overwritten from the model; the other
        // knobs keep following the model.
        if (! (dragOpen && u->knob.isMouseButtonDown()))
        {
            const auto v = stage::sourceParameter (*shown, u->parameterId.toStdString());
            if (std::abs (v - (float) u->knob.getValue()) > 1.0e-4f)
            {
                u->knob.setValue (v, juce::dontSendNotification);
                due = true;
            }
        }
        const bool enabled = u->parameterId != "width" || stereoInput;
        if (u->knob.isEnabled() != enabled)
        {
            u->knob.setEnabled (enabled);
            u->box.setEnabled (enabled);
            due = true;
        }
    }

    const auto lock = stage::sourceParameter (*shown, "levelLock");
    if (! (lock == cachedLevelLock))
    {
        cachedLevelLock = lock;
        levelLockKey.setToggleState (lock >= 0.5f, juce::dontSendNotification);
        due = true;
    }

    if (const auto readout = view.readoutOf (source))
    {
        const float next[] { (float) readout->distance, (float) readout->azimuthDeg, (float) readout->drrDb,
                             (float) readout->firstReflectionMs };
        float* cached[] { &distance, &angle, &directToRoom, &firstReflection };
        // 0.05 is half a step of one decimal. The comparison is with the value last taken over, so
        // slow drift adds up: from 4.00, a reading of 4.03 is ignored and 4.06 is taken.
        for (int i = 0; i < 4; ++i)
            if (std::abs (next[i] - *cached[i]) > 0.05f)
            {
                *cached[i] = next[i];
                due = true;
            }
    }

    if (due)
        repaint();
}

//==============================================================================
bool SourceRail::hitTest (int x, int y)
{
    // Limits hits to the 336 x 640 card, so the mouse passes through the margin around it to what
    // lies behind. At scale 1, x runs from 28 up to but not including 364.
    const float s = (float) getWidth() / kDesignWidth;
    return (float) x >= card * s && (float) x < (card + 336.0f) * s && (float) y >= card * s && (float) y < (card + 640.0f) * s;
}

void SourceRail::resized()
{
    const float s = (float) getWidth() / kDesignWidth;
    auto scaled = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, y, w, h) * s; };
    for (int k = 0; k < kNumRailKnobs; ++k)
    {
        // Knob 4 has cx 168 and cy 432, so with the margin its 92-unit square starts at (150, 414)
        // and its value box at (156, 509).
        const float cx = 68.0f + 100.0f * (float) (k % 3), cy = k < 3 ? 246.0f : 432.0f;
        auto& u = *units[(size_t) k];
        u.knob.setBounds (scaled (cx - 46.0f + card, cy - 46.0f + card, 92.0f, 92.0f).toNearestInt());
        u.box.setBounds (scaled (cx - 40.0f + card, cy + 49.0f + card, 80.0f, 22.0f).toNearestInt());
        u.box.scale = s;
        auto& editor = u.box.getEditor();
        editor.setFont (u.box.fontFunction (11.5f * s));
        editor.setJustification (juce::Justification::centred);
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xf0070709));
        editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffece8ff));
        // setFont and the text colour act on text added later, so text already in the editor is
        // restyled too.
        editor.applyFontToAllText (editor.getFont());
        editor.applyColourToAllText (juce::Colour (0xffece8ff));
        // The box may have laid itself out in setBounds with the old scale, or not at all if its
        // size stayed the same, so its layout is run again.
        u.box.resized();
        u.box.repaint();
    }
    levelLockKey.setBounds (scaled (73.0f, 585.0f, 46.0f, 56.0f).toNearestInt());
    soloKey.setBounds (scaled (173.0f, 585.0f, 46.0f, 56.0f).toNearestInt());
    roomOnlyKey.setBounds (scaled (273.0f, 585.0f, 46.0f, 56.0f).toNearestInt());
    closeKey.setBounds (scaled (316.0f, 51.0f, 28.0f, 28.0f).toNearestInt());
    // Dropping the image makes the next paint call rebuildArt.
    composite = {};
}

//==============================================================================
juce::Colour SourceRail::tintColour() const
{
    return rail::tintFor (cachedColour);
}

// Position of the knob in its range, 0 to 1, and 0 for an empty range. An output of 0 dB in -24 to
// +12 gives 24 / 36, about 0.67.
float SourceRail::proportionOf (int k) const
{
    const auto& knob = units[(size_t) k]->knob;
    const double range = knob.getMaximum() - knob.getMinimum();
    return range > 0.0 ? (float) juce::jlimit (0.0, 1.0, (knob.getValue() - knob.getMinimum()) / range) : 0.0f;
}

// Packs state and position into one number so that paint can compare them together: -2 to -1
// disabled, 0 to 1 at rest, 10 to 11 hovered, 20 to 21 pressed. A hovered knob at half its range
// gives 10.5.
float SourceRail::knobLook (int k) const
{
    const auto& knob = units[(size_t) k]->knob;
    const float p = proportionOf (k);
    if (! knob.isEnabled())
        return -1.0f - p;
    return (knob.isMouseButtonDown() ? 20.0f : knob.isMouseOver() ? 10.0f : 0.0f) + p;
}

// Adds 1 for a toggled key, 2 for hover or press and 4 for press, so a toggled key held down gives
// 7 and an untoggled key under the pointer gives 2.
int SourceRail::keyLook (int i) const
{
    const DeckKey* keys[] { &levelLockKey, &soloKey, &roomOnlyKey };
    const auto& key = *keys[i];
    return (key.getToggleState() ? 1 : 0) | (key.getState() != juce::Button::buttonNormal ? 2 : 0)
         | (key.getState() == juce::Button::buttonDown ? 4 : 0);
}

juce::Rectangle<int> SourceRail::compositeRegion (juce::Point<float> centre, float width, float height) const
{
    return panel::enclosingRegion (juce::Rectangle<float> (width, height).withCentre (centre) * designScale, composite);
}

void SourceRail::rebuildArt (float b)
{
    physicalScale = b;
    designScale = (float) getWidth() / kDesignWidth * b;
    keysArtTier = &art::keysArt (designScale);
    pixelWidth = juce::roundToInt ((float) getWidth() * b);
    pixelHeight = juce::roundToInt ((float) getHeight() * b);
    // Images need at least one pixel each way. The unclamped sizes are the ones kept, since paint
    // compares them with the same unclamped products.
    const int w = juce::jmax (1, pixelWidth), h = juce::jmax (1, pixelHeight);
    background = keysArtTier->deck.isValid() ? art::resampleImage (keysArtTier->deck, w, h)
                                             : juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    if (keysArtTier->deck.isValid())
    {
        juce::Graphics g (background);
        drawRailFaces (g, *keysArtTier, designScale);
    }
    knobArtTier = &art::knobTier (designScale);
    // background is only read from here on, so any region of the composite can be restored from
    // it.
    composite = background.createCopy();
    // No look can equal -9 or -1, so the knobs and the three deck keys are all drawn on the next
    // pass.
    knobLooks.fill (-9.0f);
    keyLooks.fill (-1);
    jewelColour = 0;

    const auto& firstArc = keysArtTier->arcs[0];
    // One angle table serves all six arcs, so it takes its size from the first; renderKnob skips
    // an arc of another width.
    arcSize = keysArtTier->deck.isValid() && firstArc.isValid() ? firstArc.getWidth() : 0;
    arcAngles = rail::arcAngleTable (arcSize, keysArtTier->scale);
    for (int k = 0; k < kNumRailKnobs; ++k)
        arcLight[(size_t) k] = rail::neutralLight (keysArtTier->arcs[(size_t) k]);
    for (int i = 0; i < 3; ++i)
        keyLight[(size_t) i] = rail::neutralLight (keysArtTier->keys[(size_t) i]);
    jewelLight = rail::neutralLight (keysArtTier->jewel);
}

// Runs before the knobs and keys in paint, because a new tint also resets their looks and so has
// them redrawn in the new colour.
void SourceRail::renderJewel()
{
    const auto tint = tintColour();
    if (tint.getARGB() == jewelColour)
        return;
    jewelColour = tint.getARGB();
    knobLooks.fill (-9.0f);
    keyLooks.fill (-1);
    const auto region = compositeRegion ({ 60.0f, 65.0f }, 34.0f, 34.0f);
    // tintJewel works on the pixels already there, so the bare card has to be restored first or
    // the old tint would show through.
    panel::copyRegion (background, composite, region);
    rail::tintJewel (composite, region, jewelLight, tint);
}

void SourceRail::renderKnob (int k, float look)
{
    knobLooks[(size_t) k] = look;
    const float D = designScale;
    const juce::Point<float> centre (68.0f + 100.0f * (float) (k % 3) + card, (k < 3 ? 246.0f : 432.0f) + card);
    // The knob's 104-unit square, grown by a pixel, up and down; across, only its own cell of the
    // grid (the knobs stand 100 units apart), since restoring into a neighbour's cell would cut the
    // outer glow of that neighbour's lit ring until it is drawn again. The rows stand far apart.
    const auto region = compositeRegion (centre, 100.0f, 104.0f).expanded (0, 1).getIntersection (composite.getBounds());
    panel::copyRegion (background, composite, region);

    // The limits lie between the bands of knobLook, clear of rounding: disabled is at most -1,
    // hovered starts at 10 and pressed at 20.
    const bool enabled = look > -0.5f;
    const bool pressedLook = look >= 19.5f, hoveredLook = look >= 9.5f && ! pressedLook;
    const float p = proportionOf (k);
    const int size = juce::roundToInt (96.0f * D);
    const int frame = juce::roundToInt (p * 60.0f);
    // Puts the point half across and 49.272 % down the image on the knob's centre; body and lens
    // both use this corner.
    const juce::Point<int> corner (juce::roundToInt (centre.x * D - (float) size * 0.5f),
                                   juce::roundToInt (centre.y * D - (float) size * 0.49272f));
    const auto tint = tintColour();

    if (knobArtTier->available)
    {
        const auto body = art::knobFrame (*knobArtTier, art::kKnobBodyStrip, frame, size);
        if (body.isValid())
        {
            juce::Graphics g (composite);
            // Anything drawn past the region would not be cleared by the next restore, so drawing
            // is clipped to it.
            g.reduceClipRegion (region);
            g.drawImageAt (body, corner.x, corner.y);
        }
    }

    const auto& arc = arcLight[(size_t) k];
    // At the lowest value no arc is lit. The width has to match arcSize, because litArc returns
    // null for an image that does not fit the table.
    if (enabled && p > 0.001f && arc.isValid() && arc.getWidth() == arcSize)
    {
        // Half the range gives 0.5 x 270 - 135 = 0°, straight up; the full range gives 135°.
        const auto lit = rail::litArc (arc, arcAngles, p * 270.0f - 135.0f);
        const float scale = D / keysArtTier->scale;
        const auto transform = juce::AffineTransform::scale (scale).translated (centre.x * D - (float) arcSize * scale * 0.5f,
                                                                                 centre.y * D - (float) arcSize * scale * 0.5f);
        auto area = region;
        art::drawImageTransformed (composite, area, lit, transform, tint, pressedLook ? 1.35f : hoveredLook ? 1.2f : 1.0f);
    }

    // The lens comes last, over body and arc. It is used as a coverage mask, so its colour comes
    // from the tint and its strength from gain.
    if (knobArtTier->available)
    {
        const auto lens = art::knobFrame (*knobArtTier, enabled ? art::kKnobLensStrip : art::kKnobLensIdleStrip, frame, size);
        if (lens.isValid())
        {
            const auto mask = art::coverageMask (lens);
            const float gain = ! enabled ? 0.35f : pressedLook ? 1.3f : hoveredLook ? 1.15f : 1.0f;
            art::tintLinear (composite, corner, mask.data(), lens.getWidth(), lens.getHeight(), tint, gain);
        }
    }
}

void SourceRail::renderKey (int i, int look)
{
    keyLooks[(size_t) i] = look;
    const juce::Point<float> centre (68.0f + 100.0f * (float) i + card, 602.0f);
    auto region = compositeRegion (centre, 54.0f, 42.0f);
    panel::copyRegion (background, composite, region);
    const auto& image = keyLight[(size_t) i];
    if (! image.isValid() || region.isEmpty())
        return;

    // At look 0 nothing is added: the restored background already shows the key at rest.
    const bool on = (look & 1) != 0, active = (look & 2) != 0, pressedLook = (look & 4) != 0;
    if (on || active)
    {
        const auto transform = juce::AffineTransform::scale ((float) region.getWidth() / (float) image.getWidth(),
                                                             (float) region.getHeight() / (float) image.getHeight())
                                   .translated ((float) region.getX(), (float) region.getY());
        auto area = region;
        art::drawImageTransformed (composite, area, image, transform, tintColour(), on ? 1.0f : 0.18f);
    }
    if (pressedLook)
    {
        juce::Path press;
        press.addRoundedRectangle (juce::Rectangle<float> (34.0f, 22.0f).withCentre (centre) * designScale, 4.0f * designScale);
        art::brightenArea (composite, press, 0.85f);
    }
}

void SourceRail::paint (juce::Graphics& g)
{
    // A new display scale or size changes the pixel grid, so the card is rebuilt rather than
    // stretched.
    const float b = panel::displayScaleOf (g);
    if (! composite.isValid() || b != physicalScale || juce::roundToInt ((float) getWidth() * b) != pixelWidth
        || juce::roundToInt ((float) getHeight() * b) != pixelHeight)
        rebuildArt (b);

    if (keysArtTier == nullptr || ! keysArtTier->deck.isValid())
        return;

    renderJewel();
    for (int k = 0; k < kNumRailKnobs; ++k)
    {
        const auto look = knobLook (k);
        // A turn moves the look by its share of the range and a change of state by far more, so
        // one test catches both.
        if (std::abs (look - knobLooks[(size_t) k]) >= 1.0e-4f)
            renderKnob (k, look);
    }
    for (int i = 0; i < 3; ++i)
    {
        const auto look = keyLook (i);
        if (look != keyLooks[(size_t) i])
            renderKey (i, look);
    }

    // The composite has one pixel per physical pixel, so it is scaled back to the context's
    // logical units.
    g.drawImageTransformed (composite, juce::AffineTransform::scale (1.0f / physicalScale));

    if (shownSource() != nullptr)
        paintTexts (g);
}

void SourceRail::paintTexts (juce::Graphics& g)
{
    const float s = (float) getWidth() / kDesignWidth;
    auto area = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x + card, y + card, w, h) * s; };
    const auto left = juce::Justification::centredLeft;

    art::glowText (g, cachedName.isEmpty() ? juce::String ("Track") : cachedName, art::trackFont (15.0f * s),
                   juce::Colour (0xfff4f4f6), area (62.0f, 20.0f, 206.0f, 21.0f), left, 0.0f);
    auto roleLine = cachedRole.toUpperCase();
    if (cachedGroup.isNotEmpty())
        roleLine << juce::String::fromUTF8 ("   \xc2\xb7   ") << cachedGroup.toUpperCase();
    art::glowText (g, roleLine, art::captionFont (7.5f * s).withExtraKerningFactor (0.15f), juce::Colour (0xff9698a0),
                   area (62.0f, 41.0f, 206.0f, 12.0f), left, 0.0f);

    const juce::String labels[] { "DISTANCE", "ANGLE", "DIRECT / ROOM", "FIRST REFLECTION" };
    // nearbyint rounds halves to even in the default mode, so an angle of 12.5 reads 12.
    const juce::String values[] { fixedText (juce::jmax (distance, 0.0f), 1), juce::String ((int) std::nearbyint (angle)),
                                  (directToRoom >= 0.0f ? "+" : "") + fixedText (directToRoom, 1),
                                  fixedText (firstReflection, 1) };
    const juce::String unitTexts[] { "m", juce::String::fromUTF8 ("\xc2\xb0"), "dB", "ms" };
    const auto valueFont = art::readFont (13.5f * s);
    for (int j = 0; j < 4; ++j)
    {
        const float x = 30.0f + 150.0f * (float) (j % 2), y = 80.0f + 34.0f * (float) (j / 2);
        art::glowText (g, labels[j], art::captionFont (7.0f * s).withExtraKerningFactor (0.14f), juce::Colour (0xff888a92),
                       area (x, y, 130.0f, 11.0f), left, 0.0f);
        art::glowText (g, values[j], valueFont, juce::Colour (0xfff4f4f6), area (x, y + 11.0f, 90.0f, 18.0f), left, 0.0f);
        // The measured width is in scaled pixels, so it is divided by s before it joins the design
        // units that place the unit text 3 units after the value.
        const float v = valueFont.getStringWidthFloat (values[j]);
        art::glowText (g, unitTexts[j], art::unitFont (8.5f * s), juce::Colour (0xff9698a0),
                       area (x + v / s + 3.0f, y + 13.5f, 30.0f, 14.0f), left, 0.0f);
    }

    for (int k = 0; k < kNumRailKnobs; ++k)
    {
        const auto& u = *units[(size_t) k];
        // While its box is being edited the value is left out, or it would be drawn under the
        // editor as well.
        if (u.box.isEditing())
            continue;
        const float cx = 68.0f + 100.0f * (float) (k % 3), cy = k < 3 ? 246.0f : 432.0f;
        const bool enabled = u.knob.isEnabled();
        art::glowText (g, enabled ? railValueText (k, (float) u.knob.getValue()) : juce::String ("MONO"),
                       art::valueFont (11.5f * s), juce::Colour (enabled ? 0xffe6e6eau : 0xff6c6e76u),
                       area (cx - 40.0f, cy + 49.0f, 80.0f, 22.0f), juce::Justification::centred, 0.0f);
    }
}
} // namespace sennwick::ui
