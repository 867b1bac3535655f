/*
 * Connects the stem session to the default audio device and draws the window around it: an empty
 * stage until stems are loaded, then the first stem's editor above the transport strip. Drops, the
 * folder dialog and the demo song all end in loadStems, which swaps the stems through replaceStems
 * and then builds the editor. Loading and exporting run inside a CallbackHold; holds are counted,
 * so a load can start while the waiting demo's hold still stands. Dialogs and the demo's timer
 * answer later, when the player may be gone, so they reach it through a SafePointer.
 */
#include "standalone/PlayerComponent.h"

#include "standalone/StemFiles.h"
#include "standalone/StemPlacement.h"
#include "ui/kit/ArtFonts.h"
#include "ui/kit/BrandMark.h"
#include "ui/kit/GlowText.h"
#include "ui/kit/ImageSets.h"
#include "ui/stage/art/StageFolderSearch.h"
#include "ui/stage/art/StageViewKind.h"

#include <new>

namespace sennwick::standalone
{
namespace
{
constexpr juce::uint32 kBackground = 0xff06070a;
// In design units, like the other lengths in paint; unit() scales them, so in a window 720 wide
// the band is 28 high.
constexpr float kHeaderBand = 56.0f;
constexpr int kDemoDelayMs = 40;

void showWarning (const juce::String& title, const juce::String& message)
{
    // Returns without waiting for the user, so a CallbackHold in the calling scope still ends
    // promptly.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, nullptr);
}

// The right and bottom edges are outside, so a rectangle without area holds no point.
bool inside (juce::Rectangle<float> r, juce::Point<float> p)
{
    return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
}
} // namespace

//==============================================================================================
void PlayerComponent::Callback::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                                  int numOutputs, int numSamples,
                                                                  const juce::AudioIODeviceCallbackContext&)
{
    session.render (outputs, numOutputs, numSamples);
}

void PlayerComponent::Callback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // JUCE also calls this from addAudioCallback when a device is current, so the end of the last
    // hold prepares the session again for that device's rate and block size.
    session.prepare (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void PlayerComponent::Callback::audioDeviceStopped()
{
    // Likewise called by removeAudioCallback when a device is current, so the first hold also
    // resets the session.
    session.reset();
}

// Errors that arrive before the message thread gets to them are merged into one noteDevice call,
// as an AsyncUpdater keeps at most one update pending.
void PlayerComponent::Callback::audioDeviceError (const juce::String&)
{
    // The device's thread, or whichever reports the error; the player reads the device's
    // state on the message thread.
    if (trouble != nullptr)
        trouble->triggerAsyncUpdate();
}

//==============================================================================================
PlayerComponent::CallbackHold::CallbackHold (PlayerComponent& p) : player (p)
{
    player.holdCallback();
}

PlayerComponent::CallbackHold::~CallbackHold()
{
    player.releaseCallback();
}

// removeAudioCallback takes the lock under which the device's thread runs its callbacks, so once
// it returns no render is in progress and the stems can be changed. Nested holds only raise the
// count.
void PlayerComponent::holdCallback()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (callbackHolds++ == 0)
        deviceManager.removeAudioCallback (&callback);
}

void PlayerComponent::releaseCallback()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    jassert (callbackHolds > 0);
    // Only the step from 1 to 0 attaches the callback; an inner hold that ends leaves it detached
    // for the outer one.
    if (--callbackHolds == 0)
        deviceManager.addAudioCallback (&callback);
}

//==============================================================================================
PlayerComponent::PlayerComponent (ProcessorFactory factory)
    : session (factory ? std::move (factory) : ProcessorFactory (makeStandaloneProcessor), demoSong()),
      callback (session, &deviceTrouble),
      strip (session)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (true);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (strip);
    // The strip is a member, so its callbacks can't outlive the player and a plain this is enough.
    strip.onOpen = [this] { chooseFolder(); };
    strip.onExport = [this] { exportClicked(); };

    stageAssets = ui::findStageFolder (0);

    // The default output device, never stored; a machine without one still runs, silently.
    deviceManager.initialise (0, 2, nullptr, false, {}, nullptr);
    // Attached directly while callbackHolds is 0; from here on the hold count alone decides when
    // the callback is detached and attached.
    deviceManager.addAudioCallback (&callback);
    deviceManager.addChangeListener (this);
    // The state at the start is read at once instead of waiting for the first change message.
    noteDevice();

    strip.setDemoAvailable (session.getDemo().locateFolder() != juce::File());
    setSize (kStartWidth, kStartHeight);
}

PlayerComponent::~PlayerComponent()
{
    deviceManager.removeChangeListener (this);
    // The device's thread leaves the session for good: a hold that is never released, taken
    // before a demo song still waiting to open lets go of its own.
    holdCallback();
    // With a demo waiting, the count goes from 2 to 1 here and not to 0, so the callback stays
    // detached.
    openingHold.reset();
    // An error reported before the callback was detached may still have an update pending, which
    // would call noteDevice on a player being taken down.
    deviceTrouble.cancelPendingUpdate();
    // Done by hand while the processor still lives; the member's own destruction would skip the
    // call to editorBeingDeleted.
    deleteEditor();
    question.reset();
    statusText = {};
    stageAssets.reset();
    chooser.reset();
}

void PlayerComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    noteDevice();
}

void PlayerComponent::noteDevice()
{
    // A device that stopped by itself (a sound server that went away) stays the current one,
    // closed or without its callback: it counts as missing as much as none at all.
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool running = device != nullptr && device->isOpen() && device->isPlaying();
    strip.setDeviceMissing (! running);
}

double PlayerComponent::deviceRate()
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getCurrentSampleRate();
    // Without a device, stems are still loaded, at 48000.
    return 48000.0;
}

int PlayerComponent::stageHeightForWidth (int width)
{
    // At the start width of 1440 this gives 900, which leaves 56 of the start height of 956 for
    // the strip.
    return juce::jmax (0, juce::roundToInt ((float) width * 10.0f * 0.0625f));
}

juce::Rectangle<float> PlayerComponent::openButtonBounds() const
{
    const float u = unit();
    const float s = (float) stageHeightForWidth (getWidth());
    // Centred across the window and 84 units below the middle of the stage: at a width of 1440, x
    // is (1440 - 156) / 2 = 642 and y is (900 - 34) / 2 + 84 = 517.
    return { ((float) getWidth() - 156.0f * u) / 2.0f, (s - 34.0f * u) / 2.0f + 84.0f * u, 156.0f * u, 34.0f * u };
}

void PlayerComponent::resized()
{
    const int s = stageHeightForWidth (getWidth());
    // The stage's height follows from the width alone, so the strip takes what is left, down to
    // nothing in a low window.
    strip.setBounds (0, s, getWidth(), juce::jmax (0, getHeight() - s));
    if (editor != nullptr)
        editor->setBounds (0, 0, getWidth(), s);
}

//==============================================================================================
void PlayerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kBackground));
    // The editor covers the stage and the strip the rest, so beneath them the plain background is
    // enough.
    if (editor != nullptr)
        return;

    const float p = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const float u = unit();
    const float width = (float) getWidth();
    const float s = (float) stageHeightForWidth (getWidth());
    const float a = juce::jmax (0.0f, s - kHeaderBand * u);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    if (stageAssets != nullptr)
    {
        int plateWidth = 0, plateHeight = 0;
        // The width asked for is in physical pixels: a window 1440 wide at a scale of 2 asks for
        // 2880.
        const auto& plate = stageAssets->pickPlate ((int) ui::StageViewKind::STAGE, juce::roundToInt (p * width), plateWidth, plateHeight);
        if (plate.isValid())
            g.drawImage (plate, { 0.0f, kHeaderBand * u, width, a }, juce::RectanglePlacement::fillDestination);
    }

    if (const auto& header = ui::art::headerArt (p * u); header.header.isValid())
    {
        // The header's scale is its image pixels per design unit, so dividing the image height by
        // it and multiplying by u gives the band's height in the window.
        const float m = header.scale;
        const int h = header.header.getHeight();
        const float bandHeight = (float) h / m * u;
        // The left 352 units keep their proportions, while the slice from 344 to 352 is stretched
        // over the remaining width. At a scale of 2 that slice is image pixels 688 to 704, and in
        // a window 1440 wide it fills 1088.
        const int left = juce::roundToInt (352.0f * m), capFrom = juce::roundToInt (344.0f * m);
        g.drawImage (header.header.getClippedImage ({ 0, 0, left, h }), { 0.0f, 0.0f, 352.0f * u, bandHeight },
                     juce::RectanglePlacement::stretchToFit);
        g.drawImage (header.header.getClippedImage ({ capFrom, 0, left - capFrom, h }),
                     { 352.0f * u, 0.0f, width - 352.0f * u, bandHeight }, juce::RectanglePlacement::stretchToFit);
    }

    ui::art::drawBrandMark (g, { 14.0f * u, 13.0f * u, 119.58948f * u, 30.0f * u });

    const float x = (width - 700.0f * u) / 2.0f;
    // The two lines form a block 80 units high, centred in the stage below the header band: at a
    // width of 1440, (844 - 80) / 2 + 56 puts the headline at 438 and the caption at 478.
    const float y1 = (a - 80.0f * u) / 2.0f + kHeaderBand * u;
    const juce::Rectangle<float> first { x, y1, 700.0f * u, juce::jmax (0.0f, 32.0f * u) };
    const juce::Rectangle<float> second { x, y1 + 40.0f * u, 700.0f * u, juce::jmax (0.0f, 20.0f * u) };
    const auto headline = opening ? juce::String ("Opening the demo song") : juce::String ("Drop a folder of stems");
    const auto caption = opening ? session.getDemo().title
                                 : juce::String ("Every stem takes its place on one lit stage. WAV, AIFF or FLAC, up to 12 minutes.");
    ui::art::glowText (g, headline, ui::art::nameFont (24.0f * u), juce::Colour (0xffece9f8u), first, juce::Justification::centred, 0.3f);
    ui::art::glowText (g, caption, ui::art::captionFont (13.5f * u), juce::Colour (0xffb4b0c6u), second, juce::Justification::centred, 0.0f);
    if (opening)
        return;

    if (const auto& key = ui::art::footerArt (p * u).keyOpen; key.isValid())
    {
        const auto b = openButtonBounds();
        const bool hovered = isMouseOverOrDragging (true) && inside (b, getMouseXYRelative().toFloat());
        g.setOpacity (hovered ? 1.0f : 0.92f);
        // The picture is 96 by 43.2 units about the button's centre, while hover and clicks are
        // judged on the 156 by 34 rectangle of openButtonBounds.
        g.drawImage (key, b.withSizeKeepingCentre (96.0f * u, 43.2f * u), juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }
}

void PlayerComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children so that the outline also shows on top of an open editor and the
    // strip, which would hide anything from paint.
    if (! dropHover)
        return;
    const float u = unit();
    g.setColour (juce::Colour ((juce::uint8) 0xe4, (juce::uint8) 0xe0, (juce::uint8) 0xff, (juce::uint8) 0xe6));
    g.drawRoundedRectangle ({ 12.0f * u, 12.0f * u, juce::jmax (0.0f, (float) getWidth() - 24.0f * u),
                              juce::jmax (0.0f, (float) getHeight() - 24.0f * u) },
                            12.0f * u, 1.5f);
}

void PlayerComponent::mouseMove (const juce::MouseEvent&)
{
    if (editor != nullptr)
        return;
    // Hover isn't stored: paint works it out from the mouse position, so a move over the empty
    // stage only has to repaint the area around the button.
    const auto b = openButtonBounds().expanded (4.0f);
    const auto area = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (b.getX()), juce::roundToInt (b.getY()),
                                                              juce::roundToInt (b.getRight()), juce::roundToInt (b.getBottom()));
    repaint (area.getIntersection (getLocalBounds()));
}

void PlayerComponent::mouseUp (const juce::MouseEvent& e)
{
    if (editor == nullptr && inside (openButtonBounds(), e.position))
        chooseFolder();
}

bool PlayerComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // With Shift, Alt or the command key held, space matches nothing below either and is returned
    // as unhandled.
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown())
    {
        strip.togglePlay();
        return true;
    }
    // JUCE's command modifier is Cmd on macOS and Ctrl elsewhere.
    if (! mods.isCommandDown())
        return false;

    const int code = key.getKeyCode();
    if (code == 'O' || code == 'o')
    {
        chooseFolder();
        return true;
    }
    if (code == 'D' || code == 'd')
    {
        if (session.getDemo().locateFolder() != juce::File())
        {
            // An empty stage or the demo itself has nothing to lose, so the demo opens, or opens
            // again, without a question. Other stems are closed only after a yes.
            if (session.getStems().empty() || session.holdsDemoSong())
                openDemoSong();
            else
                confirmOpenDemo();
        }
        return true;
    }
    return false;
}

//==============================================================================================
bool PlayerComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the whole drag; filesDropped sorts out the rest. The
    // path is tested first because juce::File expects an absolute one and asserts otherwise.
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && isDroppableStem (juce::File (path)))
            return true;
    return false;
}

void PlayerComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHover = true;
    repaint();
}

void PlayerComponent::fileDragExit (const juce::StringArray&)
{
    dropHover = false;
    repaint();
}

void PlayerComponent::filesDropped (const juce::StringArray& files, int, int)
{
    dropHover = false;
    const auto drop = droppedStems (files);
    if (drop.files.isEmpty())
    {
        // loadStems repaints by itself, but this early return has to ask for it, or the drop
        // outline would stay on screen.
        repaint();
        return;
    }
    loadStems (drop.files, drop.title, false);
}

//==============================================================================================
void PlayerComponent::chooseFolder()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    chooser = std::make_unique<juce::FileChooser> ("Open a folder of stems", juce::File(), juce::String());
    juce::Component::SafePointer<PlayerComponent> self (this);
    // Returns at once. The chooser is a member because it has to live until the dialog is
    // answered.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [self] (const juce::FileChooser& c) {
                              if (self != nullptr)
                                  self->folderChosen (c.getResult());
                          });
}

void PlayerComponent::folderChosen (const juce::File& result)
{
    // A cancelled dialog gives an empty file and leaves the stage as it is.
    if (result != juce::File() && result.isDirectory())
        loadStems ({ result }, result.getFileName(), false);
}

void PlayerComponent::ask (const juce::String& title, const juce::String& message, const juce::String& yes,
                           std::function<void()> onYes)
{
    // onYes runs only for the result 1, that of the yes button and the return key; Cancel and
    // escape give 0.
    question = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, this);
    question->addButton (yes, 1, juce::KeyPress (juce::KeyPress::returnKey));
    question->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<PlayerComponent> self (this);
    juce::Component::SafePointer<juce::AlertWindow> box (question.get());
    // The last argument, false, keeps JUCE from deleting the dismissed box, which question owns.
    question->enterModalState (true, juce::ModalCallbackFunction::create ([self, box, onYes = std::move (onYes)] (int result) {
                                   // Runs after the box has left the screen; the player may be gone, and
                                   // a box replaced by a newer one answers 0 and must not close that one.
                                   if (self == nullptr || box == nullptr)
                                       return;
                                   // The box is deleted from a later message and not inside its
                                   // own modal callback. By then onYes may have put up another
                                   // box, which the pointer comparison spares.
                                   juce::MessageManager::callAsync ([self, box] {
                                       if (self != nullptr && box != nullptr && self->question.get() == box.getComponent())
                                           self->question.reset();
                                   });
                                   if (result == 1)
                                       onYes();
                               }),
                               false);
}

void PlayerComponent::confirmOpenDemo()
{
    juce::Component::SafePointer<PlayerComponent> self (this);
    ask ("Open the demo song?", "The stems on the stage now will close. The player doesn't save sessions.", "Open the demo",
         [self] {
             if (self != nullptr)
                 self->openDemoSong();
         });
}

void PlayerComponent::openDemoSong()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto folder = session.getDemo().locateFolder();
    // The folder can come and go while the player runs, so each attempt brings the strip up to
    // date.
    strip.setDemoAvailable (folder != juce::File());
    if (folder == juce::File())
        return;

    // The song on the stage stops now; the load after the delay, or one that comes first,
    // ends this hold. A second opening within the delay keeps the first one's.
    if (! openingHold)
        openingHold.emplace (*this);
    // paint shows the opening headline only without an editor. The old stems stay in the session
    // until the load replaces them.
    deleteEditor();
    opening = true;
    repaint();

    juce::Component::SafePointer<PlayerComponent> self (this);
    // Each loadStems raises generation, so a timer whose number is out of date does nothing. If 3
    // is noted here and a folder is dropped within the delay, the timer finds 4 and the dropped
    // stems stay. Two openings within the delay note the same number, and the first one's load
    // turns the second timer away.
    const auto pending = generation;
    juce::Timer::callAfterDelay (kDemoDelayMs, [self, pending] {
        if (self != nullptr && self->generation == pending)
            self->loadDemoSong();
    });
}

void PlayerComponent::loadDemoSong()
{
    const auto folder = session.getDemo().locateFolder();
    strip.setDemoAvailable (folder != juce::File());

    // Files missing from the folder are left out here; holdsDemoSong, asked after the load,
    // decides whether the result still counts as the demo.
    juce::Array<juce::File> files;
    if (folder != juce::File())
        for (const auto& stem : session.getDemo().stems)
            if (const auto file = folder.getChildFile (stem.fileName); file.existsAsFile())
                files.add (file);

    if (! files.isEmpty())
    {
        loadStems (files, session.getDemo().title, true);
        if (session.holdsDemoSong())
            return;
    }

    // The folder went away (or changed) while the demo was being opened: the editor is gone
    // by now, so end in a clean empty stage rather than leave the stems that were there (the
    // demo song itself, when it was open) without a stage.
    strip.setDemoAvailable (false);
    // When no file was found, this is also the load that ends the waiting hold and clears opening.
    loadStems ({}, {}, false);
}

int PlayerComponent::replaceStems (const juce::Array<juce::File>& files, bool isDemo)
{
    // The device's thread stays away while the stems change. A demo song waiting to open lets
    // go of its hold here: these are its stems, or they take its place.
    const CallbackHold hold (*this);
    // The new hold is taken before the old one is dropped, so with a demo waiting the count runs
    // 1, 2, 1 and the device's thread can't slip in between.
    openingHold.reset();
    // The editor belongs to the first stem's processor, so it has to go before the load replaces
    // that stem.
    deleteEditor();
    session.getTransport().setPlaying (false);
    statusText = {};
    const double rate = deviceRate();

    int stemCount = 0;
    juce::StringArray warnings;
    // Each catch leaves an empty session and a message, so the placement below and the rest of
    // loadStems run the same way after a failure.
    try
    {
        StemLoadResult result;
        // A folder alone is listed by the loader, sorted, and named when it holds no stem.
        const bool oneFolder = files.size() == 1 && files.getFirst().isDirectory();
        // The last argument is false only for the demo's list of files; a lone folder or files
        // from elsewhere give true.
        result = session.loadFolder (files, rate, oneFolder || ! isDemo);
        stemCount = result.stemCount;
        statusText = result.message;
        warnings = result.warnings;
    }
    catch (const std::bad_alloc&)
    {
        session.clear();
        statusText = "The stems could not be loaded because there is not enough memory.";
    }
    catch (const std::exception& e)
    {
        session.clear();
        statusText = "The stems could not be loaded: " + juce::String (e.what());
    }
    catch (...)
    {
        session.clear();
        statusText = "The stems could not be loaded because of an unexpected error.";
    }

    if (statusText.isNotEmpty())
        showWarning ("Could not open stems", statusText);
    else if (! warnings.isEmpty())
        // A file left out, or only partly used, would otherwise go unnoticed on a full stage.
        showWarning ("Opened with warnings", warnings.joinIntoString ("\n"));

    // Still inside the hold, so the device's thread doesn't render the new stems before they are
    // placed.
    if (session.holdsDemoSong())
        session.applyDemoPlacement();
    else
        placeStems (session);
    return stemCount;
}

void PlayerComponent::loadStems (const juce::Array<juce::File>& files, const juce::String& title, bool isDemo)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    ++generation;
    opening = false;
    const int stemCount = replaceStems (files, isDemo);
    // A throw late in replaceStems can leave a count above 0 with a cleared session, so the
    // session itself decides whether the strip shows 0.
    strip.setSong (title, session.getStems().empty() ? 0 : stemCount);

    if (const auto& stems = session.getStems(); ! stems.empty() && stems.front()->processor != nullptr)
    {
        // The player owns the editor from here. A processor without one gives null, and the empty
        // stage stays on show even though stems are loaded.
        editor.reset (stems.front()->processor->createEditorIfNeeded());
        if (editor != nullptr)
        {
            // The window's width sets the editor's size through resized, so the editor must not
            // offer resizing of its own.
            editor->setResizable (false, false);
            addAndMakeVisible (*editor);
        }
    }
    // The window's size hasn't changed, so JUCE wouldn't call this by itself and the new editor
    // would have no bounds.
    resized();
    repaint();
}

//==============================================================================================
void PlayerComponent::exportClicked()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (session.getStems().empty())
        return;
    // The member is shared with the folder dialog, so starting either one drops the other's
    // chooser.
    chooser = std::make_unique<juce::FileChooser> ("Export the mix", juce::File(), "*.wav");
    juce::Component::SafePointer<PlayerComponent> self (this);
    // The overwrite question is asked by runExport about the file that is really written
    // (the name with .wav), not by the dialog about the name as typed.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode, [self] (const juce::FileChooser& c) {
        if (self != nullptr)
            self->runExport (c.getResult());
    });
}

void PlayerComponent::runExport (const juce::File& chosen)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (chosen == juce::File())
        return;
    // Both mix and mix.aiff become mix.wav, and it is this name that is tested for an existing
    // file.
    const auto target = chosen.withFileExtension ("wav");
    if (target.getFullPathName().isEmpty())
        return;

    if (! target.exists())
    {
        exportTo (target);
        return;
    }

    juce::Component::SafePointer<PlayerComponent> self (this);
    ask ("Replace \"" + target.getFileName() + "\"?", "A file of that name is already there. Exporting writes the mix over it.",
         "Replace", [self, target] {
             if (self != nullptr)
                 self->exportTo (target);
         });
}

bool PlayerComponent::exportTo (const juce::File& target)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    juce::String error;
    bool written = false;
    {
        // The render drives the same session as the device's thread, which therefore has to stay
        // away. The inner scope attaches the callback again before any warning is shown.
        const CallbackHold hold (*this);
        // The render holds the message thread until the file is written; the wait cursor says so.
        juce::MouseCursor::showWaitCursor();
        written = session.exportMix (target, session.getLength(), error);
        juce::MouseCursor::hideWaitCursor();
    }
    if (! written)
        showWarning ("Export failed", error);
    return written;
}

void PlayerComponent::deleteEditor()
{
    if (editor == nullptr)
        return;
    // Makes the processor forget its active editor; otherwise it would keep a pointer to the
    // deleted one, and createEditorIfNeeded could hand that out.
    editor->getAudioProcessor()->editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace sennwick::standalone
