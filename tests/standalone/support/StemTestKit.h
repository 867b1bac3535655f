#pragma once
// Helpers for the stem session's tests: processors that pass their input through and note
// what they were given, stem files written on the fly, and a scratch folder.
#include "platform/support/PipeWatchdog.h"
#include "standalone/StemSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace sennwick::standalone::testkit
{
/** One processBlock call as a processor saw it. */
struct BlockCall
{
    int numSamples = 0;
    std::int64_t position = 0;
    bool playing = false;
    float secondChannelPeak = 0;
};

/** A stem processor whose block leaves its input as it is and notes each call; the real
    processor's constructor still puts it on the stage. */
class PassThroughProcessor : public SennwickAudioProcessor
{
public:
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        BlockCall call;
        call.numSamples = buffer.getNumSamples();
        if (auto* head = getPlayHead())
            if (auto position = head->getPosition())
            {
                call.position = position->getTimeInSamples().orFallback (-1);
                call.playing = position->getIsPlaying();
            }
        call.secondChannelPeak = buffer.getMagnitude (1, 0, buffer.getNumSamples());
        calls.push_back (call);
        if (onBlock)
            onBlock();
    }

    std::vector<BlockCall> calls;
    std::function<void()> onBlock;
};

/** Makes processors as the standalone program does. */
inline std::unique_ptr<SennwickAudioProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<SennwickAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

inline std::unique_ptr<SennwickAudioProcessor> makePassThrough()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<PassThroughProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

inline PassThroughProcessor& passThrough (StemSession& session, size_t index)
{
    return static_cast<PassThroughProcessor&> (*session.getStems()[index]->processor);
}

/** A session with pass-through stems whose samples are given, prepared for blockSize. */
inline void addStem (StemSession& session, juce::AudioBuffer<float> samples)
{
    auto stem = std::make_unique<StemSession::Stem>();
    stem->name = "stem " + juce::String ((int) session.getStems().size() + 1);
    stem->samples = std::move (samples);
    stem->processor = makePassThrough();
    session.addStem (std::move (stem));
}

/** channels x length samples; sample i of channel c is value (c, i). */
inline juce::AudioBuffer<float> bufferOf (int channels, int length, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, value (c, i));
    return b;
}

/** A folder of its own below the temporary folder, deleted with everything in it. Named by a
    fresh uuid: test programs run side by side and would race for the same free name. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sennwick-stems-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File folder;
};

/** Writes a WAV, AIFF or FLAC file (by the extension) of the given samples. */
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits = 24)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

/** A file of a sine of the given length, rate and channel count (channel c at 220 (c + 1) Hz). */
inline void writeTone (const juce::File& file, double rate, int channels, int length, int bits = 24)
{
    writeAudio (file, bufferOf (channels, length, [rate] (int c, int i) {
                    return 0.25f * (float) std::sin (2 * juce::MathConstants<double>::pi * 220.0 * (c + 1) * i / rate);
                }),
                rate, bits);
}

/** A bare WAV header of 16-bit PCM that declares dataBytes of data, followed by bodyBytes
    bytes of silence: the reader believes the header. */
inline void writeWavHeader (const juce::File& file, int channels, int rate, int bits, std::uint32_t dataBytes, int bodyBytes)
{
    juce::MemoryOutputStream out;
    const int blockAlign = channels * bits / 8;
    out.write ("RIFF", 4);
    out.writeInt ((int) std::min<std::uint64_t> (std::uint64_t (dataBytes) + 36, 0xffffffffu));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, (size_t) bodyBytes);
    file.replaceWithData (out.getData(), out.getDataSize());
}

/** Runs JUCE's message manager for the test: every processor needs it. */
class SessionTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace sennwick::standalone::testkit
