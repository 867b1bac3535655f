#pragma once
#include "core/model/StageModel.h"
#include "core/plugin/SennwickAudioProcessor.h"
#include "ui/editor/CollisionDrawer.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/EditorStageLink.h"
#include "ui/editor/EditorTooltips.h"
#include "ui/editor/FrameThrottle.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/IsolationNotice.h"
#include "ui/editor/SourceRail.h"
#include "ui/editor/WindowKeys.h"
#include "ui/stage/art/StageAssets.h"
#include "ui/stage/view/StageView.h"
#include "ui/kit/GlassLookAndFeel.h"
#include "ui/kit/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sennwick::ui
{
/** The plug-in's window: the whole stage of every instance with the panels around it, laid
    out in a 1440 x 900 design scaled to the window, refreshed once per display frame (at most
    every 12.5 ms) from one callback that drives every panel. Message thread only. */
class SennwickAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit SennwickAudioProcessorEditor (SennwickAudioProcessor& processor);
    ~SennwickAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** One display frame at a time (seconds): throttled; the room's art follows the stage's
        room, the stage view advances, every panel is refreshed and, twice a second, the
        isolation text is asked for. */
    void refreshFrame (double now);

    stage::StageModel& getModel() noexcept { return model; }
    StageView& getStageView() noexcept { return stageView; }
    HeaderBar& getHeaderBar() noexcept { return headerBar; }
    SourceRail& getSourceRail() noexcept { return sourceRail; }
    CollisionDrawer& getCollisionDrawer() noexcept { return collisionDrawer; }
    IsolationNotice& getIsolationNotice() noexcept { return isolationNotice; }
    bool hasTooltipWindow() const noexcept { return tooltips.hasWindow(); }

    /** The room whose art was last looked for (-1 before the first frame), and that art (null
        when the room is not installed). */
    int getCurrentRoom() const noexcept { return currentRoom; }
    const std::shared_ptr<StageAssets>& getRoomAssets() const noexcept { return roomAssets; }

private:
    void timerCallback() override;
    void onVBlank();
    void useRoomAssets (int room);
    void selectionChanged();
    void layoutIsolationNotice();

    double lastIsolationCheck = -1.0;
    SennwickAudioProcessor& processor;
    std::shared_ptr<orvane::updates::Checker> updateChecker;
    stage::StageModel model;
    std::shared_ptr<StageAssets> roomAssets;
    int currentRoom = -1;
    StageView stageView;
    IsolationNotice isolationNotice;
    tavik4::glass::GlassLookAndFeel glass;
    EditorStageLink stageLink;
    HeaderBar headerBar;
    SourceRail sourceRail;
    CollisionDrawer collisionDrawer;
    EditorTooltips tooltips;
    // The stage view's keys, then the editor's, wherever the keyboard focus is in the window.
    WindowKeys keys { *this, stageView };
    FrameThrottle throttle;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SennwickAudioProcessorEditor)
};

/** Makes every processor's createEditor build this editor. The processor sits below the editor's
    layer, so each program that holds both (the plug-in's entry point, the stems player) calls
    this once before it makes processors. */
void installProcessorEditor() noexcept;
} // namespace sennwick::ui
