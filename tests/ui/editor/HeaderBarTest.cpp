/*
 * Drives the header bar with made-up mouse events and reads back what came of them: commands
 * posted to the peers, the model's undo list, the fake stage view and the menu requests that the
 * fixture collects. Posted commands pile up until takePosted() empties them, so a test has to
 * drain them before the click it measures. With two peers, a room step or a scene click shows up
 * as two equal commands. The bar's geometry is also tested without a component, and its painting
 * by comparing images.
 */
#include "ui/editor/support/PanelTestSupport.h"
#include "ui/editor/HeaderBar.h"
#include "ui/kit/ArtFonts.h"
#include "ui/kit/support/TooltipCard.h"

#include "core/support/StageModelFixture.h"

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;
using namespace sennwick::ui;
using namespace sennwick::ui::testing;

namespace
{
// GuiFirst is the first base, so it is constructed before the model fixture and destroyed after
// it. The bar belongs to the derived class and is gone before either.
class HeaderBarTest : private GuiFirst, public StageModelFixture
{
protected:
    /** Two peers beside the own instance; peer 1 in room 2, the others in room 0. */
    void addTwoPeers (bool agree = true)
    {
        auto a = peerRecord (1);
        auto b = peerRecord (2);
        // Peers carrying the own record's stamp count as having the same settings.
        const auto ownStamp = member().copyRecord().globalsStamp();
        a.setGlobalsStamp (ownStamp);
        b.setGlobalsStamp (ownStamp);
        // Only in this case does peer 1 leave room 0. A stamp of its own makes the settings
        // differ, and revision 5000 makes it the newest, the one that SYNC copies from. Global 0
        // is the room.
        if (! agree)
        {
            a.setGlobalsStamp (77);
            a.setGlobalsRevision (5000);
            a.setGlobal (0, 2.0f);
        }
        addPeer (a);
        addPeer (b);
    }

    // Builds the bar on the first call, so peers should be added before it to be part of the first
    // refresh. Whatever was posted up to then is dropped, and a test that goes on from here starts
    // with an empty list.
    HeaderBar& bar()
    {
        if (headerBar == nullptr)
        {
            headerBar = std::make_unique<HeaderBar> (model(), view);
            headerBar->setBounds (0, 0, 1440, 78);
            // Keeps the request instead of opening a menu; a test then plays the user by calling
            // onResult itself.
            headerBar->presentMenu = [this] (MenuRequest request) { menus.push_back (std::move (request)); };
            headerBar->refresh();
            takePosted();
        }
        return *headerBar;
    }

    /** The centre of a zone or of SYNC, in bar pixels. */
    juce::Point<float> centreOf (int zone)
    {
        const auto& layout = bar().getLayout();
        // SYNC has a rectangle of its own outside the zones array, because it overlaps the room
        // zone.
        return (zone == header::zone::sync ? layout.sync : layout.zones[(size_t) zone]).getCentre();
    }

    // The two points differ where a test presses on one control and lets go over another.
    void click (juce::Point<float> down, juce::Point<float> up, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        bar().mouseDown (mouseAt (bar(), down, mods));
        bar().mouseUp (mouseAt (bar(), up, mods));
    }
    void click (int zone, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        click (centreOf (zone), centreOf (zone), mods);
    }

    // The bar is handed this view, so it is declared after it: members are destroyed in reverse
    // order, the bar first.
    FakeStageView view;
    std::vector<MenuRequest> menus;
    std::unique_ptr<HeaderBar> headerBar;
};

/** The plain values of the set commands of one parameter, to 0.001 (they travel normalised). */
std::vector<float> setValuesOf (const std::vector<Posted>& posted, const char* id)
{
    // One entry per command, in the order posted. Without the rounding, a value that came back as
    // 2.9999998 would fail the exact comparison with 3.
    std::vector<float> values;
    for (const auto& p : posted)
        if (p.type == commandType::setParameter && p.id == id)
            values.push_back (std::round (p.value * 1000.0f) / 1000.0f);
    return values;
}
} // namespace

TEST (HeaderLayout, ZonesHitTestAndSeat)
{
    using namespace header;
    const auto layout = layoutFor (1440.0f);
    // Left and top edges are inside a zone, right and bottom edges outside.
    EXPECT_EQ (zoneAt (layout, { 356.0f, 16.0f }), zone::previousRoom);
    EXPECT_EQ (zoneAt (layout, { 380.0f, 20.0f }), -1);
    EXPECT_EQ (zoneAt (layout, { 1200.0f, 42.0f }), -1);
    EXPECT_EQ (zoneAt (layout, { 1200.0f, 41.9f }), zone::stage);
    EXPECT_EQ (zoneAt (layout, { 540.0f, 28.0f }), zone::room); // the SYNC label lies in the room zone
    EXPECT_EQ (zoneAt (layout, { 1316.0f, 28.0f }), zone::more);
    EXPECT_EQ (zoneAt (layout, { 100.0f, 28.0f }), -1);

    // Scaled: the same design point at half size.
    EXPECT_EQ (zoneAt (layoutFor (720.0f), { 1024.0f * 0.5f, 28.0f * 0.5f }), zone::sceneD);

    // At the design width the bar takes clicks down to y = 55 only, though the component is 78
    // high: its lowest 22 pixels lie over the stage, which starts at 56.
    EXPECT_TRUE (takesClick (1440.0f, 10, 55));
    EXPECT_FALSE (takesClick (1440.0f, 10, 56));
    EXPECT_FALSE (takesClick (1440.0f, -1, 10));

    // The seat runs over 108 units from x = 672 to 780, so 726 gives 54 / 108 = 50 percent. Points
    // beyond either end are clamped, and at half the width 363 stands for 726.
    EXPECT_FLOAT_EQ (seatFromX (1440.0f, 672.0f), 0.0f);
    EXPECT_FLOAT_EQ (seatFromX (1440.0f, 726.0f), 50.0f);
    EXPECT_FLOAT_EQ (seatFromX (1440.0f, 900.0f), 100.0f);
    EXPECT_FLOAT_EQ (seatFromX (1440.0f, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ (seatFromX (720.0f, 363.0f), 50.0f);
}

TEST_F (HeaderBarTest, RoomSteppingAtBothEnds)
{
    struct Row
    {
        float room;
        int zone;
        float expected;
    };
    addTwoPeers();
    // The rooms are 0 to 5 and stepping wraps at both ends.
    for (const auto& row : { Row { 0.0f, header::zone::previousRoom, 5.0f }, Row { 5.0f, header::zone::nextRoom, 0.0f },
                             Row { 2.0f, header::zone::nextRoom, 3.0f }, Row { 2.0f, header::zone::previousRoom, 1.0f } })
    {
        model().setGlobal ("room", row.room);
        // The bar steps from the room it last showed, so it has to refresh after the model was
        // set. The commands of that setting are then dropped, which leaves those of the click.
        bar().refresh();
        takePosted();
        click (row.zone);
        EXPECT_EQ (setValuesOf (takePosted(), "room"), (std::vector<float> { row.expected, row.expected }));
        EXPECT_EQ (model().getUndoList().back().name, "Room");
    }
}

TEST_F (HeaderBarTest, RoomSteppingWithNoRoomShown)
{
    // Before its first refresh a bar shows no room (-1): previous gives 5, next gives 1.
    addTwoPeers();
    // The missing room is stepped from as if it were 0: next gives 1, where -1 + 1 would give 0,
    // and previous wraps to 5.
    for (const auto& [zone, expected] : { std::pair { header::zone::previousRoom, 5.0f }, std::pair { header::zone::nextRoom, 1.0f } })
    {
        // A separate bar is needed, as bar() refreshes the one it makes.
        HeaderBar fresh (model(), view);
        fresh.setBounds (0, 0, 1440, 78);
        EXPECT_EQ (fresh.getShownRoom(), -1);
        EXPECT_EQ (fresh.roomText(), "-");
        EXPECT_EQ (fresh.arrayText(), "ORTF");
        EXPECT_EQ (fresh.seatText(), "0 %");
        takePosted();
        const auto centre = fresh.getLayout().zones[(size_t) zone].getCentre();
        fresh.mouseDown (mouseAt (fresh, centre));
        fresh.mouseUp (mouseAt (fresh, centre));
        EXPECT_EQ (setValuesOf (takePosted(), "room"), (std::vector<float> { expected, expected }));
    }
}

TEST_F (HeaderBarTest, PressAndReleaseMustMeetOnOneControl)
{
    addTwoPeers();
    auto& b = bar();
    const auto undoSteps = model().getUndoList().size();

    // Three ways to miss: from one key to another, from a bare part of the bar onto a key, and
    // from a key to a point below the clickable strip. None may act, and the last must still clear
    // the pressed zone.
    click (centreOf (header::zone::nextRoom), centreOf (header::zone::previousRoom));
    click ({ 200.0f, 28.0f }, centreOf (header::zone::nextRoom));
    click (centreOf (header::zone::plan), { 1300.0f, 60.0f });
    EXPECT_TRUE (takePosted().empty());
    EXPECT_EQ (model().getUndoList().size(), undoSteps);
    EXPECT_EQ (view.kind, viewKind::stage);
    EXPECT_EQ (b.getPressedZone(), -1);

    click (header::zone::plan);
    EXPECT_EQ (view.kind, viewKind::plan);
    b.refresh();
    EXPECT_EQ (b.zoneState (header::zone::plan) & HeaderBar::lit, HeaderBar::lit);
    EXPECT_EQ (b.zoneState (header::zone::stage) & HeaderBar::lit, 0);
}

TEST_F (HeaderBarTest, SyncActsOnlyWhenPressedAndReleasedOnIt)
{
    addTwoPeers (false);
    auto& b = bar();
    ASSERT_FALSE (b.getSettingsAgree());
    EXPECT_EQ (b.countText(), juce::String::fromUTF8 ("SETTINGS DIFFER \xc2\xb7 SYNC"));
    EXPECT_TRUE (b.tooltipAt (centreOf (header::zone::sync)).startsWith ("SYNC"));
    // The image is painted at scale 2, so the clip is in doubled pixels: 680 to 1240 covers x =
    // 340 to 620, with SYNC inside.
    saveShot (paintToImage (b, 2.0f).getClippedImage ({ 680, 0, 560, 100 }), "header@2x-sync");

    // Pressed elsewhere (the next-room key, the room pill beside the label), released on SYNC:
    // nothing happens.
    const auto steps = model().getUndoList().size();
    click (centreOf (header::zone::nextRoom), centreOf (header::zone::sync));
    click ({ 420.0f, 28.0f }, centreOf (header::zone::sync));
    EXPECT_EQ (model().getUndoList().size(), steps);
    EXPECT_TRUE (menus.empty());

    // A seat drag released over SYNC only ends the drag.
    const auto seat = centreOf (header::zone::seat);
    b.mouseDown (mouseAt (b, seat));
    b.mouseUp (mouseAt (b, centreOf (header::zone::sync)));
    EXPECT_FALSE (b.isSeatDragging());
    // The seat press may leave a step of its own, so the list is searched for a resync by name
    // instead of being counted.
    for (const auto& edit : model().getUndoList())
        EXPECT_NE (edit.name, "Resync the room");
    takePosted();

    // Pressed on SYNC, released on the room pill: nothing either.
    click (centreOf (header::zone::sync), { 420.0f, 28.0f });
    EXPECT_TRUE (setValuesOf (takePosted(), "size").empty());
    EXPECT_TRUE (menus.empty());

    // Pressed and released on SYNC: the newest revision (peer 1, room 2) gives its settings.
    click (header::zone::sync);
    EXPECT_EQ (model().getUndoList().back().name, "Resync the room");
    // One command where a room step gives two: peer 1 holds these settings already, which leaves
    // peer 2 to be told.
    EXPECT_EQ (setValuesOf (takePosted(), "room"), (std::vector<float> { 2.0f }));
    EXPECT_TRUE (menus.empty());
}

TEST_F (HeaderBarTest, SyncTakesOnlyThePillsRightEndAndItsLabelFitsThere)
{
    addTwoPeers (false);
    auto& b = bar();
    ASSERT_FALSE (b.getSettingsAgree());
    EXPECT_EQ (header::layoutFor (1440.0f).sync, juce::Rectangle<float> (514, 12, 64, 32));
    EXPECT_EQ (header::layoutFor (2880.0f).sync, juce::Rectangle<float> (1028, 24, 128, 64));

    // Left of x = 514 the pill is the room's, even while the settings differ.
    EXPECT_TRUE (b.tooltipAt ({ 513.9f, 28.0f }).startsWith (juce::String::fromUTF8 ("ROOM \xe2\x80\x94")));
    EXPECT_TRUE (b.tooltipAt ({ 514.0f, 28.0f }).startsWith ("SYNC"));
    click ({ 500.0f, 28.0f }, { 500.0f, 28.0f });
    ASSERT_EQ (menus.size(), 1u) << "the room menu";
    EXPECT_EQ (menus[0].items.size(), 6u);

    // Every line of the label within the 64 units, the lines within the pill's height.
    for (const float width : { 1152.0f, 1440.0f, 2560.0f })
    {
        // The font and the width limit scale by the same factor. 1152 and 2560 are the widths the
        // editor settles on when a host offers too little or too much.
        const float s = width / 1440.0f;
        const auto font = art::captionFont (8.0f * s).withExtraKerningFactor (0.06f);
        const auto lines = header::wrapLabel (b.countText(), font, 64.0f * s);
        // Joined with spaces, the lines must give back the whole text, so wrapping may not drop a
        // word.
        EXPECT_EQ (lines.joinIntoString (" "), b.countText());
        // Both sides are in design units, 32 being the height of the SYNC rectangle, so the factor
        // s is left out here.
        EXPECT_LE ((float) lines.size() * header::kSyncLinePitch, 32.0f);
        for (const auto& line : lines)
            EXPECT_LE (font.getStringWidthFloat (line), 64.0f * s) << line << " at " << width;
    }
    EXPECT_EQ (header::wrapLabel (b.countText(), art::captionFont (8.0f).withExtraKerningFactor (0.06f), 64.0f),
               juce::StringArray (juce::String ("SETTINGS"), juce::String ("DIFFER"), juce::String::fromUTF8 ("\xc2\xb7 SYNC")));

    view.kind = viewKind::stage;
    saveShot (paintToImage (b, 1.0f).getClippedImage ({ 340, 0, 300, 56 }), "header-sync");
}

TEST_F (HeaderBarTest, EveryTooltipShowsWhole)
{
    addTwoPeers (false);
    auto& b = bar();
    model().setGlobal ("seat", 40.0f);
    b.refresh();
    // Tooltips are gathered in states that change their wording: settings that differ and a seat
    // change to undo, then an empty undo list.
    juce::StringArray texts { b.tooltipAt (centreOf (header::zone::sync)) };
    for (int z = 0; z < header::kNumZones; ++z)
        texts.add (b.tooltipAt (centreOf (z)));
    model().undo();
    b.refresh();
    texts.add (b.tooltipAt (centreOf (header::zone::undo))); // nothing to undo
    // Looks for an empty string, so a zone without a tooltip fails here before the sizes are
    // measured.
    EXPECT_FALSE (texts.contains ({}));
    sennwick::testsupport::expectTooltipsFit (texts, "tooltip-header");
}

TEST_F (HeaderBarTest, SameSpotOpensTheRoomMenuWhileSettingsAgree)
{
    addTwoPeers (true);
    auto& b = bar();
    EXPECT_EQ (b.countText(), "3 TRACKS");
    EXPECT_TRUE (b.tooltipAt (centreOf (header::zone::sync)).startsWith (juce::String::fromUTF8 ("ROOM \xe2\x80\x94 the one room")));
    // The SYNC rectangle is still in the layout, but with nothing to sync the press belongs to the
    // room zone around it.
    click (header::zone::sync);
    ASSERT_EQ (menus.size(), 1u);
    ASSERT_EQ (menus[0].items.size(), 6u);
    EXPECT_EQ (menus[0].items[3].text, "Echo Chamber");
    EXPECT_TRUE (menus[0].items[0].ticked);
    EXPECT_EQ (b.getPressedZone(), -1);

    // Menu results count from 1, with 0 for a menu closed without a choice: 4 is the fourth item,
    // room 3, and 0 posts nothing.
    menus[0].onResult (4);
    EXPECT_EQ (setValuesOf (takePosted(), "room"), (std::vector<float> { 3.0f, 3.0f }));
    EXPECT_EQ (b.getShownRoom(), 3);
    menus[0].onResult (0);
    EXPECT_TRUE (takePosted().empty());
}

TEST_F (HeaderBarTest, ScenesStoreAndRecall)
{
    addTwoPeers();
    auto& b = bar();
    const auto steps = model().getUndoList().size();

    // Shift makes the click store the scene instead of recalling it. The third key, sceneA + 2, is
    // sent as argument 2. Storing adds no undo step and leaves the key dark, since the light marks
    // the scene last recalled.
    click (header::zone::sceneA + 2, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    for (const auto& p : sent)
    {
        EXPECT_EQ (p.type, commandType::storeScene);
        EXPECT_EQ (p.argument, 2);
    }
    EXPECT_EQ (model().getUndoList().size(), steps);
    EXPECT_EQ (b.getLastRecalledScene(), -1);
    EXPECT_EQ (b.zoneState (header::zone::sceneA + 2) & HeaderBar::lit, 0);

    click (header::zone::sceneA + 2);
    sent = takePosted();
    ASSERT_EQ (sent.size(), 2u);
    for (const auto& p : sent)
    {
        EXPECT_EQ (p.type, commandType::recallScene);
        EXPECT_EQ (p.argument, 2);
        EXPECT_FLOAT_EQ (p.value, 1.0f); // the glide in seconds
    }
    EXPECT_EQ (model().getUndoList().back().name, "Scene C");
    EXPECT_EQ (b.zoneState (header::zone::sceneA + 2) & HeaderBar::lit, HeaderBar::lit);
}

TEST_F (HeaderBarTest, SeatDragIsOneStepAndDoubleClickResets)
{
    addTwoPeers();
    auto& b = bar();
    const auto steps = model().getUndoList().size();
    const float y = centreOf (header::zone::seat).y;

    b.mouseDown (mouseAt (b, { 700.0f, y }));
    b.mouseDrag (mouseAt (b, { 726.0f, y }));
    b.mouseDrag (mouseAt (b, { 760.0f, y }));
    b.mouseUp (mouseAt (b, { 760.0f, y }));
    // Press, drags and release together add one step, and the last position counts: (760 - 672) /
    // 108 is about 81.5 percent.
    ASSERT_EQ (model().getUndoList().size(), steps + 1);
    EXPECT_EQ (model().getUndoList().back().name, "Listener Seat");
    EXPECT_NEAR (b.getShownSeat(), (760.0f - 672.0f) / 108.0f * 100.0f, 1e-3f);

    takePosted();
    b.mouseDoubleClick (mouseAt (b, { 760.0f, y }, juce::ModifierKeys::leftButtonModifier, 2));
    // The reset ignores where the pointer is: x = 760 would mean 81.5 percent, yet both peers are
    // sent 30.
    EXPECT_EQ (setValuesOf (takePosted(), "seat"), (std::vector<float> { 30.0f, 30.0f }));
    EXPECT_NEAR (b.getShownSeat(), 30.0f, 1e-3f);
    EXPECT_EQ (b.seatText(), "30 %");
}

TEST_F (HeaderBarTest, PlotsMenuKeepsTheKeyLitUntilItsResult)
{
    addTwoPeers();
    auto& b = bar();
    click (header::zone::plots);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_FALSE (menus[0].items.empty());
    EXPECT_TRUE (b.isPlotMenuOpen());
    // The mouse button is up again, but the key stays lit and pressed while the menu waits for its
    // result.
    EXPECT_EQ (b.zoneState (header::zone::plots) & (HeaderBar::lit | HeaderBar::pressed), HeaderBar::lit | HeaderBar::pressed);

    const auto steps = model().getUndoList().size();
    // Closing the menu without a choice must report back too, or the key would stay lit. It adds
    // no undo step.
    menus[0].onResult (0);
    EXPECT_FALSE (b.isPlotMenuOpen());
    EXPECT_EQ (b.zoneState (header::zone::plots), 0);
    EXPECT_EQ (model().getUndoList().size(), steps);

    click (header::zone::plots);
    // Earlier requests stay in the list, so the second click's menu is at index 1.
    menus[1].onResult (1);
    EXPECT_TRUE (model().getUndoList().back().name.startsWith ("Plot: "));
}

TEST_F (HeaderBarTest, UndoRedoMoreAndTooltips)
{
    addTwoPeers();
    auto& b = bar();
    EXPECT_EQ (b.tooltipAt (centreOf (header::zone::undo)), juce::String::fromUTF8 ("UNDO \xe2\x80\x94 nothing to undo."));
    // Compared whole and not masked: no flag other than disabled may be set.
    EXPECT_EQ (b.zoneState (header::zone::undo), HeaderBar::disabled);

    click (header::zone::nextRoom);
    EXPECT_EQ (b.tooltipAt (centreOf (header::zone::undo)), juce::String::fromUTF8 ("UNDO \xe2\x80\x94 Room."));
    takePosted();
    click (header::zone::undo);
    // Undo sends the old value as ordinary set commands, room 0 to each peer, and redo sends room
    // 1 again.
    EXPECT_EQ (setValuesOf (takePosted(), "room"), (std::vector<float> { 0.0f, 0.0f }));
    // No flag at all: the undo just made has left something to redo, so the key is no longer
    // disabled.
    EXPECT_EQ (b.zoneState (header::zone::redo), 0);
    click (header::zone::redo);
    EXPECT_EQ (setValuesOf (takePosted(), "room"), (std::vector<float> { 1.0f, 1.0f }));

    click (header::zone::more);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_FALSE (menus[0].items[0].ticked);
    menus[0].onResult (1);
    // This choice goes to the stage view.
    EXPECT_TRUE (view.allReflections);

    EXPECT_TRUE (b.tooltipAt (centreOf (header::zone::sceneA + 1)).startsWith (juce::String::fromUTF8 ("SCENE B \xe2\x80\x94")));
    EXPECT_EQ (b.tooltipAt ({ 200.0f, 28.0f }), "");
}

TEST_F (HeaderBarTest, MenuResultAfterTheBarIsGoneIsIgnored)
{
    addTwoPeers();
    click (header::zone::array);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (menus[0].items[1].text, "Spaced pair");
    // The request lives in the fixture's list and so outlasts the bar. Its callback has to notice
    // that the bar is gone instead of reaching into it, as happens when a window closes under an
    // open menu.
    headerBar.reset();
    const auto steps = model().getUndoList().size();
    menus[0].onResult (3);
    EXPECT_EQ (model().getUndoList().size(), steps);
}

TEST_F (HeaderBarTest, CountLabelSingularAndPlural)
{
    auto& b = bar(); // only the own instance
    EXPECT_EQ (b.countText(), "1 TRACK");
}

TEST_F (HeaderBarTest, HoverRedrawsOnlyItsZone)
{
    addTwoPeers();
    auto& b = bar();
    const auto before = paintToImage (b);
    saveShot (before, "header");
    const auto large = paintToImage (b, 2.0f);
    saveShot (large, "header@2x");
    saveShot (large.getClippedImage ({ 0, 0, 1440, 156 }), "header@2x-left");
    saveShot (large.getClippedImage ({ 1440, 0, 1440, 156 }), "header@2x-right");

    // Empty modifiers mean that no button is held, so this is a hover and not a drag.
    b.mouseMove (mouseAt (b, centreOf (header::zone::nextRoom), {}));
    const auto after = paintToImage (b);
    // The image to compare is already taken, so the moves from here on and the picture between
    // them do not affect the check below.
    b.mouseMove (mouseAt (b, centreOf (header::zone::seat), {}));
    saveShot (paintToImage (b, 2.0f).getClippedImage ({ 1280, 0, 760, 100 }), "header@2x-seat-hover");
    b.mouseMove (mouseAt (b, centreOf (header::zone::nextRoom), {}));
    const auto changed = differingArea (before, after);
    // An empty area would mean that the hover drew nothing, so there would be no change to place
    // inside the zone.
    ASSERT_FALSE (changed.isEmpty());
    // Within the zone grown by the 3 units its key art may cover.
    const auto zone = b.getLayout().zones[header::zone::nextRoom].expanded (3.0f).getSmallestIntegerContainer();
    EXPECT_TRUE (zone.contains (changed)) << changed.toString() << " outside " << zone.toString();

    // A resize rebuilds both images before the next paint.
    b.setBounds (0, 0, 720, 39);
    const auto small = paintToImage (b);
    EXPECT_EQ (small.getWidth(), 720);
    // The image compared against is fully transparent, so any difference proves that the bar
    // painted something at its new size.
    EXPECT_FALSE (differingArea (small, juce::Image (juce::Image::ARGB, 720, 39, true)).isEmpty());
}
