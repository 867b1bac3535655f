#include "ui/editor/SennwickAudioProcessorEditor.h"

#include "ui/kit/ArchivoDefault.h"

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

EditorTooltips::EditorTooltips (juce::Component& ownerComponent, int delay)
    : owner (ownerComponent), delayMs (delay), settings (tavik4::ui::detail::SharedSettingsFile::shared())
{
    // A missing key or settings file counts as on; the choice holds for the editor's life.
    if (settings == nullptr || settings->getBool ("showTooltips"))
        window = std::make_unique<tavik4::ui::GlassTooltipWindow> (&owner, delayMs);
}

EditorTooltips::~EditorTooltips()
{
    window.reset();
    settings.reset();
}

//==============================================================================
SennwickAudioProcessorEditor::SennwickAudioProcessorEditor (SennwickAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      model (p.stageMember(), {}),
      collisionDrawer (model, [] (std::vector<CollisionLink>) {}),
      tooltips (*this, tooltipDelayMs),
      vblank (this, [this] { onVBlank(); })
{
    isolationNotice.setInterceptsMouseClicks (false, false);
    isolationNotice.setVisible (false);

    art::ArchivoDefault::getInstance();
    glass.setAccent (juce::Colour (0xffaba3dd), juce::Colour (0xffe4e0ff));
    if (&getLookAndFeel() != &glass)
        setLookAndFeel (&glass);

    addAndMakeVisible (stagePlace);
    addChildComponent (isolationNotice);
    addAndMakeVisible (headerPlace);
    addAndMakeVisible (railPlace);
    addAndMakeVisible (collisionDrawer);
    collisionDrawer.onToggle = [this] { resized(); };

    setWantsKeyboardFocus (true);

    updateChecker = orvane::updates::Checker::shared();
    updateChecker->configureFromSettings (SENNWICK_VERSION_TEXT);

    setResizable (true, true);
    setResizeLimits (editorSize::minWidth, editorSize::minHeight, editorSize::maxWidth, editorSize::maxHeight);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio (editorSize::aspect);
    setSize (editorSize::designWidth, editorSize::designHeight);
    startTimer (updateTimerMs);
}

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
    switch (editorKeyAction (key))
    {
        case EditorKey::undo: model.undo(); return true;
        case EditorKey::redo: model.redo(); return true;
        case EditorKey::none: break;
    }
    return false;
}

void SennwickAudioProcessorEditor::resized()
{
    const auto layout = editorLayout (getWidth(), getHeight(), collisionDrawer.isOpen());
    stagePlace.setBounds (layout.stage);
    headerPlace.setBounds (layout.header);
    railPlace.setBounds (layout.rail);
    collisionDrawer.setBounds (layout.drawer);
    layoutIsolationNotice();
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
    if (! throttle.admit (now))
        return;

    // The stage's per-frame work; the stage view takes it over with its own update.
    model.refresh();

    collisionDrawer.refresh();

    if (isolationCheckDue (lastIsolationCheck, now))
    {
        lastIsolationCheck = now;
        if (isolationNotice.setMessage (processor.stageMember().isolationMessage()))
            layoutIsolationNotice();
    }
}
} // namespace sennwick::ui
