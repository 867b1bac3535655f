// StemSession's export: the offline render of the whole song and its export as a 24-bit
// stereo WAV file, in a file of its own beside StemSession.cpp, which renders for the device.
#include "standalone/StemSession.h"

#include "standalone/OfflineMixer.h"

#include <algorithm>

namespace sennwick::standalone
{
void StemSession::renderSong (std::int64_t count, const std::function<bool (const juce::AudioBuffer<float>&, int)>& sink)
{
    const bool wasPlaying = transport.isPlaying();
    const auto savedLoop = transport.loop();

    prepare (sampleRate, kExportBlock);
    transport.clearLoop();
    transport.setPosition (0);
    // A seek the user asked for before the export is where playback goes on afterwards.
    const auto savedSeek = transport.takeSeek();
    transport.setPlaying (true);

    // The stems run on worker threads, each with its own play head; the mix is the same,
    // sample for sample, as render would give block after block.
    const auto done = OfflineMixer (stems, sampleRate).render (length, count, sink);
    // Where render would have left the play head: back at the start after the whole song.
    transport.setPosition (done >= length ? 0 : done);

    transport.setPlaying (wasPlaying);
    transport.setLoop (savedLoop.start, savedLoop.end);
    if (savedSeek >= 0)
        transport.seek (savedSeek);
}

juce::AudioBuffer<float> StemSession::renderOffline (std::int64_t numSamples)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto count = std::clamp<std::int64_t> (numSamples, 0, length);
    juce::AudioBuffer<float> mix (2, (int) count);
    mix.clear();
    int written = 0;
    renderSong (count, [&] (const juce::AudioBuffer<float>& block, int n) {
        for (int ch = 0; ch < 2; ++ch)
            mix.copyFrom (ch, written, block, ch, 0, n);
        written += n;
        return true;
    });
    return mix;
}

bool StemSession::exportMix (const juce::File& file, std::int64_t numSamples, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto count = std::clamp<std::int64_t> (numSamples, 0, length);
    const auto cannotWrite = "cannot write " + file.getFullPathName();

    // The mix goes into a file beside the target, which takes the target's place only once it
    // is complete: a failed export leaves an older file as it was.
    juce::TemporaryFile temporary (file);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
    if (! stream->openedOk())
    {
        error = cannotWrite;
        return false;
    }

    juce::WavAudioFormat wav;
    auto* rawStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (rawStream, sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        error = "the WAV writer refused 24 bits";
        return false;
    }
    stream.release(); // the writer owns it now

    // Each block goes to the writer as it is rendered, so no more than a block of the mix is
    // held whatever the song's length.
    bool written = true;
    std::int64_t done = 0;
    renderSong (count, [&] (const juce::AudioBuffer<float>& block, int n) {
        written = writer->writeFromAudioSampleBuffer (block, 0, n) && rawStream->getStatus().wasOk();
        done += n;
        return written;
    });
    if (written && done == count && writer->flush())
    {
        rawStream->flush();
        written = rawStream->getStatus().wasOk();
    }
    else
    {
        written = false;
    }
    writer.reset();

    if (! written)
    {
        error = "write failed";
        return false;
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = cannotWrite;
        return false;
    }
    return true;
}
} // namespace sennwick::standalone
