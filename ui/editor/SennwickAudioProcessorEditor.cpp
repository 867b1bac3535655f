/*
 * Builds the window from the stage view, header, source rail, collision drawer and notice, and
 * keeps them up to date on the message thread. Each display refresh calls refreshFrame, which, if
 * the throttle admits it, advances the stage view first and then refreshes the panels. Selecting a
 * source on the stage points the rail at it and shows it, and a change of room swaps the art
 * handed to the stage view. A slower timer serves the update checker alone.
 */
#include "ui/editor/SennwickAudioProcessorEditor.h"

#include "ui/kit/ArchivoDefault.h"
#include "ui/stage/art/StageFolderSearch.h"
#include "ui/stage/art/StageLook.h"

namespace sennwick::ui
{
namespace
{
constexpr int tooltipDelayMs = 700;
constexpr int updateTimerMs = 333;
const juce::Colour editorBackground { 0xff06070a };

double secondsNow()
{
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}
} // namespace

//==============================================================================
SennwickAudioProcessorEditor::SennwickAudioProcessorEditor (SennwickAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      model (p.stageMember(), {}),
      stageView (model, p.stageMember().uuid()),
      stageLink (stageView),
      headerBar (model, stageLink),
      sourceRail (model, stageLink),
      collisionDrawer (model, [this] (std::vector<CollisionLink> links) { stageView.setCollisionLinks (std::move (links)); }),
      tooltips (*this, tooltipDelayMs),
      vblank (this, [this] { onVBlank(); })
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    isolationNotice.setInterceptsMouseClicks (false, false);
    isolationNotice.setVisible (false);

    art::ArchivoDefault::getInstance();
    glass.setAccent (juce::Colour (0xffaba3dd), juce::Colour (0xffe4e0ff));
    if (&getLookAndFeel() != &glass)
        setLookAndFeel (&glass);

    addAndMakeVisible (stageView);
    addAndMakeVisible (headerBar);
    // In front of the header bar, whose lower edge reaches over the notice's top line, and
    // behind the rail, whose track name it must not hide.
    addChildComponent (isolationNotice);
    addAndMakeVisible (sourceRail);
    stageView.onViewKindChanged = [this] (StageViewKind) { headerBar.refresh(); };
    stageView.onSelectionChanged = [this] { selectionChanged(); };
    sourceRail.onClose = [this] { sourceRail.setVisible (false); };
    addAndMakeVisible (collisionDrawer);
    // The drawer's open state is an input of editorLayout, so a toggle lays out the whole window
    // again.
    collisionDrawer.onToggle = [this] { resized(); };

    setWantsKeyboardFocus (true);

    updateChecker = orvane::updates::Checker::shared();
    updateChecker->configureFromSettings (SENNWICK_VERSION_TEXT);

    setResizable (true, true);
    setResizeLimits (editorSize::minWidth, editorSize::minHeight, editorSize::maxWidth, editorSize::maxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (editorSize::aspect);
    // Setting the size runs resized(), so the panels have to be in place by now.
    setSize (editorSize::designWidth, editorSize::designHeight);
    startTimer (updateTimerMs);
}

// After this body the members go in reverse order: vblank first, so no frame reaches a panel
// already gone, and glass before the stage view, which is why the look is dropped here.
SennwickAudioProcessorEditor::~SennwickAudioProcessorEditor()
{
    stopTimer();
    // The children hear of the change while the look they used still exists.
    setLookAndFeel (nullptr);
}

void SennwickAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorBackground);
}

bool SennwickAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Undo and redo count as handled even if the model had nothing to change; other keys return
    // false so that JUCE can offer them elsewhere.
    switch (editorKeyAction (key))
    {
        case EditorKey::undo: model.undo(); break;
        case EditorKey::redo: model.redo(); break;
        case EditorKey::none: return false;
    }
    headerBar.refresh();
    return true;
}

void SennwickAudioProcessorEditor::resized()
{
    const auto layout = editorLayout (getWidth(), getHeight(), collisionDrawer.isOpen());
    stageView.setBounds (layout.stage);
    headerBar.setBounds (layout.header);
    sourceRail.setBounds (layout.rail);
    collisionDrawer.setBounds (layout.drawer);
    layoutIsolationNotice();
}

void SennwickAudioProcessorEditor::useRoomAssets (int room)
{
    // A room without art is kept as current all the same, so the search runs once per
    // change of room rather than on every frame.
    if (room == currentRoom)
        return;
    currentRoom = room;
    roomAssets = std::shared_ptr<StageAssets> (findStageFolder (room));
    // A room without art gives roomLook a null pointer, and the view is still handed a look for
    // it.
    auto look = roomLook (roomAssets.get());
    stageView.setRoomArt (roomAssets, std::move (look));
}

void SennwickAudioProcessorEditor::selectionChanged()
{
    const auto& selection = stageView.selection();
    // An empty selection leaves the rail as it is; with several sources selected it shows the
    // first.
    if (selection.empty())
        return;
    if (selection.front() != sourceRail.getSource())
        sourceRail.setSource (selection.front());
    sourceRail.setVisible (true);
}

void SennwickAudioProcessorEditor::layoutIsolationNotice()
{
    isolationNotice.layoutFor (getWidth());
}

void SennwickAudioProcessorEditor::timerCallback()
{
    if (isShowing())
        updateChecker->maybeCheck();
}

void SennwickAudioProcessorEditor::onVBlank()
{
    refreshFrame (secondsNow());
}

void SennwickAudioProcessorEditor::refreshFrame (double now)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! throttle.admit (now))
        return;

    // currentRoom starts at -1, so the view gets room 0's art before its first update.
    if (currentRoom < 0)
        useRoomAssets (0);

    // The model's per-frame work runs here with or without art; only the picture needs it.
    stageView.update (now);
    // Read after update, so that a room change found in this frame brings its art in the same
    // frame.
    if (stageView.stageKey().room != currentRoom)
        useRoomAssets (stageView.stageKey().room);

    headerBar.refresh();
    // A hidden rail is skipped and catches up on the first admitted frame after it is shown.
    if (sourceRail.isVisible())
        sourceRail.refresh();
    collisionDrawer.refresh();

    if (isolationCheckDue (lastIsolationCheck, now))
    {
        lastIsolationCheck = now;
        if (isolationNotice.setMessage (processor.stageMember().isolationMessage()))
            layoutIsolationNotice();
    }
}

void installProcessorEditor() noexcept
{
    SennwickAudioProcessor::setEditorFactory ([] (SennwickAudioProcessor& processor) -> juce::AudioProcessorEditor* {
        return new SennwickAudioProcessorEditor (processor);
    });
}
} // namespace sennwick::ui
