#pragma once
#include "core/model/StageModel.h"
#include "core/plugin/SennwickAudioProcessor.h"
#include "ui/editor/CollisionDrawer.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/IsolationNotice.h"
#include "ui/kit/GlassLookAndFeel.h"
#include "ui/kit/GlassTooltipWindow.h"
#include "ui/kit/SharedSettingsFile.h"
#include "ui/kit/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sennwick::ui
{
/** Owns the editor's tooltip window, made once at construction unless the shared setting
    "showTooltips" is off. The window goes before the settings file is let go. */
class EditorTooltips
{
public:
    EditorTooltips (juce::Component& owner, int delayMs);
    ~EditorTooltips();

    bool hasWindow() const noexcept { return window != nullptr; }

private:
    juce::Component& owner;
    const int delayMs;
    std::shared_ptr<tavik4::ui::detail::SharedSettingsFile> settings;
    std::unique_ptr<tavik4::ui::GlassTooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (EditorTooltips)
};

/** The plug-in's window: the whole stage of every instance with the panels around it, laid
    out in a 1440 x 900 design scaled to the window, refreshed once per display frame (at most
    every 12.5 ms) from one callback that drives every panel. Message thread only.

    The stage view, the header bar and the source rail are still to come; their places are
    laid out and left empty. */
class SennwickAudioProcessorEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit SennwickAudioProcessorEditor (SennwickAudioProcessor& processor);
    ~SennwickAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** One display frame at a time (seconds): throttled, then every panel is refreshed and,
        twice a second, the isolation text is asked for. */
    void refreshFrame (double now);

    stage::StageModel& getModel() noexcept { return model; }
    CollisionDrawer& getCollisionDrawer() noexcept { return collisionDrawer; }
    IsolationNotice& getIsolationNotice() noexcept { return isolationNotice; }
    bool hasTooltipWindow() const noexcept { return tooltips.hasWindow(); }

    /** The places of the panels still to come. */
    juce::Component& getStagePlace() noexcept { return stagePlace; }
    juce::Component& getHeaderPlace() noexcept { return headerPlace; }
    juce::Component& getRailPlace() noexcept { return railPlace; }

private:
    void timerCallback() override;
    void onVBlank();
    void layoutIsolationNotice();

    double lastIsolationCheck = -1.0;
    SennwickAudioProcessor& processor;
    std::shared_ptr<orvane::updates::Checker> updateChecker;
    stage::StageModel model;
    juce::Component stagePlace;
    IsolationNotice isolationNotice;
    tavik4::glass::GlassLookAndFeel glass;
    juce::Component headerPlace;
    juce::Component railPlace;
    CollisionDrawer collisionDrawer;
    EditorTooltips tooltips;
    FrameThrottle throttle;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SennwickAudioProcessorEditor)
};
} // namespace sennwick::ui
