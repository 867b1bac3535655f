/*
 * Checks the editor from its plain helper functions up to the whole component. Layout rectangles,
 * key mapping, frame throttle and isolation timing are called directly with numbers; an editor
 * built on a real processor must then show the same figures when it is resized, sent keys and
 * given frames. The last test points XDG_CONFIG_HOME at a fresh folder before it touches the
 * shared settings, so the value it writes lands there.
 */
#include "ui/editor/SennwickAudioProcessorEditor.h"
#include "ui/editor/support/Shots.h"

#include <gtest/gtest.h>

using namespace sennwick;
using namespace sennwick::ui;
using R = juce::Rectangle<int>;

TEST (EditorLayout, DesignFigures)
{
    const auto open = editorLayout (1440, 900, true);
    EXPECT_EQ (open.stage, R (0, 56, 1440, 844));
    EXPECT_EQ (open.header, R (0, 0, 1440, 78));
    EXPECT_EQ (open.rail, R (1060, 44, 392, 696));
    EXPECT_EQ (open.drawer, R (-8, 664, 1104, 244));
    EXPECT_EQ (editorLayout (1440, 900, false).drawer, R (-8, 828, 224, 80));

    // At the smallest size everything is 0.8 of the design, rounded.
    const auto small = editorLayout (1152, 720, true);
    EXPECT_EQ (small.stage.getY(), 45);
    EXPECT_EQ (small.header.getHeight(), 62);
    // Positions are sums of parts rounded one by one: the top is 45 + 13 - 22 = 36, where 44 x 0.8
    // = 35.2 rounded as a whole would give 35. The width, 392 x 0.8 = 313.6, comes out as 314.
    EXPECT_EQ (small.rail, R (1152 - 22 - 269 - 13, 45 + 13 - 22, 314, 557));
    // The same goes for the drawer: 38 + 1152 - 39 - 269 = 882, one less than 1104 x 0.8 = 883.2
    // rounded.
    EXPECT_EQ (small.drawer.getWidth(), 2 * 19 + 1152 - 3 * 13 - 269);
}

TEST (EditorKeys, UndoAndRedoOnlyWithCtrl)
{
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Row
    {
        int key;
        int modifiers;
        EditorKey expected;
    };
    // Both letter cases are tried with the same modifiers. The text character is passed as 0, so
    // the answer has to come from the key code and the modifiers.
    for (const auto& row : { Row { 'Z', ctrl, EditorKey::undo }, Row { 'z', ctrl, EditorKey::undo },
                             Row { 'Z', ctrl | shift, EditorKey::redo }, Row { 'Y', ctrl, EditorKey::redo },
                             Row { 'y', ctrl, EditorKey::redo }, Row { 'Z', 0, EditorKey::none },
                             Row { 'Z', shift, EditorKey::none }, Row { 'X', ctrl, EditorKey::none } })
    {
        SCOPED_TRACE (juce::String::charToString ((juce::juce_wchar) row.key) + " " + juce::String (row.modifiers));
        EXPECT_EQ (editorKeyAction (juce::KeyPress (row.key, juce::ModifierKeys (row.modifiers), 0)), row.expected);
    }
}

TEST (EditorFrames, ThrottleAndIsolationChecks)
{
    FrameThrottle throttle;
    EXPECT_TRUE (throttle.admit (0.0));
    EXPECT_FALSE (throttle.admit (0.010)) << "two frames 10 ms apart: the second does nothing";
    // The wait counts from the last admitted frame, here 12.5 ms ago. Had the refused frame
    // restarted it, this one would be only 2.5 ms late and be refused too.
    EXPECT_TRUE (throttle.admit (0.0125));

    EXPECT_TRUE (isolationCheckDue (-1.0, 3.0));
    // A check falls due half a second after the last: 0.49 s is too early, 0.5 s is enough. A time
    // before the last check is due at once, so a clock set back cannot hold up the checks until it
    // catches up.
    EXPECT_FALSE (isolationCheckDue (3.0, 3.49));
    EXPECT_TRUE (isolationCheckDue (3.0, 3.5));
    EXPECT_TRUE (isolationCheckDue (3.0, 2.0)) << "the clock went back";
}

TEST (EditorWindow, SizeLimitsKeysAndPanels)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SennwickAudioProcessor processor;
    {
        SennwickAudioProcessorEditor editor (processor);
        EXPECT_EQ (editor.getWidth(), 1440);
        EXPECT_EQ (editor.getHeight(), 900);
        EXPECT_EQ (editor.getCollisionDrawer().getBounds(), R (-8, 828, 224, 80));
        EXPECT_EQ (editor.getSourceRail().getBounds(), R (1060, 44, 392, 696));
        EXPECT_FALSE (editor.getIsolationNotice().isVisible());
        // Both start as true so that the call has to clear them. The notice must let clicks
        // through to what lies beneath it.
        bool takesClicks = true, childrenTakeClicks = true;
        editor.getIsolationNotice().getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_FALSE (takesClicks || childrenTakeClicks);

        auto* glass = dynamic_cast<tavik4::glass::GlassLookAndFeel*> (&editor.getLookAndFeel());
        ASSERT_NE (glass, nullptr);
        EXPECT_EQ (glass->getAccent(), juce::Colour (0xffaba3dd));
        EXPECT_EQ (glass->getAccentHighlight(), juce::Colour (0xffe4e0ff));

        // A host offering 1000 x 500 gets the smallest size, at the design's aspect.
        editor.setBoundsConstrained ({ 0, 0, 1000, 500 });
        EXPECT_EQ (editor.getWidth(), 1152);
        EXPECT_EQ (editor.getHeight(), 720);
        // This offer is wider than the design's 1440 : 900; a height of 1600 allows a width of
        // 1600 x 1.6 = 2560.
        editor.setBoundsConstrained ({ 0, 0, 4000, 1600 });
        EXPECT_EQ (editor.getWidth(), 2560);
        EXPECT_EQ (editor.getHeight(), 1600);
        EXPECT_EQ (editor.getCollisionDrawer().getBounds(), editorLayout (2560, 1600, false).drawer);

        // The keys reach the model's undo list.
        auto& model = editor.getModel();
        ASSERT_TRUE (model.moveSource (processor.stageMember().uuid(), 0.4f, 0.6f));
        const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
        // Without Ctrl the key is left unhandled, and the one step made by the move stays in the
        // list.
        EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z', {}, 'z')));
        EXPECT_EQ (model.getUndoList().size(), 1u);
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 'z')));
        EXPECT_TRUE (model.getUndoList().empty());
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('y', ctrl, 'y')));
        EXPECT_EQ (model.getUndoList().size(), 1u);

        // Frames refresh the drawer; the first one asks for the isolation text.
        editor.refreshFrame (100.0);
        // Only 5 ms after the frame before, less than the 10 ms the throttle refuses above.
        editor.refreshFrame (100.005);
        EXPECT_EQ (editor.getCollisionDrawer().getPairCount(), 0);

        // The window with the drawer open on an empty stage and a lost stage's notice.
        editor.setBoundsConstrained ({ 0, 0, 1440, 900 });
        editor.getCollisionDrawer().setOpen (true);
        // Opening keeps the bottom edge in place: 828 + 80 and 664 + 244 are both 908.
        EXPECT_EQ (editor.getCollisionDrawer().getBounds(), R (-8, 664, 1104, 244));
        editor.getIsolationNotice().setMessage ("This instance was on a stage of 4 sources and now sees none. Your host may "
                                                "be running plug-ins in separate processes. Load every Sennwick instance in "
                                                "the same process, then reload the project. Its sound is unaffected: every "
                                                "instance renders its own track.");
        // The editor's size has not changed since the message was set, so the layout is run by
        // hand to place the notice for its new text.
        editor.resized();
        // The notice's top line lies under the header bar's lower edge and beside the rail's
        // top: it is drawn over the one and under the other.
        const auto depth = [&] (juce::Component& c) { return editor.getIndexOfChildComponent (&c); };
        // A higher child index is painted later, so from back to front the order is header bar,
        // notice, rail.
        EXPECT_GT (depth (editor.getIsolationNotice()), depth (editor.getHeaderBar()));
        EXPECT_LT (depth (editor.getIsolationNotice()), depth (editor.getSourceRail()));
        EXPECT_LT (editor.getIsolationNotice().getY(), editor.getHeaderBar().getBottom());
        testsupport::drawOffScreen (editor, juce::Colours::black, "editor-window.png");
        editor.setBoundsConstrained ({ 0, 0, 1152, 720 });
        EXPECT_FLOAT_EQ (editor.getIsolationNotice().getTextBounds().getWidth(), 512.0f);
        testsupport::drawOffScreen (editor, juce::Colours::black, "editor-window-small.png");
    }
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST (EditorWindow, TooltipWindowFollowsTheSharedSetting)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The uuid gives each run an empty folder of its own, without which the first check below
    // could find a stored key.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("editor-settings-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    {
        SennwickAudioProcessor processor;
        auto settings = tavik4::ui::detail::SharedSettingsFile::shared();
        // Each check builds a temporary editor that is gone at the end of its statement, so the
        // second one is constructed after the setting has changed.
        EXPECT_TRUE (SennwickAudioProcessorEditor (processor).hasTooltipWindow()) << "a missing key counts as on";
        settings->userSettings().setValue ("showTooltips", false);
        EXPECT_FALSE (SennwickAudioProcessorEditor (processor).hasTooltipWindow());
    }
    ::unsetenv ("XDG_CONFIG_HOME");
    folder.deleteRecursively();
}
