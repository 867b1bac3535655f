/*
 * Tests the collision drawer from its free functions up to its pixels: band texts and geometry
 * first, then a real drawer over a stage model filled with invented tracks. The fixture makes the
 * drawer on first use, lays it out again whenever it toggles and catches the links it sends out.
 * Tests drive it through refresh() and the pointer methods directly, so no message loop or real
 * mouse is involved. A changed track reaches the drawer in two steps: the model is refreshed from
 * the snapshot, then the drawer is refreshed until a call does its work.
 */
#include "core/support/StageModelFixture.h"

#include "ui/editor/CollisionDrawer.h"
#include "ui/editor/support/Shots.h"
#include "ui/kit/support/TooltipCard.h"
#include "ui/stage/view/StageTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;
using sennwick::ui::CollisionDrawer;
using sennwick::ui::CollisionLink;
namespace target = sennwick::ui::drawerTarget;

namespace
{
using P = juce::Point<float>;

// Members go in reverse order, so the drawer dies before its parent and both before JUCE's
// initialiser.
class DrawerStage : public StageModelFixture
{
protected:
    // At 1440 wide the drawer's scale is 1, so the design's numbers in place() and in the tests
    // hold unscaled.
    DrawerStage() { parent.setSize (1440, 900); }

    /** A mono peer with every band at -20 dB (so any two of them mask where they stand). */
    MemberRecord peer (std::uint8_t n, const char* role, const char* name, float x, float z, std::uint32_t colour = 0xff6fa8ff)
    {
        // The number also fixes the identity: tests find peer n again as uuidNumber (n).
        auto r = peerRecord (n);
        r.setRoleIndex ((std::uint8_t) roleIndex (role));
        r.setFlags (MemberRecord::Flag::always);
        r.setTrackName (name);
        r.setColour (colour);
        r.setX (x);
        r.setZ (z);
        for (int b = 0; b < MemberRecord::kNumBands; ++b)
            r.setBandLevel (b, -20.0f);
        return r;
    }

    /** The drawer at its open or folded size in a 1440-wide editor. */
    CollisionDrawer& drawer()
    {
        // Made on first use, so a test can fill the stage before the drawer exists; later calls
        // return the same one.
        if (collisionDrawer == nullptr)
        {
            // The drawer hands over its complete list each time, so the last one replaces the
            // earlier; the counter also shows a call that passed an empty list.
            collisionDrawer = std::make_unique<CollisionDrawer> (model(), [this] (std::vector<CollisionLink> l)
                                                                 {
                                                                     links = std::move (l);
                                                                     ++linkCalls;
                                                                 });
            // Opening and folding need different bounds, and the drawer leaves setting them to its
            // owner.
            collisionDrawer->onToggle = [this] { place(); };
            parent.addAndMakeVisible (*collisionDrawer);
            place();
        }
        return *collisionDrawer;
    }

    // Both sizes are the panel plus a 24 pixel margin on each side: open 1056 + 48 by 196 + 48,
    // folded 176 + 48 by 32 + 48. The panel's lower left corner stays put: its left is -8 + 24 =
    // 16, its bottom 664 + 24 + 196 = 884 open and 828 + 24 + 32 = 884 folded.
    void place()
    {
        if (collisionDrawer->isOpen())
            collisionDrawer->setBounds (-8, 900 - 196 - 24 - 16, 1104, 244);
        else
            collisionDrawer->setBounds (-8, 900 - 32 - 24 - 16, 224, 80);
    }

    /** Runs refreshes until one works (every sixth does). */
    bool workingRefresh()
    {
        bool asked = false;
        // refresh() stands before the ||, so it is called all six times even after one returned
        // true. Swapped, the rest would be skipped and the drawer's count of calls would end
        // elsewhere.
        for (int i = 0; i < 6; ++i)
            asked = drawer().refresh() || asked;
        return asked;
    }

    // Reads the geometry afresh, as it changes when the drawer opens or folds.
    P applyCentre (int row) { return drawer().geometry().apply (row).getCentre(); }

    void click (P at) { click (at, at); }
    void click (P down, P up)
    {
        drawer().pointerPressed (down);
        drawer().pointerReleased (up);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component parent;
    std::unique_ptr<CollisionDrawer> collisionDrawer;
    std::vector<CollisionLink> links;
    int linkCalls = 0;
};
} // namespace

//==============================================================================
TEST (CollisionBands, ValueAndUnit)
{
    struct Row
    {
        int band;
        double hz;
        const char* value;
        const char* unit;
    };
    // One row below 1000 Hz, shown whole, and two above it, shown in kHz with one decimal: 1707.1
    // Hz becomes 1.7 and 11435.5 Hz becomes 11.4.
    for (const auto& row : { Row { 0, 63.49, "63", "Hz" }, Row { 20, 1707.1, "1.7", "kHz" }, Row { 39, 11435.5, "11.4", "kHz" } })
    {
        SCOPED_TRACE (row.band);
        EXPECT_NEAR (ui::maskingBandFrequency (row.band), row.hz, 0.05);
        const auto text = ui::maskingBandText (row.band);
        EXPECT_EQ (text.value, row.value);
        EXPECT_EQ (text.unit, row.unit);
    }
}

TEST (CollisionGeometry, DesignRectanglesAndTargets)
{
    // The rectangles follow from one another: row 0 starts at 108 - 34 = 74, APPLY is centred in
    // it at 74 + (34 - 24) / 2 = 79, and row, APPLY and CLOSE share the right edge 1060.
    const auto open = ui::drawerGeometry ({ 0.0f, 0.0f, 1104.0f, 244.0f }, 1.0f);
    EXPECT_EQ (open.panel, juce::Rectangle<float> (24.0f, 24.0f, 1056.0f, 196.0f));
    EXPECT_EQ (open.row (1), juce::Rectangle<float> (44.0f, 108.0f, 1016.0f, 34.0f));
    EXPECT_EQ (open.apply (0), juce::Rectangle<float> (984.0f, 79.0f, 76.0f, 24.0f));
    EXPECT_EQ (open.close(), juce::Rectangle<float> (1034.0f, 37.0f, 26.0f, 26.0f));

    // Row 0 has a move and row 1 has none, so the same spot in the two rows gives different
    // targets.
    const std::vector<bool> suggestions { true, false };
    struct Row
    {
        const char* what;
        bool open;
        P at;
        int expected;
    };
    const auto folded = ui::drawerGeometry ({ 0.0f, 0.0f, 224.0f, 80.0f }, 1.0f);
    // Left and top edges belong to a target, right and bottom edges do not: CLOSE takes x 1034 but
    // not 1034 + 26 = 1060, the chip y 24 but not 24 + 32 = 56. An APPLY target is its row's
    // index, hence the plain 0.
    for (const auto& row : { Row { "close", true, { 1034.0f, 37.0f }, target::close },
                             Row { "close's right edge is outside", true, { 1060.0f, 40.0f }, target::nothing },
                             Row { "apply of a row with a move", true, { 984.0f, 79.0f }, 0 },
                             Row { "apply of a row without one", true, { 1000.0f, 125.0f }, target::nothing },
                             Row { "a row's text", true, { 100.0f, 90.0f }, target::nothing },
                             Row { "the chip", false, { 24.0f, 24.0f }, target::chip },
                             Row { "the chip's margin", false, { 20.0f, 40.0f }, target::nothing },
                             Row { "the chip's bottom edge", false, { 100.0f, 56.0f }, target::nothing } })
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (ui::drawerTargetAt (row.open ? open : folded, row.open, suggestions, row.at), row.expected);
    }

    // At 1152 wide everything shrinks by 0.8; an editor without width counts as 1440.
    EXPECT_FLOAT_EQ (ui::drawerScale (1152), 0.8f);
    EXPECT_FLOAT_EQ (ui::drawerScale (0), 1.0f);
}

//==============================================================================
TEST_F (DrawerStage, ListsFourOfSixPairsAndWorksOnEverySixthCall)
{
    // Four tracks on one spot: six pairs.
    addPeer (peer (1, "vocal", "Lead Vox", 0.0f, 0.4f));
    addPeer (peer (2, "kick", "Kick In", 0.0f, 0.4f));
    addPeer (peer (3, "bass", "Bass DI", 0.0f, 0.4f));
    addPeer (peer (4, "guitar", "Guitar L", 0.0f, 0.4f));
    auto& d = drawer();

    // The very first call works, so a new drawer is not empty for five calls. Four tracks make 4 *
    // 3 / 2 = 6 pairs, of which the list keeps four while the count reports all.
    EXPECT_TRUE (d.refresh());
    EXPECT_EQ (d.getPairCount(), 6);
    ASSERT_EQ (d.getRows().size(), 4u);
    for (const auto& row : d.getRows())
        EXPECT_FALSE (row.suggestion.has_value()) << "folded rows carry no moves";
    EXPECT_EQ (linkCalls, 0) << "folded, the view's links are left alone";

    // Calls 2 to 6 do nothing, even when the stage changes under them.
    snapshot.pop_back();
    // Without Guitar L three tracks remain, 3 * 2 / 2 = 3 pairs, but the drawer must go on showing
    // six until its seventh call.
    model().refresh();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (d.refresh());
    EXPECT_EQ (d.getPairCount(), 6);
    EXPECT_TRUE (d.refresh());
    EXPECT_EQ (d.getPairCount(), 3);
    EXPECT_EQ (d.getRows().size(), 3u);
}

TEST_F (DrawerStage, OpeningWorksOutMovesAtOnceAndFoldingEmptiesTheLinks)
{
    addPeer (peer (1, "vocal", "Lead Vox", 0.0f, 0.4f));
    addPeer (peer (2, "pad", "Pad", 0.0f, 0.4f));
    auto& d = drawer();
    d.refresh();
    d.refresh(); // a call that does no work: opening must not wait for the sixth

    click (d.geometry().panel.getCentre());
    ASSERT_TRUE (d.isOpen());
    EXPECT_EQ (d.getWidth(), 1104) << "onToggle re-laid the drawer out";
    ASSERT_EQ (d.getRows().size(), 1u);
    ASSERT_TRUE (d.getRows()[0].suggestion.has_value());
    EXPECT_EQ (d.getRows()[0].suggestion->uuid, uuidNumber (2)) << "the pad gives way to the vocal";
    ASSERT_EQ (links.size(), 1u);
    // A link runs from the pair's B to its A, the reverse of the order in the row.
    EXPECT_EQ (links[0].first, d.getRows()[0].pair.uuidB);
    EXPECT_EQ (links[0].second, d.getRows()[0].pair.uuidA);
    EXPECT_EQ (links[0].amount, d.getRows()[0].pair.score);

    // The geometry is asked for again because opening has changed the bounds.
    click (d.geometry().close().getCentre());
    EXPECT_FALSE (d.isOpen());
    EXPECT_TRUE (links.empty());
    // Folding drops the move but keeps the row itself, so indexing it here is still valid.
    EXPECT_FALSE (d.getRows()[0].suggestion.has_value());
}

TEST_F (DrawerStage, ControlsActOnlyWhenPressedAndReleasedOnThem)
{
    addPeer (peer (1, "vocal", "Lead Vox", 0.0f, 0.4f));
    addPeer (peer (2, "pad", "Pad", 0.0f, 0.4f));
    auto& d = drawer();
    d.refresh();
    // Lies in the 24 pixel margin, inside the component but off every control, whether open or
    // folded.
    const P outside { 2.0f, 2.0f };

    // The chip: pressed and dragged off, or pressed off and released on, does nothing.
    const auto chip = d.geometry().panel.getCentre();
    click (chip, outside);
    click (outside, chip);
    EXPECT_FALSE (d.isOpen());
    click (chip);
    ASSERT_TRUE (d.isOpen());

    // APPLY.
    const auto apply = applyCentre (0);
    // Both centres can be kept, since the drawer stays open and unmoved until the last click.
    const auto close = d.geometry().close().getCentre();
    click (apply, close);
    click (close, apply);
    EXPECT_TRUE (model().getUndoList().empty());
    EXPECT_TRUE (d.isOpen()) << "a release on CLOSE after a press on APPLY does not fold";

    // A copy, because applying the move may change the rows it came from.
    const auto move = *d.getRows()[0].suggestion;
    click (apply);
    ASSERT_EQ (model().getUndoList().size(), 1u);
    EXPECT_EQ (model().getUndoList().back().name, "Suggested move");
    const auto* mover = model().findSource (move.uuid);
    EXPECT_NEAR (mover->x, move.x, 1e-6f);
    EXPECT_NEAR (mover->z, move.z, 1e-6f);

    // CLOSE.
    click (close, outside);
    EXPECT_TRUE (d.isOpen());
    click (close);
    EXPECT_FALSE (d.isOpen());
}

TEST_F (DrawerStage, ANewMoveReachesTheScreenAndAStalePressAppliesNothing)
{
    // Kept as a local record so that the test can alter it and put it back as snapshot[1], the
    // second peer added.
    auto pad = peer (2, "pad", "Pad", 0.0f, 0.4f);
    addPeer (peer (1, "vocal", "Lead Vox", 0.0f, 0.4f));
    addPeer (pad);
    auto& d = drawer();
    // Opening works out rows and moves by itself; no refresh() comes before the next line reads
    // them.
    d.setOpen (true);
    const auto first = *d.getRows()[0].suggestion;

    // A larger room words the same move in other metres; names, score and colours stay, so
    // only the move can tell the rows apart.
    pad.setGlobal (1, 160.0f);
    snapshot[1].record = pad;
    model().refresh();
    EXPECT_TRUE (workingRefresh()) << "the new move's words must be repainted";
    EXPECT_NE (d.getRows()[0].suggestion->text, first.text);

    // The row's move changes while APPLY is held: the release applies nothing.
    d.pointerPressed (applyCentre (0));
    // Moving the pad between press and release gives the row another move under the held pointer.
    pad.setX (0.3f);
    snapshot[1].record = pad;
    model().refresh();
    workingRefresh();
    // The row must still offer a move; otherwise the release would do nothing simply for want of
    // an APPLY, and the test would prove little.
    ASSERT_TRUE (d.getRows()[0].suggestion.has_value());
    d.pointerReleased (applyCentre (0));
    EXPECT_TRUE (model().getUndoList().empty());

    // Table of what tells two row lists apart.
    ui::CollisionEntry row;
    row.firstName = "A";
    row.secondName = "B";
    row.suggestion = first;
    auto other = row;
    EXPECT_EQ (ui::collisionRowsKey ({ row }), ui::collisionRowsKey ({ other }));
    // The text stays the same here, so the key has to take in the position too, not just the
    // words.
    other.suggestion->x += 0.05f;
    EXPECT_NE (ui::collisionRowsKey ({ row }), ui::collisionRowsKey ({ other }));
    other.suggestion.reset();
    EXPECT_NE (ui::collisionRowsKey ({ row }), ui::collisionRowsKey ({ other }));
}

TEST_F (DrawerStage, HoverAndTooltips)
{
    addPeer (peer (1, "vocal", "Lead Vox", 0.0f, 0.4f));
    addPeer (peer (2, "pad", "Pad", 0.0f, 0.4f));
    auto& d = drawer();
    d.refresh();

    const auto chip = d.geometry().panel.getCentre();
    d.pointerMoved (chip);
    EXPECT_EQ (d.getHover(), target::chip);
    // The dash is spelled in UTF-8 bytes and needs fromUTF8: a juce::String made from a plain char
    // pointer expects ASCII.
    EXPECT_TRUE (d.tooltipAt (chip).startsWith (juce::String::fromUTF8 ("COLLISIONS \xe2\x80\x94 tracks whose sound")));
    EXPECT_EQ (d.tooltipAt ({ 2.0f, 2.0f }), "");
    d.pointerLeft();
    EXPECT_EQ (d.getHover(), target::nothing);

    d.setOpen (true);
    const auto g = d.geometry();
    d.pointerMoved (g.apply (0).getCentre());
    // Hover uses the same numbers as the targets, so 0 is the APPLY of the first row.
    EXPECT_EQ (d.getHover(), 0);
    EXPECT_EQ (d.tooltipAt (g.apply (0).getCentre()),
               juce::String::fromUTF8 ("APPLY \xe2\x80\x94 make this move (one undo step on the track that moves)."));
    EXPECT_EQ (d.tooltipAt (g.close().getCentre()), juce::String::fromUTF8 ("CLOSE \xe2\x80\x94 fold the list back to its chip."));
    // The expected text takes the band from the pair itself, so the test does not depend on which
    // band masks worst.
    const auto band = ui::maskingBandText (d.getRows()[0].pair.worstBand);
    EXPECT_EQ (d.tooltipAt (g.row (0).getCentre()),
               juce::String::fromUTF8 ("Lead Vox \xc3\x97 Pad \xe2\x80\x94 they mask each other around ") + band.value + " "
                   + band.unit + " where they stand; the longer the lit run, the more.");
}

TEST_F (DrawerStage, EveryTooltipOfTheDrawerAndTheStageShowsWhole)
{
    // Names as long as a track name travels (31 characters).
    addPeer (peer (1, "vocal", "Lead Vocal Double Tracked Left", 0.0f, 0.4f));
    addPeer (peer (2, "pad", "Warm Analogue Pad Layer Two Wide", 0.0f, 0.4f));
    auto& d = drawer();
    d.refresh();
    // Has to be read before opening, while the chip is there to point at.
    juce::StringArray texts { d.tooltipAt (d.geometry().panel.getCentre()) };
    d.setOpen (true);
    workingRefresh();
    const auto g = d.geometry();
    ASSERT_FALSE (d.getRows().empty());
    for (const auto point : { g.close().getCentre(), g.apply (0).getCentre(), g.row (0).getCentre() })
        texts.add (d.tooltipAt (point));
    // Index 3 is the row's text, after chip, CLOSE and APPLY. This check comes before empty
    // strings are removed, which could shift the indices.
    ASSERT_TRUE (texts[3].contains ("Lead Vocal Double Tracked Left"));

    const auto* source = model().findSource (uuidNumber (1));
    ASSERT_NE (source, nullptr);
    texts.add (ui::stageTooltip (source));
    texts.add (ui::stageTooltip (nullptr));
    texts.removeEmptyStrings();
    // One from the chip, three from the open drawer and two from the stage; a tooltip that came
    // back empty was removed above and makes the count fall short.
    EXPECT_EQ (texts.size(), 6);
    sennwick::testsupport::expectTooltipsFit (texts, "tooltip-drawer");
}

TEST_F (DrawerStage, DrawsTheLampsInTheTracksColoursAndTheCount)
{
    addPeer (peer (1, "vocal", "Lead Vox", 0.0f, 0.4f, 0xffff6b5e));
    addPeer (peer (2, "kick", "Kick In", 0.05f, 0.4f, 0xff6fa8ff));
    addPeer (peer (3, "bass", "Bass DI", -0.1f, 0.45f, 0xff9be3c1));
    addPeer (peer (4, "guitar", "Guitar L", 0.0f, 0.5f, 0xffff9f43));
    auto& d = drawer();
    d.refresh();

    // At scale 1 a pixel of the image is a point of the drawer, so the geometry's coordinates can
    // be used to read it.
    const auto render = [&] (const char* name, float scale = 1.0f)
    { return testsupport::drawOffScreen (d, juce::Colour (0xff06070a), name, scale); };

    // Folded: the count glows on the chip.
    auto chip = render ("drawer-folded.png");
    const auto count = d.geometry().chipCount().getCentre().toInt();
    float brightest = 0.0f;
    // Takes the brightest of 13 pixels across the count, as the exact centre may fall on a dark
    // gap in or between digits.
    for (int dx = -6; dx <= 6; ++dx)
        brightest = juce::jmax (brightest, chip.getPixelAt (count.x + dx, count.y).getBrightness());
    EXPECT_GT (brightest, 0.6f);

    // Open: each lamp takes its track's hue.
    d.setOpen (true);
    // Puts the first APPLY in its hovered state for both open pictures.
    d.pointerMoved (applyCentre (0));
    auto open = render ("drawer-open.png");
    render ("drawer-open-2x.png", 2.0f);
    // Without rows the loop below would check nothing and pass.
    ASSERT_FALSE (d.getRows().empty());
    for (size_t i = 0; i < d.getRows().size(); ++i)
    {
        const auto& row = d.getRows()[i];
        // The middle of row i, 34 high from 74 down: 91, 125, 159 and 193 for four rows. The lamp
        // is read at x 49, five pixels into the row.
        const int y = juce::roundToInt (((float) i + 0.5f) * 34.0f + 74.0f);
        const auto lamp = open.getPixelAt (49, y), expected = row.firstColour;
        SCOPED_TRACE (row.firstName);
        EXPECT_GT (lamp.getBrightness(), 0.5f);
        // Hue is a circle from 0 to 1, so the shorter way round counts: 0.01 against 0.99 differs
        // by 0.98 directly but by only 0.02 across the wrap. The first track's red lies close to
        // it.
        const float turn = std::abs (lamp.getHue() - expected.getHue());
        EXPECT_LT (juce::jmin (turn, 1.0f - turn), 0.08f);
    }
}
