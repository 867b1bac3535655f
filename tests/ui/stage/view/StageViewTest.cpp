/*
 * Drives a StageView through its public calls and checks what it selects, edits, builds and
 * paints. The fixture holds the model and a snapshot of peer records that the tests edit directly;
 * such an edit reaches the view on the next frame(), which moves a simulated clock on and calls
 * update. Pictures are built in the background, so tests with art call settle() before they read
 * positions or pixels. Expected positions come from the geometry of the renderer now in use, and
 * pixel checks come from component snapshots.
 */
#include "ui/stage/view/StageView.h"

#include "core/support/StageModelFixture.h"
#include "core/stage/TrackRoles.h"
#include "ui/stage/picture/StageRenderer.h"
#include "ui/stage/view/StageHitTest.h"
#include "ui/stage/view/StageTexts.h"
#include "ui/stage/support/FramedRoom.h"
#include "ui/stage/support/StageFixture.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <thread>

using namespace sennwick::ui;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;

namespace
{
// Kept as a base class so that JUCE is up before the model fixture and the view are constructed,
// and is shut down after both are gone. Listing it after StageModelFixture, or making it a member,
// would change that order.
struct JuceGui
{
    juce::ScopedJuceInitialiser_GUI gui;
};

// Members here are destroyed before the base classes, so the view goes while the model it was
// built on still exists.
class StageViewTest : public JuceGui, public StageModelFixture
{
protected:
    /** Three peers beside the own source: four sources on one stage. */
    void addPeers()
    {
        // Positions are in room units whose side wall is at 1.0. The drag tests rely on 0.1 and
        // 0.75 for the second and third peer, so changing them changes the expected offsets there.
        const float xs[] { -0.7f, 0.1f, 0.75f }, zs[] { 0.2f, 0.8f, 0.45f };
        const std::uint8_t roles[] { 0, 7, 12 }; // vocal, bass, guitar
        const char* names[] { "Lead vox", "Bass", "Gtr" };
        for (std::uint8_t i = 0; i < 3; ++i)
        {
            // Peers are numbered from 1 while the snapshot is indexed from 0: peer 2 is
            // snapshot[1]. Tests that erase or edit an entry depend on this order.
            auto r = peerRecord ((std::uint8_t) (i + 1));
            r.setX (xs[i]);
            r.setZ (zs[i]);
            r.setRoleIndex (roles[i]);
            r.setColour (kRolePalette[roles[i]]);
            r.setTrackName (names[i]);
            r.setLevel (-16.0f);
            // Sealing comes after the last setter. Tests that change a record later do the same:
            // copy it, set, seal, write it back.
            r.seal();
            addPeer (r);
        }
    }

    // A nil id stands for the fixture's own source. Passing a peer's id makes the view take its
    // stage key from that peer, which is how a test can move the view to another room.
    StageView& makeView (const Uuid& viewOwn = {})
    {
        view = std::make_unique<StageView> (model(), viewOwn.isNil() ? own : viewOwn);
        view->setSize (960, 540);
        return *view;
    }

    // Writes a framed room into this test's folder and loads it back from disk. The result is
    // shared because both the view and a build in progress hold on to it. A caller may pass a
    // stage camera as JSON to replace the usual one.
    std::shared_ptr<StageAssets> loadArt (const juce::String& stageCamera = {})
    {
        return std::make_shared<StageAssets> (loadStageAssets (sennwick::test::writeFramedRoom (root, stageCamera)));
    }

    /** Four sources on the framed room, in that view, with the picture built. */
    StageView& fourSourcesOnArt (StageViewKind kind)
    {
        // Peers, art and view kind are all in place before the first frame, so the first build
        // already has them and settle() has one picture to wait for.
        addPeers();
        auto& v = makeView();
        v.setRoomArt (loadArt(), roomLook (nullptr));
        v.setViewKind (kind);
        settle();
        return v;
    }

    // One step of simulated time. The result is what update returns: true when the view had
    // something to repaint, false when nothing moved.
    bool frame()
    {
        now += 1.0 / 60.0;
        return view->update (now);
    }

    /** Frames until a picture is built, swapped in and its cross-fade has ended. */
    void settle()
    {
        // At least two frames run even if no build is under way yet, because a build is started by
        // a frame and not by the setter that makes it necessary. The limit of 4000 rounds with a 1
        // ms sleep gives the worker four seconds or more of real time.
        for (int i = 0; i < 4000 && (view->isBuilding() || i < 2); ++i)
        {
            frame();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // A fatal assertion returns from the function it stands in, so the helper has to be void,
        // and a failure here ends settle() but not the test that called it.
        ASSERT_FALSE (view->isBuilding()) << "no picture";
        // Twenty frames are 20/60 = 0.33 s of simulated time, longer than the quarter-second
        // cross-fade, so later snapshots show the new picture alone.
        for (int i = 0; i < 20; ++i)
            frame();
    }

    // Points into the renderer in use rather than copying its camera and art, so take a fresh one
    // after each swap instead of keeping it across frames.
    StageGeometry geometry() const
    {
        const auto& r = view->currentRenderer();
        const auto& in = r.getInputs();
        return { &r.getCamera(), in.scale, in.assets.get(), in.viewKind };
    }

    /** Where a source stands on the floor, in component pixels. */
    juce::Point<float> floorPoint (const Uuid& uuid) const
    {
        // The id must belong to a source the view has a readout for, since the result is
        // dereferenced unchecked. The position is where the view last placed the source, so it can
        // lag behind an edit until a frame has run.
        const auto readout = *view->readoutOf (uuid);
        const auto p = geometry().toComponent (readout.sourcePosition.x, readout.sourcePosition.y, geometry().surfaceZ());
        EXPECT_TRUE (p.has_value());
        // If the point cannot be projected the expectation has already failed; the origin just
        // lets the test run on without reading an empty optional.
        return p.value_or (juce::Point<float> {});
    }

    // Paints the whole component, whatever area the last frame marked for repaint. It is not a
    // passive read: painting at a scale other than the built one makes the view build a new
    // picture in the following frames.
    juce::Image picture (float scale = 1.0f)
    {
        return view->createComponentSnapshot (view->getLocalBounds(), true, scale);
    }

    static void save (const juce::Image& image, const juce::String& name)
    {
        const juce::File file ("/tmp/shots/" + name);
        file.getParentDirectory().createDirectory();
        // A JUCE file stream opens an existing file at its end, so without the delete a second run
        // would append a new PNG behind the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Returns a reference into the model, so tests copy x or z into a float before an edit they
    // want to measure. The source must exist.
    const Source& modelSource (const Uuid& uuid) { return *model().findSource (uuid); }

    // A folder of this test's own: test programs run side by side, and a shared name would let
    // one remove another's rooms.
    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("sennwick-stage-view-" + juce::Uuid().toString());
    // Declared after root, which it copies, and before view. Destruction runs in reverse, so the
    // view finishes any running build before the folder is deleted.
    const struct Cleanup
    {
        juce::File folder;
        ~Cleanup() { folder.deleteRecursively(); }
    } cleanup { root };
    std::unique_ptr<StageView> view;
    // Seconds on the view's clock, moved by frame() alone. Easing and fades are therefore counted
    // in frames and do not depend on the speed of the machine.
    double now = 100.0;
};
} // namespace

//==============================================================================
TEST_F (StageViewTest, WithoutArtTheModelStillAnimatesRefreshesAndRetries)
{
    addPeers();
    auto& v = makeView (uuidNumber (1));
    EXPECT_FALSE (frame());
    EXPECT_EQ (v.sourceViews().size(), 4u) << "the sources follow the model";

    // The first post to peer 2 is refused with a full mailbox, which puts the command on the retry
    // list. The next frame must send it again even though there is no art to draw.
    results[uuidNumber (2)] = { sennwick::peers::PostResult::mailboxFull };
    model().setParameterOf (uuidNumber (2), "x", 0.3f, "X");
    ASSERT_EQ (model().getRetryList().size(), 1u);
    // Drops what has been posted so far, so that the single entry counted after the frame is the
    // one sent again.
    takePosted();
    EXPECT_FALSE (frame());
    EXPECT_TRUE (model().getRetryList().empty()) << "a waiting command is sent again";
    const auto posted = takePosted();
    ASSERT_EQ (posted.size(), 1u);
    EXPECT_EQ (posted[0].id, "x");

    // The key source's room moves on, so the editor can ask for that room's art.
    auto r = snapshot[0].record;
    // Entry 0 is peer 1, the source this view was made with, and global 0 carries its room. The
    // stage key must therefore read 3 after the next frame.
    r.setGlobal (0, 3.0f);
    r.seal();
    snapshot[0].record = r;
    EXPECT_FALSE (frame());
    EXPECT_EQ (v.stageKey().room, 3);
    EXPECT_TRUE (v.currentRenderer().getPicture().isNull());
}

TEST_F (StageViewTest, ProbeFunctionIsInstalledForTheModelAndRemovedWithTheView)
{
    makeView();
    ASSERT_TRUE ((bool) model().probe);
    const auto& s = model().getSources().front();
    // Same source and same x, probed at z = 0 and z = 1. The values need only be finite and
    // different: a probe that ignored its position would return the same number twice.
    const float near = model().probe (s, 0.0f, 0.0f), far = model().probe (s, 0.0f, 1.0f);
    EXPECT_TRUE (std::isfinite (near) && std::isfinite (far));
    EXPECT_NE (near, far) << "the level lock makes up for distance";
    // The probe is installed on the model by the view, so it has to be cleared when the view goes,
    // or the model would keep calling into a destroyed object.
    view.reset();
    EXPECT_FALSE ((bool) model().probe);
}

TEST_F (StageViewTest, SelectionFollowsDepartingSourcesAndReportsEveryChangeOfContents)
{
    addPeers();
    auto& v = makeView();
    int changes = 0;
    v.onSelectionChanged = [&] { ++changes; };
    frame();
    EXPECT_EQ (v.selection(), std::vector<Uuid> { own }) << "an empty selection takes the own source";
    // The count is reset after the first frame, so the test does not fix how many reports the
    // initial choice of the own source makes.
    changes = 0;

    v.select (uuidNumber (2), false);
    v.select (uuidNumber (3), true);
    changes = 0;
    // With peers 1, 2, 3 at indices 0, 1, 2, this removes peer 2 and moves peer 3 to index 1,
    // which is why the same expression removes peer 3 further down.
    snapshot.erase (snapshot.begin() + 1); // peer 2 leaves
    frame();
    EXPECT_EQ (v.selection(), std::vector<Uuid> { uuidNumber (3) });
    EXPECT_EQ (changes, 1);

    snapshot.erase (snapshot.begin() + 1); // peer 3, the only one selected, leaves
    frame();
    EXPECT_EQ (v.selection(), std::vector<Uuid> { own });
    EXPECT_EQ (changes, 2) << "the same count, other contents: the rail must follow";
    // A frame in which the selection stays as it is must not report again.
    frame();
    EXPECT_EQ (changes, 2);
}

TEST_F (StageViewTest, KeysMoveTabAndSwitchTheView)
{
    addPeers();
    auto& v = makeView();
    frame();
    v.select (uuidNumber (1), false);
    // Adding a source that is already selected toggles it off. No frame may run between here and
    // the key press, because a frame fills an empty selection with the own source.
    v.select (uuidNumber (1), true); // nothing selected
    const auto undoBefore = model().getUndoList().size();
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (model().getUndoList().size(), undoBefore) << "no selection, no edit";

    v.select (uuidNumber (1), false);
    const float x0 = modelSource (uuidNumber (1)).x;
    v.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (model().getUndoList().back().name, "Move");
    const float step = modelSource (uuidNumber (1)).x - x0;
    EXPECT_GT (step, 0.0f);
    v.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0));
    // After both presses the source has moved step + step/10. Subtracting the first step leaves
    // the fine one, allowed to be off by one percent of a full step.
    EXPECT_NEAR (modelSource (uuidNumber (1)).x - x0 - step, step / 10.0f, step * 0.01f) << "Shift is the fine step";

    v.select (uuidNumber (3), true);
    const float z1 = modelSource (uuidNumber (1)).z, z3 = modelSource (uuidNumber (3)).z;
    v.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (model().getUndoList().back().name, "Move group");
    EXPECT_GT (modelSource (uuidNumber (1)).z, z1);
    // Comparing the two changes rather than the positions shows that one and the same offset was
    // applied to both sources.
    EXPECT_NEAR (modelSource (uuidNumber (3)).z - z3, modelSource (uuidNumber (1)).z - z1, 1e-6f) << "the group keeps its spacing";

    // Tab walks the sources in model order from the first selected.
    const auto& views = v.sourceViews();
    v.select (views.back().source.uuid, false);
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    // The walk wraps: from the last source Tab goes to the first, and Shift+Tab from the first
    // goes back to the last.
    EXPECT_EQ (v.selection(), std::vector<Uuid> { views.front().source.uuid });
    v.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (v.selection(), std::vector<Uuid> { views.back().source.uuid });

    std::vector<StageViewKind> kinds;
    v.onViewKindChanged = [&] (StageViewKind k) { kinds.push_back (k); };
    // The key toggles, and letter case and Shift make no difference. From STAGE, the view a new
    // StageView starts in, the first press gives PLAN and the second gives STAGE again.
    EXPECT_TRUE (v.keyPressed (juce::KeyPress ('p', juce::ModifierKeys::shiftModifier, 'P')));
    EXPECT_TRUE (v.keyPressed (juce::KeyPress ('p', {}, 'p')));
    EXPECT_EQ (kinds, (std::vector<StageViewKind> { PLAN, STAGE }));
    // An unused key has to be reported as not handled so that it can travel on to other
    // components.
    EXPECT_FALSE (v.keyPressed (juce::KeyPress ('q', {}, 'q')));
}

TEST_F (StageViewTest, TooltipNamesTheHoveredSourceUntilItLeaves)
{
    auto& v = fourSourcesOnArt (PLAN);
    v.pointerMoved (floorPoint (uuidNumber (2)));
    EXPECT_EQ (v.hoveredSource(), uuidNumber (2));
    EXPECT_EQ (v.getTooltip(), stageTooltip (model().findSource (uuidNumber (2))));
    snapshot.erase (snapshot.begin() + 1);
    // The model is refreshed directly, with no view frame in between. The tooltip must thus look
    // the hovered id up when it is asked for, and give the text for no source once the lookup
    // fails.
    model().refresh();
    EXPECT_EQ (v.getTooltip(), stageTooltip (nullptr));
    v.pointerLeft();
    EXPECT_TRUE (v.hoveredSource().isNil());
}

TEST_F (StageViewTest, DragBeginsAtThreeWholePixelsAndEndsAsOneUndoStep)
{
    auto& v = fourSourcesOnArt (PLAN);

    const auto p = floorPoint (uuidNumber (2));
    // A press selects the source and arms a drag, but does not start one. That takes enough
    // travel, so a plain click leaves no edit behind.
    v.pointerDown (p, {});
    EXPECT_EQ (v.selection(), std::vector<Uuid> { uuidNumber (2) });
    EXPECT_TRUE (v.drag().armed);
    v.pointerDragged (p + juce::Point<float> (2.5f, 0.0f), {});
    EXPECT_FALSE (v.drag().dragging) << "2.5 pixels round to 2";
    // 2.6 pixels round to 3, which reaches the threshold. Distance is measured from the press
    // point, not from the previous move.
    v.pointerDragged (p + juce::Point<float> (2.6f, 0.0f), {});
    EXPECT_TRUE (v.drag().dragging);
    EXPECT_TRUE (model().isDragActive());
    v.pointerDragged (p + juce::Point<float> (60.0f, 0.0f), {});
    EXPECT_GT (v.drag().offsetX, 0.0f);
    // Half a second of frames while the pointer is held still: the offset stays put, and the view
    // must keep drawing from it instead of from the model's eased value.
    for (int i = 0; i < 30; ++i)
        frame();
    const float offset = v.drag().offsetX;
    for (const auto& s : v.sourceViews())
    {
        if (s.source.uuid == uuidNumber (2))
        {
            EXPECT_FLOAT_EQ (s.probeInput.x, 0.1f + offset) << "drawn at start + offset while the model eases";
        }
    }
    v.pointerUp();
    // Letting go leaves the model at exactly the place that was drawn, start plus offset, so the
    // source does not jump on release.
    EXPECT_NEAR (modelSource (uuidNumber (2)).x, 0.1f + offset, 1e-5f);
    EXPECT_FALSE (v.drag().armed || v.drag().dragging);
    EXPECT_EQ (model().getUndoList().back().name, "Drag");

    // A click on empty floor keeps the selection and arms nothing.
    v.pointerDown ({ 3.0f, 3.0f }, {});
    EXPECT_EQ (v.selection(), std::vector<Uuid> { uuidNumber (2) });
    EXPECT_FALSE (v.drag().armed);
}

TEST_F (StageViewTest, GroupDragStopsAtTheWallWithItsOutermostSource)
{
    auto& v = fourSourcesOnArt (PLAN);

    v.pointerDown (floorPoint (uuidNumber (2)), {});
    // Shift adds the third peer to the selection and arms the drag again from its floor point, so
    // the moves below are measured from there and carry both sources.
    v.pointerDown (floorPoint (uuidNumber (3)), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (v.selection(), (std::vector<Uuid> { uuidNumber (2), uuidNumber (3) }));
    const auto p = floorPoint (uuidNumber (3));
    v.pointerDragged (p + juce::Point<float> (5.0f, 0.0f), {});
    v.pointerDragged (p + juce::Point<float> (900.0f, 0.0f), {});
    // The offset is limited for the group as a whole: the source at 0.75 has 0.25 left before 1.0,
    // so the one at 0.1 may move by 0.25 as well, to 0.35. Limiting each source by itself would
    // let the inner one go on and close the gap between them.
    EXPECT_NEAR (v.drag().offsetX, 1.0f - 0.75f, 1e-5f) << "the source at 0.75 reaches the wall";
    for (int i = 0; i < 60; ++i)
        frame();
    v.pointerUp();
    EXPECT_EQ (model().getUndoList().back().name, "Drag group");
    EXPECT_NEAR (modelSource (uuidNumber (3)).x, 1.0f, 1e-4f);
    EXPECT_NEAR (modelSource (uuidNumber (2)).x, 0.1f + 0.25f, 1e-4f) << "the other keeps its offset";
}

TEST_F (StageViewTest, APressWhoseRayMissesTheSourcePlaneSelectsButArmsNoDrag)
{
    addPeers();
    auto& v = makeView();
    // A camera below the sources' plane looking straight along the room: the floor is below
    // its horizon, the plane the sources are dragged on above it.
    const auto low = "{ \"type\": \"PERSP\", \"lens_mm\": 24, \"sensor_width_mm\": 36, \"clip_start\": 0.1, "
                     "\"world_to_camera\": " + sennwick::test::lookAtCamera ({ 4.5, 0.0, 1.0 }, { 4.5, 10.0, 1.0 }) + ", \"resolutions\": ["
                   + sennwick::test::StageFixture::resolution (1920, 1080, "stage_1920") + "] }";
    v.setRoomArt (loadArt (low), roomLook (nullptr));
    settle();

    const auto p = floorPoint (uuidNumber (1));
    double gx = 0.0, gy = 0.0;
    // States the precondition: the ray through this floor point goes down from the camera, while
    // the drag plane lies above it, so the two do not meet. If the layout's source height fell
    // below the camera, the test would no longer cover this case.
    ASSERT_FALSE (v.groundPointAt (p, v.roomModel().layout.sourceHeight, gx, gy));
    // Picking works on what is drawn on screen and does not need the drag plane, so selection
    // succeeds even though no starting point for a drag can be found.
    v.pointerDown (p, {});
    EXPECT_EQ (v.selection(), std::vector<Uuid> { uuidNumber (1) });
    EXPECT_FALSE (v.drag().armed);
    v.pointerDragged (p + juce::Point<float> (40.0f, 0.0f), {});
    EXPECT_FALSE (model().isDragActive()) << "nothing to measure a drag from";
}

TEST_F (StageViewTest, AccessibleElementsFollowTheSources)
{
    addPeers();
    auto& v = makeView();
    v.setRoomArt (loadArt(), roomLook (nullptr));
    frame();
    // Element bounds come from projected positions, which need a built picture and its camera, so
    // the list stays empty while the first build runs.
    EXPECT_TRUE (v.sourceElements().empty()) << "no elements before the first picture";
    settle();
    ASSERT_EQ (v.sourceElements().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& e = *v.sourceElements()[i];
        const auto& s = v.sourceViews()[i];
        EXPECT_EQ (e.uuid, s.source.uuid);
        EXPECT_EQ (e.getTitle(), sourceElementTitle (s.source));
        EXPECT_EQ (e.getDescription(), sourceElementDescription (s.source, s.readout.distance, s.readout.azimuthDeg));
        EXPECT_TRUE (e.getBounds().toFloat().contains (floorPoint (s.source.uuid)));
        // Both flags start as true so that the check fails if the call leaves them untouched. The
        // elements must let clicks through, or they would cover the sources and take the press
        // meant for the view.
        bool self = true, children = true;
        e.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }
    EXPECT_TRUE (v.sourceElements()[1]->getDescription().startsWith ("Vocal, ")) << v.sourceElements()[1]->getDescription();

    v.select (uuidNumber (1), false);
    v.select (uuidNumber (3), true);
    int changes = 0;
    v.onSelectionChanged = [&] { ++changes; };
    // Pressing an element replaces the selection rather than toggling in it: two selected sources
    // become one, with a single report.
    v.sourceElements()[3]->press();
    EXPECT_EQ (v.selection(), std::vector<Uuid> { v.sourceViews()[3].source.uuid });
    EXPECT_EQ (changes, 1);

    snapshot.erase (snapshot.begin()); // the first peer leaves
    frame();
    frame();
    ASSERT_EQ (v.sourceElements().size(), 3u);
    // Removing the first peer shifts the later ones down, so elements must be matched to sources
    // again and not just cut off at the end of the list.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (v.sourceElements()[i]->uuid, v.sourceViews()[i].source.uuid);
}

TEST_F (StageViewTest, DrawsEverySourceWhereTheCameraPutsItInBothViews)
{
    addPeers();
    auto& v = makeView();
    const auto look = roomLook (nullptr);
    v.setRoomArt (loadArt(), look);
    const juce::Colour dark (0xff050507);
    // Takes the brightest of the 3 by 3 pixels around a point, so that rounding to whole pixels
    // and smoothed edges do not decide the result.
    auto brightest = [] (const juce::Image& image, juce::Point<float> p)
    {
        float b = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                b = std::max (b, image.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy).getBrightness());
        return b;
    };

    for (auto kind : { STAGE, PLAN })
    {
        v.setViewKind (kind);
        settle();
        v.select (uuidNumber (1), false);
        frame();
        // The control picture, with the ring on peer 1. Comparing the same pixel in both pictures
        // shows that the extra light comes from selecting peer 3 and not from the room behind it.
        const auto plain = picture();
        v.select (uuidNumber (3), false);
        frame();
        const auto image = picture();
        save (image, kind == STAGE ? "stage-view-stage.png" : "stage-view-plan.png");
        // No frame() follows this double-scale paint in the same pass, so the points worked out
        // below still belong to the renderer that drew the image.
        save (picture (2.0f), kind == STAGE ? "stage-view-stage@2x.png" : "stage-view-plan@2x.png");

        ASSERT_EQ (v.sourceViews().size(), 4u);
        for (const auto& s : v.sourceViews())
        {
            // The body stands on its floor point (from above: lies on it).
            const auto p = floorPoint (s.source.uuid) - juce::Point<float> (0.0f, kind == STAGE ? 8.0f : 0.0f);
            // The fill's strongest channel is 7 of 255, a brightness of about 0.03, so a body has
            // to reach roughly 0.23 to count as drawn.
            EXPECT_GT (brightest (image, p), dark.getBrightness() + 0.2f) << s.source.name << " in view " << kind;
        }

        // The ring lies around the selected source's floor point at its footprint plus 8 cm.
        const auto readout = *v.readoutOf (uuidNumber (3));
        const double r = look.poolRadius (1.0f) + 0.08;
        // A point on the floor, at height 0, exactly one ring radius from the source along y.
        // Projecting it with the current camera makes the same check hold in both views.
        const auto ringPoint = geometry().toComponent (readout.sourcePosition.x, readout.sourcePosition.y - r, 0.0);
        ASSERT_TRUE (ringPoint.has_value());
        EXPECT_GT (brightest (image, *ringPoint), brightest (plain, *ringPoint) + 0.3f) << "view " << kind;
    }
}

TEST_F (StageViewTest, NoArtPaintsTheMessageAndBeforeTheFirstPictureADarkFill)
{
    addPeers();
    auto& v = makeView();
    frame();
    const auto message = picture();
    EXPECT_EQ (message.getPixelAt (3, 3), juce::Colour (0xff050507));
    int lit = 0;
    // A box of 560 by 70 pixels about the middle of the view, where the message is drawn. Counting
    // bright pixels proves that text is there without fixing its font or wording.
    for (int y = 230; y < 300; ++y)
        for (int x = 200; x < 760; ++x)
            lit += message.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
    EXPECT_GT (lit, 200);
    save (message, "stage-view-no-art.png");

    v.setRoomArt (loadArt(), roomLook (nullptr));
    // Taken with no frame after the art was set, so no picture can be ready yet. The message must
    // already be gone, hence the scan over the whole view and not just one corner.
    const auto waiting = picture();
    for (int y = 0; y < waiting.getHeight(); y += 7)
        for (int x = 0; x < waiting.getWidth(); x += 7)
            ASSERT_EQ (waiting.getPixelAt (x, y), juce::Colour (0xff050507)) << x << ", " << y;
}

TEST_F (StageViewTest, SettledFramesRepaintNothingAndALevelChangeRepaints)
{
    fourSourcesOnArt (PLAN);
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_FALSE (frame()) << "glow settled, nothing moving";

    auto r = snapshot[2].record;
    r.setLevel (-45.0f);
    r.seal();
    snapshot[2].record = r;
    EXPECT_TRUE (frame());
}

TEST_F (StageViewTest, AGlowEasingInFocusRepaintsWhatItChangesAndNothingMore)
{
    auto& v = fourSourcesOnArt (STAGE);
    // The peer whose level changes is both selected and lit, so its rays and ring move too.
    const size_t entry = snapshot.size() - 1;
    // The record is copied, sealed and written back as one step. The view sees the new level on
    // the next frame and eases the glow towards it.
    const auto setLevel = [&] (float db) {
        auto r = snapshot[entry].record;
        r.setLevel (db);
        r.seal();
        snapshot[entry].record = r;
    };
    for (auto kind : { STAGE, PLAN })
    {
        v.setViewKind (kind);
        settle();
        v.select (snapshot[entry].record.uuid(), false);
        setLevel (-16.0f);
        // 200 frames are more than three seconds of simulated time, enough for the glow to come to
        // rest. The assertion after it makes sure that what follows is caused by the level change
        // alone.
        for (int i = 0; i < 200; ++i)
            frame();
        ASSERT_FALSE (frame()) << "glows settled";
        EXPECT_TRUE (v.repaintedArea().isEmpty());

        setLevel (-30.0f);
        // Eight frames are about 0.13 s, all within the easing, so each one must have something to
        // repaint.
        for (int f = 0; f < 8; ++f)
        {
            const auto before = picture();
            ASSERT_TRUE (frame());
            const auto after = picture();
            const auto& area = v.repaintedArea();
            EXPECT_FALSE (area.containsRectangle (v.getLocalBounds())) << "frame " << f << " repaints only part of the view";
            int changed = 0, outside = 0;
            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    {
                        ++changed;
                        // Both snapshots are full drawings at scale 1, so image pixels match
                        // component coordinates. A pixel that differs outside the repainted area
                        // would stay stale on a real screen, where just that area is drawn again.
                        outside += area.containsPoint (juce::Point<int> (x, y)) ? 0 : 1;
                    }
            // Guards the next check, which would pass trivially if the frame had changed nothing.
            EXPECT_GT (changed, 0) << "frame " << f;
            EXPECT_EQ (outside, 0) << "frame " << f << ": pixels changed that the view did not repaint";
        }

        // The rays the frames laid over the picture are the ones a drawing from scratch strokes
        // (a setting set again draws everything anew), but for a level or so where strokes
        // stack: a ray a frame behind would be many levels off all along its core.
        const auto laid = picture();
        v.setShowAllReflections (v.showsAllReflections());
        const auto stroked = picture();
        int most = 0, apart = 0;
        for (int y = 0; y < laid.getHeight(); ++y)
            for (int x = 0; x < laid.getWidth(); ++x)
            {
                const auto a = laid.getPixelAt (x, y), b = stroked.getPixelAt (x, y);
                const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()) });
                // The largest of the three channel differences counts. No pixel may differ by more
                // than 8 levels, and fewer than 20 pixels may differ by more than 2.
                most = std::max (most, d);
                apart += d > 2 ? 1 : 0;
            }
        EXPECT_LE (most, 8);
        EXPECT_LT (apart, 20) << "pixels more than two levels apart";
    }
}

TEST_F (StageViewTest, AGlowEasingWithItsRaysAtFullStrengthRepaintsNoRays)
{
    auto& v = fourSourcesOnArt (STAGE);
    const size_t entry = snapshot.size() - 1;
    const auto uuid = snapshot[entry].record.uuid();
    const auto setLevel = [&] (float db) {
        auto r = snapshot[entry].record;
        r.setLevel (db);
        r.seal();
        snapshot[entry].record = r;
    };
    // From -16 to -10 dB the glow eases from 0.85 to 1: the rays are at full strength all along,
    // so the frames repaint what they would with the source out of focus, and nothing on screen
    // changes outside that.
    std::vector<juce::RectangleList<int>> areas[2];
    // The unselected pass comes first because the selection is never undone; the own source holds
    // it until then. Both passes start from the same settled level and use the same time step, so
    // frame f of one can be compared with frame f of the other.
    for (const bool selected : { false, true })
    {
        setLevel (-16.0f);
        for (int i = 0; i < 200; ++i)
            frame();
        if (selected)
            v.select (uuid, false);
        // Settles a second time, because selecting the source changes the picture as well and must
        // not be mistaken for the glow.
        for (int i = 0; i < 200; ++i)
            frame();
        ASSERT_FALSE (frame()) << "glows settled";
        setLevel (-10.0f);
        for (int f = 0; f < 6; ++f)
        {
            const auto before = picture();
            ASSERT_TRUE (frame());
            const auto after = picture();
            areas[selected].push_back (v.repaintedArea());
            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                {
                    const bool changed = before.getPixelAt (x, y) != after.getPixelAt (x, y);
                    ASSERT_TRUE (! changed || v.repaintedArea().containsPoint (juce::Point<int> (x, y)))
                        << "frame " << f << ": " << x << ", " << y << " changed and was not repainted";
                }
        }
    }
    ASSERT_EQ (v.selection().size(), 1u);
    ASSERT_EQ (v.selection().front(), uuid);
    for (size_t f = 0; f < areas[0].size(); ++f)
    {
        juce::RectangleList<int> extra (areas[1][f]);
        // Leaves what the selected pass repainted beyond the unselected one. The comparison is
        // one-sided: repainting less in the selected pass is not checked here.
        extra.subtract (areas[0][f]);
        EXPECT_TRUE (extra.isEmpty()) << "frame " << f << " repaints " << extra.getBounds().toString() << " for the rays";
    }
}

TEST_F (StageViewTest, AChangeDuringABuildIsBuiltAfterTheSwap)
{
    addPeers();
    auto& v = makeView();
    v.setRoomArt (loadArt(), roomLook (nullptr));
    frame();
    ASSERT_TRUE (v.isBuilding());
    // Both changes arrive while the first build is running with the old kind and size. It may
    // neither be altered nor thrown away, and the changes must not be lost.
    v.setViewKind (PLAN);
    v.setSize (800, 450);
    // Stops at the very frame that swaps the first picture in. settle() would run on through the
    // second build and hide the state in between.
    for (int i = 0; i < 4000 && v.currentRenderer().getPicture().isNull(); ++i)
    {
        frame();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_FALSE (v.currentRenderer().getPicture().isNull()) << "the first build was never swapped in";
    EXPECT_EQ (v.currentRenderer().getInputs().viewKind, STAGE) << "the first build is swapped in as it was";
    EXPECT_TRUE (v.isBuilding()) << "and the change is built right after";
    settle();
    EXPECT_EQ (v.currentRenderer().getInputs().viewKind, PLAN);
    EXPECT_EQ (v.currentRenderer().getInputs().width, 800);
}

TEST_F (StageViewTest, APaintAtAnotherPixelScaleRebuildsAtThatScale)
{
    auto& v = fourSourcesOnArt (STAGE);
    EXPECT_FLOAT_EQ (v.currentRenderer().getInputs().scale, 1.0f);
    // The image is thrown away; painting is how the view learns the pixel scale of its target. At
    // 2.0 a view 960 wide needs a picture 1920 wide.
    picture (2.0f);
    settle();
    EXPECT_FLOAT_EQ (v.currentRenderer().getInputs().scale, 2.0f);
    EXPECT_EQ (v.currentRenderer().getPicture().getWidth(), 1920);
    const auto sharp = picture (2.0f);
    EXPECT_EQ (sharp.getWidth(), 1920);
    settle();
    EXPECT_FLOAT_EQ (v.currentRenderer().getInputs().scale, 2.0f) << "the same scale builds nothing new";
}

TEST_F (StageViewTest, AfterASwapTheOldPictureFadesOutOverAQuarterSecond)
{
    auto& v = fourSourcesOnArt (STAGE);
    // Mean difference in brightness over every fourth pixel in both directions; n is counted in
    // the loop header, so it equals the number of samples. Zero means that all samples agree.
    auto difference = [] (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = 0; y < a.getHeight(); y += 4)
            for (int x = 0; x < a.getWidth(); x += 4, ++n)
                sum += std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness());
        return sum / n;
    };
    const auto before = picture();
    v.setViewKind (PLAN);
    for (int i = 0; i < 4000 && v.currentRenderer().getInputs().viewKind != PLAN; ++i)
    {
        frame();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_EQ (v.currentRenderer().getInputs().viewKind, PLAN) << "the plan was never swapped in";
    const auto atSwap = picture();
    // A loaded machine may have shown the fade's last frame from before its end; the frame
    // that lets the old picture go draws the whole view again.
    bool lastFadeFrameRepaintsAll = false;
    for (int i = 0; i < 20; ++i)
    {
        // Read before the frame, so that the one frame in which the fade goes from running to
        // ended can be picked out and its repainted area examined.
        const bool fading = v.isFading();
        frame();
        if (fading && ! v.isFading())
            lastFadeFrameRepaintsAll = v.repaintedArea().containsRectangle (v.getLocalBounds());
    }
    EXPECT_FALSE (v.isFading()) << "the fade ends within a quarter second";
    EXPECT_TRUE (lastFadeFrameRepaintsAll) << "the view is drawn whole once the old picture goes";
    const auto after = picture();
    EXPECT_GT (difference (before, after), 0.02) << "the views differ";
    // Relative to the full change between the views: if they differ by 0.05 on average, the
    // picture at the swap may be at most 0.01 away from the old one.
    EXPECT_LT (difference (before, atSwap), 0.2 * difference (before, after)) << "the old picture covers the new at first";
    EXPECT_EQ (difference (after, picture()), 0.0) << "and is gone after a quarter second";
}

TEST_F (StageViewTest, DestroyedWhileBuildingWaitsForTheBuild)
{
    addPeers();
    auto& v = makeView();
    v.setRoomArt (loadArt(), roomLook (nullptr));
    frame();
    ASSERT_TRUE (v.isBuilding());
    // The build holds its own renderer and art; the view waits for it to return.
    sennwick::test::returnsWithin (std::chrono::seconds (30), "destroying the view mid-build", [&] { view.reset(); });
    // The probe has to be removed on this path too, with a build still running when the view was
    // destroyed.
    EXPECT_FALSE ((bool) model().probe);
}

TEST_F (StageViewTest, ArtWithoutPlatesDrawsTheDarkFillAndHitsNothing)
{
    addPeers();
    auto& v = makeView();
    // Art that is present but holds no plates, unlike a null pointer: the build runs and ends, yet
    // yields no picture, so there is nothing to project or hit.
    auto art = std::make_shared<StageAssets> (loadStageAssets (root.getChildFile ("empty")));
    v.setRoomArt (art, roomLook (art.get()));
    settle();
    EXPECT_TRUE (v.currentRenderer().getPicture().isNull());
    EXPECT_EQ (v.sourceAt ({ 480.0f, 270.0f }), hitNothing);
    EXPECT_EQ (picture().getPixelAt (480, 270), juce::Colour (0xff050507));
    EXPECT_TRUE (v.sourceElements().empty());
}

TEST_F (StageViewTest, BadInputKeepsTheViewDrawing)
{
    // 255 peers and the own source: 256 on one stage, some far outside any room.
    for (int n = 1; n < 256; ++n)
    {
        auto rec = peerRecord ((std::uint8_t) n);
        rec.setX (n % 3 == 0 ? 1.0e30f : (n % 3 == 1 ? std::nanf ("") : -1.0e30f));
        rec.setZ (n % 2 == 0 ? std::numeric_limits<float>::infinity() : -5.0f);
        rec.setGlobal (0, n % 2 == 0 ? 99.0f : -7.0f); // rooms out of range
        rec.setGlobal (5, std::nanf (""));
        rec.setLevel (n % 5 == 0 ? std::nanf ("") : 40.0f);
        rec.seal();
        addPeer (rec);
    }
    // The view's key source is itself one of the bad peers, so an out-of-range room reaches the
    // choice of stage and not just the drawing of others.
    auto& v = makeView (uuidNumber (2));
    auto art = loadArt();
    v.setRoomArt (art, roomLook (art.get()));
    v.setShowAllReflections (true);
    // One link between two existing peers and one with a negative value and a nil id at one end.
    v.setCollisionLinks ({ { 5.0f, uuidNumber (2), uuidNumber (3) }, { -1.0f, uuidNumber (4), Uuid {} } });
    settle();
    EXPECT_EQ (v.sourceViews().size(), 256u);
    EXPECT_FALSE (v.currentRenderer().getPicture().isNull());
    v.select (uuidNumber (3), false);
    for (auto kind : { STAGE, PLAN })
    {
        v.setViewKind (kind);
        settle();
        picture();
        // Ten presses from x = 0 to 873, each followed by a drag and a release. Nothing is
        // asserted inside: the point is that hit tests, toggles and drags get through with
        // non-finite positions on the stage.
        for (float x = 0.0f; x < 960.0f; x += 97.0f)
        {
            v.pointerMoved ({ x, 270.0f });
            v.pointerDown ({ x, 270.0f }, juce::ModifierKeys::shiftModifier);
            v.pointerDragged ({ x + 40.0f, 200.0f }, {});
            v.pointerUp();
        }
        v.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
        frame();
        picture();
    }

    // The art goes between frames, and comes back.
    v.setRoomArt (nullptr, roomLook (nullptr));
    // Without art a frame has nothing to repaint, and painting must not reach for the picture of
    // the art just taken away.
    EXPECT_FALSE (frame());
    picture();
    v.setRoomArt (art, roomLook (art.get()));
    settle();
    picture();

    // Everyone but the own source leaves; then the snapshot goes empty.
    snapshot.clear();
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ (v.sourceViews().size(), 1u) << "the own source stays";
    picture();
}
