/*
 * Draws the editor's top bar and turns clicks on it into changes of the stage model or the stage
 * view. The refresh step copies what the bar shows into members and repaints only when something
 * differs. Painting keeps a base image with the fixed art and a composite on which only changed
 * zones are redrawn, while the texts are drawn over it every time. A press is remembered and acts
 * on release over the same control, except on the seat, which follows the pointer from the press
 * on.
 */
#include "ui/editor/HeaderBar.h"

#include "ui/editor/HeaderFaces.h"
#include "ui/editor/PanelImage.h"
#include "ui/kit/ArtFonts.h"
#include "ui/kit/BrandMark.h"
#include "ui/kit/GlowText.h"
#include "ui/kit/ImageEffects.h"

#include "core/stage/PlotPresets.h"
#include "engine/RoomCatalogue.h"

#include <cmath>

namespace sennwick::ui
{
namespace
{
    using namespace header;

    constexpr float sceneGlideSeconds = 1.0f;
    constexpr juce::uint32 seatTint = 0xffe4e0ff;

    bool isKey (int zone) { return kZones[(size_t) zone].shape == ZoneShape::key; }

    const std::vector<stage::Plot>& builtInPlots()
    {
        // Loaded on the first call and then kept, so the ids handed out by the plot menu still
        // index the same list when its answer arrives.
        static const std::vector<stage::Plot> plots = stage::loadPlotPresets();
        return plots;
    }

    juce::String roomName (int room)
    {
        // The clamp gives a room number outside the table the name of the nearest valid room
        // instead of reading past the end.
        return engine::kRoomSpecs[(size_t) juce::jlimit (0, engine::kRoomCount - 1, room)].name;
    }
} // namespace

HeaderBar::HeaderBar (stage::StageModel& m, StageViewLink& v) : model (m), view (v)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (false);
    // A click here leaves the keyboard where it was, so every shortcut keeps working.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // openMenu only hands its request to this function, so replacing it changes how menus appear
    // without touching the code that builds them.
    presentMenu = [this] (MenuRequest request) { showPopupMenu (*this, std::move (request)); };
}

HeaderBar::~HeaderBar() = default;

//==============================================================================
void HeaderBar::refresh()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto& sources = model.getSources();
    // -1 stands for an empty stage: the room then reads "-", the seat "0 %", and the array falls
    // back to its first name.
    int room = -1, array = -1;
    float seat = -1.0f;
    if (! sources.empty())
    {
        // The first track speaks for all of them; settingsAgree decides whether the bar shows the
        // track count or the request to sync.
        const auto& first = sources.front();
        room = juce::roundToInt (stage::sourceParameter (first, "room"));
        array = juce::roundToInt (stage::sourceParameter (first, "array"));
        seat = stage::sourceParameter (first, "seat");
    }
    const int count = (int) sources.size();
    const bool undoable = ! model.getUndoList().empty();
    const bool redoable = ! model.getRedoList().empty();
    const bool agree = model.allGlobalsAgree();
    const int kind = view.getViewKind();

    // Exact comparison of the seat is enough, because shownSeat is a plain copy of an earlier
    // reading.
    if (room == shownRoom && array == shownArray && seat == shownSeat && count == shownCount && undoable == canUndo
        && redoable == canRedo && agree == settingsAgree && kind == shownViewKind)
        return;

    shownRoom = room;
    shownArray = array;
    shownSeat = seat;
    shownCount = count;
    canUndo = undoable;
    canRedo = redoable;
    settingsAgree = agree;
    shownViewKind = kind;
    repaint();
}

//==============================================================================
juce::String HeaderBar::roomText() const
{
    return shownRoom < 0 ? juce::String ("-") : roomName (shownRoom);
}

juce::String HeaderBar::countText() const
{
    if (! settingsAgree)
        return juce::String::fromUTF8 ("SETTINGS DIFFER \xc2\xb7 SYNC");
    return juce::String (juce::jmax (shownCount, 0)) + (shownCount == 1 ? " TRACK" : " TRACKS");
}

juce::String HeaderBar::seatText() const
{
    return juce::String (juce::roundToInt (juce::jmax (shownSeat, 0.0f))) + " %";
}

juce::String HeaderBar::arrayText() const
{
    static const char* names[] { "ORTF", "SPACED", "XY" };
    return shownArray >= 0 && shownArray <= 2 ? names[shownArray] : names[0];
}

juce::String HeaderBar::tooltipAt (juce::Point<float> point) const
{
    const auto control = controlAt (point);
    if (control == zone::sync)
        return juce::String::fromUTF8 ("SYNC \xe2\x80\x94 the tracks disagree on the room, seat or array; click to give "
                                       "every track the most recent ones.");

    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    switch (control)
    {
        case zone::previousRoom: return "ROOM" + dash + "step to the previous room; every track on the stage moves into it.";
        case zone::room: return "ROOM" + dash + "the one room every track on this stage shares; click to choose.";
        case zone::nextRoom: return "ROOM" + dash + "step to the next room; every track on the stage moves into it.";
        case zone::seat:
            return "SEAT" + dash + "where the mix is heard from, front row to back of the room; drag, double-click for 30 %.";
        case zone::array:
            return "ARRAY" + dash + "the stereo pair that hears the room (ORTF, spaced pair or XY); click to choose.";
        case zone::plots: return "PLOTS" + dash + "place every track by its role in one step.";
        case zone::undo:
            // The list is read from the model at this moment, not from canUndo, and must be tested
            // for empty before back() is called.
            return model.getUndoList().empty() ? "UNDO" + dash + "nothing to undo."
                                               : "UNDO" + dash + model.getUndoList().back().name + ".";
        case zone::redo: return "REDO" + dash + "put back what undo took.";
        case zone::stage: return "STAGE" + dash + "the room in three-quarter view; P switches.";
        case zone::plan: return "PLAN" + dash + "the room from above, for exact placement; P switches.";
        case zone::more: return "MORE" + dash + "reflections for every track.";
        default: break;
    }
    // The letter relies on the four scene zones being numbered in a row: two past sceneA gives 'A'
    // + 2, which is "C".
    if (control >= zone::sceneA && control <= zone::sceneD)
        return "SCENE " + juce::String::charToString ((juce::juce_wchar) ('A' + control - zone::sceneA)) + dash
             + "recall this stage, gliding 1 s (prints as automation in write or touch); Shift-click stores it.";
    return {};
}

juce::String HeaderBar::getTooltip()
{
    return tooltipAt (getMouseXYRelative().toFloat());
}

int HeaderBar::controlAt (juce::Point<float> point) const
{
    // SYNC is tested before the zones because its area can lie over one of them. Once the settings
    // agree, the same point belongs to the zone beneath again.
    if (! settingsAgree && holds (layout.sync, point))
        return zone::sync;
    return zoneAt (layout, point);
}

//==============================================================================
void HeaderBar::mouseMove (const juce::MouseEvent& e)
{
    // Hover follows the plain zone, since zoneState compares hoverZone with zone numbers; SYNC
    // only changes the cursor.
    const auto z = zoneAt (layout, e.position);
    if (z != hoverZone)
    {
        hoverZone = z;
        repaint();
    }
    const bool pointing = z >= 0 || (! settingsAgree && holds (layout.sync, e.position));
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void HeaderBar::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone != -1)
    {
        hoverZone = -1;
        repaint();
    }
}

void HeaderBar::mouseDown (const juce::MouseEvent& e)
{
    // SYNC is a control of its own while the settings differ: a press there is not the room's.
    pressedZone = controlAt (e.position);
    if (pressedZone == zone::seat)
    {
        // The drag is begun before the first setSeat and ended in mouseUp, so every value set on
        // the way falls between the two calls. The press itself already moves the seat to the
        // pointer.
        seatDragging = true;
        model.beginSeatDrag();
        model.setSeat (seatFromX ((float) getWidth(), e.position.x));
    }
    repaint();
}

void HeaderBar::mouseDrag (const juce::MouseEvent& e)
{
    // Only a drag that began on the seat gets past here. It then keeps following the pointer's x,
    // even when the pointer leaves the seat's area.
    if (! seatDragging)
        return;
    model.setSeat (seatFromX ((float) getWidth(), e.position.x));
    refresh();
}

void HeaderBar::mouseUp (const juce::MouseEvent& e)
{
    if (seatDragging)
    {
        // The release ends the drag wherever it happens, so beginSeatDrag gets its matching end
        // even with the pointer outside the bar.
        seatDragging = false;
        pressedZone = -1;
        model.endSeatDrag();
    }
    else if (pressedZone >= 0)
    {
        // Every control acts only when the press and the release are over it.
        const auto released = controlAt (e.position);
        const auto pressedControl = pressedZone;
        // Cleared before the action runs, because showPlotMenu sets pressedZone itself and a later
        // reset would undo that.
        pressedZone = -1;
        if (released == pressedControl)
        {
            if (pressedControl == zone::sync)
                resync();
            else
                runZone (pressedControl, e.mods);
            // The plot menu may still be open when runZone returns; its key then stays pressed
            // until the menu's callback clears both members. A menu that answered at once has
            // already set plotMenuOpen back to false.
            if (plotMenuOpen)
                pressedZone = zone::plots;
        }
        refresh();
    }
    repaint();
}

void HeaderBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE sends the double-click after the second release, so the drag begun by that press has
    // ended and 30 replaces the value it set.
    if (zoneAt (layout, e.position) == zone::seat)
    {
        model.setGlobal ("seat", 30.0f);
        refresh();
    }
}

void HeaderBar::runZone (int z, const juce::ModifierKeys& mods)
{
    switch (z)
    {
        // Adding 5 modulo 6 steps back without a negative remainder: room 3 gives 8 % 6 = 2, and
        // room 0 wraps to 5. An empty stage (-1) counts as room 0.
        case zone::previousRoom: model.setGlobal ("room", (float) ((juce::jmax (shownRoom, 0) + 5) % 6)); break;
        case zone::room: showRoomMenu(); break;
        case zone::nextRoom: model.setGlobal ("room", (float) ((juce::jmax (shownRoom, 0) + 1) % 6)); break;
        case zone::array: showArrayMenu(); break;
        case zone::plots: showPlotMenu(); break;
        case zone::undo: model.undo(); break;
        case zone::redo: model.redo(); break;
        case zone::stage: view.setViewKind (viewKind::stage); break;
        case zone::plan: view.setViewKind (viewKind::plan); break;
        case zone::more: showMoreMenu(); break;
        default:
            if (z >= zone::sceneA && z <= zone::sceneD)
            {
                const int slot = z - zone::sceneA;
                // Storing leaves lastRecalledScene alone, so the lit scene key is the last one
                // recalled from this bar, not the last one stored.
                if (mods.isShiftDown())
                {
                    model.storeScene (slot);
                }
                else
                {
                    model.recallScene (slot, sceneGlideSeconds);
                    lastRecalledScene = slot;
                }
            }
            break;
    }
}

void HeaderBar::resync()
{
    // The model is asked again, because settingsAgree is only as recent as the last refresh.
    if (! model.allGlobalsAgree())
        model.resyncRoom();
}

//==============================================================================
void HeaderBar::openMenu (int z, std::vector<MenuRequest::Item> items, std::function<void (int)> onResult)
{
    MenuRequest request;
    request.items = std::move (items);
    request.screenArea = localAreaToGlobal (layout.zones[(size_t) z].getSmallestIntegerContainer());
    // The callbacks passed in capture a plain this. A menu can answer after the bar is gone, so
    // the answer is dropped once the safe pointer has become null.
    juce::Component::SafePointer<HeaderBar> safe (this);
    request.onResult = [safe, onResult = std::move (onResult)] (int id)
    {
        if (safe != nullptr)
            onResult (id);
    };
    if (presentMenu)
        presentMenu (std::move (request));
}

void HeaderBar::showRoomMenu()
{
    std::vector<MenuRequest::Item> items;
    // Ids start at 1 because a JUCE popup reports 0 when nothing was chosen; the callback
    // subtracts the 1 again.
    for (int i = 0; i < engine::kRoomCount; ++i)
        items.push_back ({ i + 1, roomName (i), i == shownRoom });
    pressedZone = -1;
    openMenu (zone::room, std::move (items), [this] (int id)
    {
        if (id > 0)
            model.setGlobal ("room", (float) (id - 1));
        refresh();
    });
}

void HeaderBar::showArrayMenu()
{
    // The order must match the names in arrayText, since id - 1 is stored as the array's value:
    // "XY" has id 3 and sets 2.
    std::vector<MenuRequest::Item> items { { 1, "ORTF", shownArray == 0 },
                                           { 2, "Spaced pair", shownArray == 1 },
                                           { 3, "XY", shownArray == 2 } };
    pressedZone = -1;
    openMenu (zone::array, std::move (items), [this] (int id)
    {
        if (id > 0)
            model.setGlobal ("array", (float) (id - 1));
        refresh();
    });
}

void HeaderBar::showPlotMenu()
{
    const auto& plots = builtInPlots();
    std::vector<MenuRequest::Item> items;
    for (size_t i = 0; i < plots.size(); ++i)
        items.push_back ({ (int) i + 1, plots[i].name, false });
    // Both members are set before the menu is opened, so that a menu answering at once can clear
    // them in its callback instead of having them set again afterwards.
    plotMenuOpen = true;
    pressedZone = zone::plots;
    repaint();
    openMenu (zone::plots, std::move (items), [this] (int id)
    {
        // Runs for a dismissed menu as well; otherwise the key would stay lit with no menu open.
        plotMenuOpen = false;
        pressedZone = -1;
        const auto& all = builtInPlots();
        if (id > 0 && id <= (int) all.size())
            model.applyPlot (all[(size_t) id - 1]);
        refresh();
        repaint();
    });
}

void HeaderBar::showMoreMenu()
{
    openMenu (zone::more, { { 1, "Show every track's reflections", view.getShowAllReflections() } }, [this] (int id)
    {
        // The setting is read again when the answer arrives, so the choice flips its current value
        // and not the one ticked when the menu opened.
        if (id == 1)
            view.setShowAllReflections (! view.getShowAllReflections());
    });
}

//==============================================================================
bool HeaderBar::hitTest (int x, int y)
{
    // Where this returns false, JUCE offers the mouse to the component behind, which matters
    // because the bar overlaps the top of the stage.
    return takesClick ((float) getWidth(), x, y);
}

void HeaderBar::resized()
{
    layout = layoutFor ((float) getWidth());
    // An invalid composite forces the next paint to rebuild both images and redraw every zone.
    compositeImage = {};
}

int HeaderBar::zoneState (int z) const
{
    // The flags combine into one number, which paint compares with the stored one to see whether
    // the zone must be redrawn.
    int state = 0;
    const bool isLit = (z >= zone::sceneA && z <= zone::sceneD && z - zone::sceneA == lastRecalledScene)
                    || (z == zone::plots && plotMenuOpen && pressedZone == zone::plots)
                    || (z == zone::stage && shownViewKind == viewKind::stage)
                    || (z == zone::plan && shownViewKind == viewKind::plan);
    if (isLit)
        state |= lit;
    if (z == hoverZone)
        state |= hovered;
    if (z == pressedZone)
        state |= pressed;
    if ((z == zone::undo && ! canUndo) || (z == zone::redo && ! canRedo))
        state |= disabled;
    return state;
}

juce::Rectangle<int> HeaderBar::imageRegion (juce::Rectangle<float> units, float grow) const
{
    return panel::enclosingRegion ((units * pixelsPerUnit).expanded (grow * pixelsPerUnit), compositeImage);
}

void HeaderBar::restoreFromBase (juce::Rectangle<int> region)
{
    panel::copyRegion (baseImage, compositeImage, region);
}

void HeaderBar::rebuildImages (float b)
{
    // The display scale is included, so the images hold one pixel per physical pixel; at a display
    // scale of 2 a unit covers twice as many pixels as at 1.
    pixelsPerUnit = (float) getWidth() / kDesignWidth * b;
    artSet = &art::headerArt (pixelsPerUnit);
    cachedDisplayScale = b;
    imageWidth = juce::roundToInt ((float) getWidth() * b);
    imageHeight = juce::roundToInt ((float) getHeight() * b);

    baseImage = juce::Image (juce::Image::ARGB, juce::jmax (1, imageWidth), juce::jmax (1, imageHeight), true,
                             juce::SoftwareImageType());
    {
        // The context ends with this block, so that all drawing has reached the base before it is
        // copied.
        juce::Graphics g (baseImage);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        if (artSet->header.isValid())
            g.drawImage (artSet->header, { 0.0f, 0.0f, (float) imageWidth, kDesignHeight * pixelsPerUnit },
                         juce::RectanglePlacement::stretchToFit);
        art::drawBrandMark (g, kBrandArea * pixelsPerUnit);
        if (artSet->header.isValid())
            drawHeaderFaces (g, *artSet, pixelsPerUnit);
    }
    compositeImage = baseImage.createCopy();
    // -1 matches no set of flags, and -2 lies outside the seat keys 0 to 1 and 10 to 11, so the
    // next pass draws every zone and the seat onto the fresh copy.
    zoneStates.fill (-1);
    seatKey = -2.0f;
}

void HeaderBar::drawZone (int z, int state)
{
    const auto& spec = kZones[(size_t) z];
    const float l = pixelsPerUnit;
    const auto region = imageRegion (spec.area, 3.0f);
    // Each redraw starts from the untouched art. Brightening works on the pixels already there, so
    // without this step repeated state changes would add up.
    restoreFromBase (region);
    if (region.isEmpty())
        return;

    const bool isLit = (state & lit) != 0, isHovered = (state & hovered) != 0, isPressed = (state & pressed) != 0;
    const auto area = spec.area * l;
    juce::Path shape;
    float amount = 1.0f;

    if (spec.shape == ZoneShape::key)
    {
        const auto& keyImage = artSet->keys[(size_t) spec.keyArt];
        if ((isLit || isHovered) && keyImage.isValid())
        {
            juce::Graphics g (compositeImage);
            g.reduceClipRegion (region);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // A key that is only hovered shows a faint version of its lit image; lit wins when
            // both apply.
            g.setOpacity (isLit ? 1.0f : 0.22f);
            g.drawImage (keyImage, region.toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        shape.addRoundedRectangle (area.reduced (3.0f * l), 3.0f * l);
        amount = isPressed ? 0.85f : 1.0f;
    }
    else if (spec.shape == ZoneShape::circle)
    {
        shape.addEllipse (area.reduced (0.5f * l));
        // Disabled is tested first, so an undo key with nothing to undo stays dim even when
        // hovered or pressed.
        amount = (state & disabled) != 0 ? 0.55f : isPressed ? 0.85f : isHovered ? 1.08f : 1.0f;
    }
    else
    {
        shape.addRoundedRectangle (area.reduced (1.0f * l), 6.0f * l);
        amount = isPressed ? 0.85f : isHovered ? 1.08f : 1.0f;
    }
    art::brightenArea (compositeImage, shape, amount);
}

void HeaderBar::drawSeat (float key)
{
    const float l = pixelsPerUnit;
    auto region = imageRegion (kSeatRegion, 0.0f);
    restoreFromBase (region);
    // Keys above 5 carry the highlight as an added 10: 10.3 means position 0.3, highlighted.
    const float f = key > 5.0f ? key - 10.0f : key;
    // The knob's centre in design units; the cap is 18 wide and therefore starts at c - 9.
    const float c = kSeatStart + kSeatLength * f;

    const auto& fill = artSet->seat;
    // The fade is applied to a copy, since it would otherwise wear away the fill kept in the art
    // set for later draws.
    if (fill.isValid() && f > 0.001f)
    {
        // The fill ends at the knob with a soft edge two units wide.
        auto lit = fill.createCopy();
        const float artScale = artSet->scale;
        {
            // The pixel access ends with this block, so the changes are complete before the image
            // is drawn.
            juce::Image::BitmapData pixels (lit, juce::Image::BitmapData::readWrite);
            for (int i = 0; i < lit.getWidth(); ++i)
            {
                // Column i lies at i / artScale + 670 in design units. With the knob at 700, a
                // column at 699 keeps everything (1), one at 700 half, and one at 701 nothing.
                const float k = juce::jlimit (0.0f, 1.0f, (c - ((float) i / artScale + 670.0f)) * 0.5f + 0.5f);
                if (k >= 1.0f)
                    continue;
                for (int y = 0; y < lit.getHeight(); ++y)
                {
                    auto* p = pixels.getPixelPointer (i, y);
                    // JUCE stores ARGB pixels with the colour premultiplied, so alpha and colour
                    // must shrink by the same factor.
                    for (int ch = 0; ch < 4; ++ch)
                        p[ch] = (juce::uint8) std::lround ((float) p[ch] * k);
                }
            }
        }
        // Brings the art to the composite's resolution and places its left edge at 670, the same
        // offset the fade assumes.
        const auto transform = juce::AffineTransform::scale (l / artScale).translated (670.0f * l, 22.0f * l);
        art::drawImageTransformed (compositeImage, region, lit, transform, juce::Colour (seatTint), key > 5.0f ? 1.25f : 1.0f);
    }
    if (artSet->cap.isValid())
    {
        juce::Graphics g (compositeImage);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (artSet->cap, { (c - 9.0f) * l, 15.0f * l, 18.0f * l, 26.0f * l }, juce::RectanglePlacement::stretchToFit);
    }
}

void HeaderBar::paint (juce::Graphics& g)
{
    const float b = panel::displayScaleOf (g);
    // The display scale can change without a resize, for example when the window moves to another
    // monitor, so it is checked on each paint.
    if (! compositeImage.isValid() || b != cachedDisplayScale || juce::roundToInt ((float) getWidth() * b) != imageWidth
        || juce::roundToInt ((float) getHeight() * b) != imageHeight)
        rebuildImages (b);

    // Without the header art the bar stays empty: neither the images nor the texts below are
    // drawn.
    if (artSet == nullptr || ! artSet->header.isValid())
        return;

    for (int z = 0; z < kNumZones; ++z)
    {
        // The seat depends on a continuous position as well as on flags, so it has a key of its
        // own below.
        if (z == zone::seat)
            continue;
        const auto state = zoneState (z);
        if (state == zoneStates[(size_t) z])
            continue;
        zoneStates[(size_t) z] = state;
        drawZone (z, state);
    }

    const float f = shownSeat < 0.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, shownSeat / 100.0f);
    // One number holds position and highlight: a seat of 30 % gives 0.3, or 10.3 while hovered or
    // dragged, so a change of either redraws it.
    const float key = f + (hoverZone == zone::seat || seatDragging ? 10.0f : 0.0f);
    if (key != seatKey)
    {
        seatKey = key;
        drawSeat (key);
    }

    // The composite is in physical pixels, so it is scaled back to component size: at b = 2, a
    // 2880-pixel image covers 1440 units.
    g.drawImageTransformed (compositeImage, juce::AffineTransform::scale (1.0f / b));

    // Texts are drawn straight into g in component coordinates, so their scale leaves out the
    // display scale.
    const float s = (float) getWidth() / kDesignWidth;
    art::glowText (g, roomText(), art::nameFont (13.0f * s), juce::Colour (0xffece9f8), kRoomNameArea * s,
                   juce::Justification::centredLeft, 0.35f);
    if (settingsAgree)
        art::glowText (g, countText(), art::captionFont (8.4f * s).withExtraKerningFactor (0.08f), juce::Colour (0xff8c88a0),
                       layout.sync, juce::Justification::centredRight, 0.0f);
    else
    {
        // Wrapped into the SYNC area, the lines centred on it as a block.
        const auto font = art::captionFont (8.0f * s).withExtraKerningFactor (0.06f);
        const auto lines = wrapLabel (countText(), font, layout.sync.getWidth());
        // The block is one pitch high per line: with two lines, the first starts one pitch above
        // the centre of the area and the second at the centre.
        auto line = layout.sync.withSizeKeepingCentre (layout.sync.getWidth(), kSyncLinePitch * s * (float) lines.size())
                        .withHeight (kSyncLinePitch * s);
        for (const auto& text : lines)
        {
            art::glowText (g, text, font, juce::Colour (0xffe4e0ff), line, juce::Justification::centredRight, 0.5f);
            line.translate (0.0f, kSyncLinePitch * s);
        }
    }
    art::glowText (g, seatText(), art::valueFont (10.5f * s), juce::Colour (0xffd6d0f8), kSeatValueArea * s,
                   juce::Justification::centred, 0.4f);
    art::glowText (g, arrayText(), art::nameFont (11.0f * s), juce::Colour (0xffece9f8), kArrayNameArea * s,
                   juce::Justification::centred, 0.35f);
}
} // namespace sennwick::ui
