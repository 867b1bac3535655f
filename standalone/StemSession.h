#pragma once
#include "core/plugin/SennwickAudioProcessor.h"
#include "standalone/DemoSong.h"
#include "standalone/StemRenderPool.h"
#include "standalone/StemTransport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sennwick::standalone
{
/** Makes the processor of one stem. */
using ProcessorFactory = std::function<std::unique_ptr<SennwickAudioProcessor>()>;

/** The result of a load: how many stems, what was skipped or partly used, why it failed. */
struct StemLoadResult
{
    std::int32_t stemCount = 0;
    juce::StringArray warnings;
    juce::String message;     // empty on success
    std::int64_t length = 0;  // samples at sampleRate; 0 after a failure
    double sampleRate = 48000.0;
};

/** A song of stems on one stage: every stem with its own processor, a play head that the
    processors see as their host's transport, play, seek and loop, and the render that the
    audio device's callback runs. The message thread changes the stems only while no device
    callback runs (the player holds the callback off for that); play, seek and loop cross over
    through the transport, with no lock. The rest of its state is read through accessors. */
class StemSession
{
public:
    /** One loaded stem. */
    struct Stem
    {
        juce::String name;                  // the file name without its extension
        juce::File file;
        juce::String digest;                // SHA-256 of the file's bytes, or empty
        juce::AudioBuffer<float> samples;   // 1 or 2 channels at the session rate, `length` long
        std::unique_ptr<SennwickAudioProcessor> processor;
        juce::AudioBuffer<float> scratch;   // 2 x blockSize, the processor renders into it

        /** Runs the processor over m samples into scratch: the stem's own samples from
            position when fromSong (silence past songLength), else silence, so that tails
            ring out. Whichever thread renders this stem; no lock, no allocation. */
        void renderBlock (int m, std::int64_t position, bool fromSong, std::int64_t songLength, juce::MidiBuffer& midi) noexcept;
    };

    /** The transport every stem's processor reads: a position in samples and a playing flag. */
    class Head : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;

        std::int64_t position = 0;
        bool playing = false;
        double sampleRate = 48000.0;
    };

    StemSession (ProcessorFactory factory, DemoSong demo);
    ~StemSession();

    /** Sizes every processor and scratch buffer for the device (or an export) and starts the
        audio worker threads that share the stems with the device's thread. */
    void prepare (double sampleRate, int blockSize);

    /** Fills numSamples of every non-null output channel with the mix of the stems, moving the
        play head. The stems' processors run side by side on the device's thread and the
        audio workers; the mix is summed in stem order, the same sample for sample as one
        thread would give. Audio thread: no lock, no allocation. */
    void render (float* const* outputs, int numOutputChannels, int numSamples) noexcept;

    /** Stops the audio workers, releases every processor and detaches it from the play head. */
    void reset();

    /** The audio workers that render beside the device's thread now; 0 renders every stem on
        the device's thread. */
    int renderWorkerCount() const noexcept;

    /** Drops every stem; play and loop stay as they are. Message thread, with the device
        callback stopped. */
    void clear();

    /** Replaces the stems with the files of list, resampled to deviceRate; a list of one folder
        loads the stem files in it, and fails saying so when there is none. Only regular files
        are opened. Message thread, with the device callback stopped. Memory exhaustion reaches
        the caller as std::bad_alloc. */
    StemLoadResult loadFolder (const juce::Array<juce::File>& list, double deviceRate, bool sortByName);

    /** Writes the demo song's placement into the stems' parameters (only when the stems are the
        demo song). Message thread. */
    void applyDemoPlacement();

    /** Renders the first numSamples of the song offline, as playback would, into a stereo
        buffer. Message thread, with the device callback stopped. */
    juce::AudioBuffer<float> renderOffline (std::int64_t numSamples);

    /** Renders the first numSamples of the song into a 24-bit stereo WAV file. The file is
        written beside the target first and takes its place only when complete; on failure
        error says why and any older file stays as it was. Message thread, device stopped. */
    bool exportMix (const juce::File& file, std::int64_t numSamples, juce::String& error);

    /** Adds a stem after the others; the song is as long as its longest stem. Message thread,
        with the device callback stopped. */
    void addStem (std::unique_ptr<Stem> stem);

    /** The audio workers prepare asks for, and how it starts them; benchmarks and tests change
        them before a prepare. Message thread, with the device callback stopped. */
    void setRenderWorkers (int workers, StemRenderPool::ThreadStarter starter = {});

    /** Play, seek, loop and the play head, shared with the device's thread. */
    StemTransport& getTransport() noexcept { return transport; }
    const StemTransport& getTransport() const noexcept { return transport; }

    /** The stems in load order. The list changes only while no device callback runs. */
    const std::vector<std::unique_ptr<Stem>>& getStems() const noexcept { return stems; }
    /** The song's length in samples at the session rate (its longest stem); 0 without stems. */
    std::int64_t getLength() const noexcept { return length; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The largest chunk a processor is handed, as the last prepare set it. */
    int getBlockSize() const noexcept { return blockSize; }
    /** Whether the stems are exactly the demo song's files. */
    bool holdsDemoSong() const noexcept { return isDemo; }
    /** The demo song this session recognises. */
    const DemoSong& getDemo() const noexcept { return demo; }
    /** The play head every stem's processor reads while the device renders. */
    const Head& getHead() const noexcept { return head; }

    /** The block of the offline render and the export. */
    static constexpr int kExportBlock = 512;

private:
    void renderChunk (float* const* outputs, int numOutputChannels, int offset, int m, std::int64_t position,
                      bool fromSong) noexcept;
    StemLoadResult fail (StemLoadResult result, const juce::String& message);

    /** Runs the song from its start with the loop off, handing each rendered block of at most
        kExportBlock samples to sink until count samples are done or sink returns false, then
        puts play, loop and any pending seek back. */
    void renderSong (std::int64_t count, const std::function<bool (const juce::AudioBuffer<float>&, int)>& sink);

    ProcessorFactory factory;
    DemoSong demo;
    bool isDemo = false;
    std::vector<std::unique_ptr<Stem>> stems;
    Head head;
    juce::MidiBuffer midi;
    StemTransport transport;
    std::int64_t length = 0;
    double sampleRate = 48000.0;
    std::int32_t blockSize = 512;
    int renderWorkers = StemRenderPool::defaultWorkerCount();
    StemRenderPool::ThreadStarter renderThreadStarter;
    std::unique_ptr<StemRenderPool> pool; // null: the serial render

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemSession)
};
} // namespace sennwick::standalone
