#pragma once
#include "core/member/AnalysisHistory.h"
#include "core/member/MemberHost.h"
#include "core/params/ParameterLayout.h"
#include "core/plugin/SilenceSleep.h"
#include "core/stage/StageDocument.h"
#include "core/member/StageMember.h"
#include "engine/RoomEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace sennwick
{
/** The audio processor of every build: one per track in a host, one per stem in the standalone
    program. Owns the parameter tree, the stage document with its lock, the room engine and the
    stage member that puts the instance on the shared stage; renders the track through the
    engine on the audio thread and sleeps while the track is silent. */
class SennwickAudioProcessor : public juce::AudioProcessor,
                               public stage::MemberHost
{
public:
    SennwickAudioProcessor();
    ~SennwickAudioProcessor() override;

    //==========================================================================================
    const juce::String getName() const override;

    /** Prepares the engine and the analysis ring and resets the counters and the sleep. */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    /** Renders the block in place through the room engine. Audio thread: no lock, no
        allocation, no system call. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** The longest tail any room can ring out, in seconds. */
    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** Builds the editor through the factory the program installed; JUCE's generic editor
        when none is installed (programs that never show the plug-in's own window). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** What builds the plug-in's own editor. The editor lives in a layer above this one, so
        the program that holds both installs it (the plug-in's entry point does, before the
        first processor is made). Process-wide; null removes it. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (SennwickAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The host's track name and colour. May come on a host thread; takes the document lock. */
    void updateTrackProperties (const TrackProperties& properties) override;

    /** One input bus, mono or stereo, and one stereo output bus. */
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    /** Notes the input's channel count whenever the host changed the layout. */
    void processorLayoutsChanged() override;

    //==========================================================================================
    juce::AudioProcessorValueTreeState& parameters() override;
    std::int32_t hostFormat() const override;
    juce::String hostName() const override;
    bool isStereoInput() const override;

    //==========================================================================================
    /** Applies a track name and colour, each when given: a name not typed by the user is
        replaced by the host's (cut to 31 characters) and, unless the role was confirmed, the
        role is guessed from the whole name; a colour is stored opaque. Takes the document
        lock; any thread. */
    void applyTrackProperties (const std::optional<juce::String>& name, const std::optional<juce::Colour>& colour);

    /** The track's analysis ring and level follower, held by the stage member and written by
        processBlock. */
    const AnalysisHistory& analysisHistory() const noexcept { return member->analysisHistory(); }

    /** The instance's presence on the shared stage. */
    stage::StageMember& stageMember() noexcept { return *member; }

    /** Whether the silence sleep is active. Audio-thread state; read it elsewhere only while
        the audio thread is not rendering. */
    bool isSleeping() const noexcept { return silence.isSleeping(); }

    /** The timeline position the next block starts from when the host reports no playing
        position: the last block's start (the host's position while it plays, else this count)
        plus its length; 0 after prepareToPlay. Audio-thread state; read it elsewhere only
        while the audio thread is not rendering. */
    std::int64_t timelinePosition() const noexcept { return sampleCounter; }

    /** The text of the last failed state read; empty after a good one. */
    juce::String stateStatus() const;

    /** The engine's whole parameter block for plain parameter values in table order. Each
        value is first limited to its row (a NaN takes the row's lower bound); percentages
        become fractions, switches 0 or 1, choices nearest whole numbers. */
    static engine::EngineParams engineParamsFrom (const std::array<float, params::kNumParameters>& plain) noexcept;

private:
    stage::StageDocument& document() override;
    std::mutex& documentMutex() override;

    juce::AudioProcessorValueTreeState tree;
    stage::StageDocument stageDocument;
    // Guards the document, taken only by withDocument. Not recursive: nothing that runs
    // under it reaches the document again.
    std::mutex stageDocumentMutex;
    // The host may restore a state on one thread and the editor read its status on another.
    mutable std::mutex stateStatusMutex;
    juce::String lastStateStatus;
    juce::String hostDescription;
    engine::RoomEngine engine;
    // Live plain values of the tree, one per row of kParameterSpecs, fetched once.
    std::array<std::atomic<float>*, params::kNumParameters> rawValues {};
    std::int64_t sampleCounter = 0;
    double tailBound = 8.0;
    // The host changes the layout on its own thread while the member's timer asks whether
    // the input is stereo, so the answer is kept here rather than read from the buses.
    std::atomic<bool> stereoInput { true };
    SilenceSleep silence;
    // Created last by the constructor and destroyed first by the destructor: it reaches
    // everything above through the MemberHost interface.
    std::unique_ptr<stage::StageMember> member;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SennwickAudioProcessor)
};
} // namespace sennwick
