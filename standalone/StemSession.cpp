/*
 * Mixes a set of stems into the device's output, with one processor per stem. The message thread
 * adds stems and then calls prepare, which sizes the scratch buffers and builds the worker pool;
 * render relies on both. On the audio thread, render takes position, play state and loop from the
 * transport and cuts the callback into chunks. renderChunk publishes the position in the shared
 * head, runs the stems through the pool or serially, and sums their scratch buffers. reset undoes
 * prepare but keeps the stems, so prepare has to run again before the next render.
 */
#include "standalone/StemSession.h"

#include "standalone/StemParameters.h"

#include <algorithm>

namespace sennwick::standalone
{
juce::Optional<juce::AudioPlayHead::PositionInfo> StemSession::Head::getPosition() const
{
    PositionInfo info;
    info.setTimeInSamples (position);
    // For example, position 96000 at a rate of 48000 gives 2.0 seconds.
    info.setTimeInSeconds ((double) position / sampleRate);
    info.setIsPlaying (playing);
    return info;
}

StemSession::StemSession (ProcessorFactory f, DemoSong d)
    : factory (std::move (f)), demo (std::move (d))
{
    // loadFolder calls the factory without checking it, and calling an empty std::function throws.
    if (! factory)
        factory = [] { return std::make_unique<SennwickAudioProcessor>(); };
}

StemSession::~StemSession()
{
    // Members are destroyed in reverse order, so head goes before stems: the processors must let
    // go of it here first.
    reset();
}

void StemSession::prepare (double rate, int block)
{
    // The old pool goes first, so no worker exists while the buffers are resized; a new one is
    // built below for the current number of stems.
    pool.reset();
    sampleRate = rate;
    head.sampleRate = rate;
    // A block size of 0 would make every chunk in render empty, and its loop would never advance.
    blockSize = std::max (1, block);
    for (auto& stem : stems)
    {
        const int inputs = std::clamp (stem->samples.getNumChannels(), 1, 2);
        stem->processor->setPlayConfigDetails (inputs, 2, rate, blockSize);
        stem->processor->setPlayHead (&head);
        stem->processor->prepareToPlay (rate, blockSize);
        if (stem->scratch.getNumChannels() != 2 || stem->scratch.getNumSamples() != blockSize)
            stem->scratch.setSize (2, blockSize);
    }

    // Workers that cannot start leave the serial render, which gives the same mix.
    if (renderWorkers > 0 && stems.size() > 1)
    {
        try
        {
            auto made = std::make_unique<StemRenderPool> ((int) stems.size(), renderWorkers, renderThreadStarter);
            if (made->workerCount() > 0)
                pool = std::move (made);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
}

int StemSession::renderWorkerCount() const noexcept
{
    return pool != nullptr ? pool->workerCount() : 0;
}

void StemSession::render (float* const* outputs, int numOutputChannels, int n) noexcept
{
    // renderChunk adds to the outputs, so they have to start from silence. This also covers the
    // early return below.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], n);

    // Nothing to play: a pending seek waits for the song it was meant for.
    if (stems.empty() || length <= 0)
        return;

    // A negative value means that no seek is pending.
    if (const auto s = transport.takeSeek(); s >= 0)
        transport.setPosition (s);

    auto p = transport.position();
    // Read once, so one callback is either wholly playing or wholly stopped.
    const bool isPlaying = transport.isPlaying();

    for (int done = 0; done < n;)
    {
        int chunk = std::min (n - done, (int) blockSize);
        if (! isPlaying)
        {
            // While stopped, p does not move, but the processors still run on silence.
            renderChunk (outputs, numOutputChannels, done, chunk, p, false);
        }
        else
        {
            // The loop is read per chunk so that a change shows within one block. A region
            // that does not lie inside the song plays the whole song instead.
            const auto [ls, le] = transport.loop();
            const bool looped = 0 <= ls && ls < le && le <= length;
            const auto start = looped ? ls : 0, end = looped ? le : length;
            // A position outside the region, for instance after the loop was moved, jumps to the
            // region's start.
            const auto q = (p >= start && p < end) ? p : start;
            // A chunk never crosses the end. With a song of 1000 samples, no loop, p at 800 and n
            // and blockSize at 512, the first chunk is 200 samples, p wraps to 0, and a second
            // chunk of 312 leaves p at 312.
            chunk = (int) std::min<std::int64_t> (chunk, end - q);
            renderChunk (outputs, numOutputChannels, done, chunk, q, true);
            p = q + chunk;
            if (p >= end)
                p = start;
        }
        done += chunk;
    }
    transport.setPosition (p);
}

namespace
{
/** One chunk of the song as every stem renders it. */
struct Chunk
{
    const std::unique_ptr<StemSession::Stem>* stems;
    std::int64_t songLength;
    int m;
    std::int64_t position;
    bool fromSong;
};

void renderStem (void* chunk, int stem, juce::MidiBuffer& midiBuffer) noexcept
{
    const auto& c = *static_cast<const Chunk*> (chunk);
    c.stems[stem]->renderBlock (c.m, c.position, c.fromSong, c.songLength, midiBuffer);
}
} // namespace

void StemSession::renderChunk (float* const* outputs, int numOutputChannels, int offset, int m,
                               std::int64_t position, bool fromSong) noexcept
{
    // Every processor reads the head during its block: it is set before any of them runs and
    // left alone until all are done.
    head.position = position;
    head.playing = fromSong;
    Chunk chunk { stems.data(), length, m, position, fromSong };
    if (pool != nullptr)
        pool->run (&renderStem, &chunk, midi);
    else
        for (int i = 0; i < (int) stems.size(); ++i)
            renderStem (&chunk, i, midi);

    // Summing starts after the stems have rendered, and in stem order: float addition depends on
    // order, so the mix must not depend on which thread finishes first.
    const int outChannels = std::min (numOutputChannels, 2);
    for (auto& stem : stems)
        for (int ch = 0; ch < outChannels; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::add (outputs[ch] + offset, stem->scratch.getReadPointer (ch), m);
}

void StemSession::Stem::renderBlock (int m, std::int64_t position, bool fromSong, std::int64_t songLength,
                                     juce::MidiBuffer& midiBuffer) noexcept
{
    // The scratch still holds the processor's output from the previous chunk.
    scratch.clear (0, m);
    // With songLength 1000, position 900 and m 256, 100 samples are copied and 156 stay silent.
    // The bound is the song's length, not the stem's, so samples must already be padded to it, as
    // loadFolder does.
    const int c = fromSong ? (int) std::clamp<std::int64_t> (songLength - position, 0, m) : 0;
    for (int ch = 0; ch < std::min (samples.getNumChannels(), 2) && c > 0; ++ch)
        juce::FloatVectorOperations::copy (scratch.getWritePointer (ch), samples.getReadPointer (ch) + position, c);

    // A view of the first m samples; it refers to the scratch and allocates nothing.
    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, m);
    processor->processBlock (block, midiBuffer);
    // Events a processor leaves behind must not reach the next block that uses this buffer.
    midiBuffer.clear();
}

void StemSession::reset()
{
    // Workers must be gone before the processors they run are released.
    pool.reset();
    for (auto& stem : stems)
    {
        if (stem->processor == nullptr)
            continue;
        stem->processor->releaseResources();
        stem->processor->setPlayHead (nullptr);
    }
}

void StemSession::clear()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    reset();
    stems.clear();
    isDemo = false;
    length = 0;
    transport.rewind();
}

// The new stem has no scratch buffer yet and the pool was sized for the earlier count, so prepare
// must follow before render.
void StemSession::addStem (std::unique_ptr<Stem> stem)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    length = std::max (length, (std::int64_t) stem->samples.getNumSamples());
    stems.push_back (std::move (stem));
}

void StemSession::setRenderWorkers (int workers, StemRenderPool::ThreadStarter starter)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    renderWorkers = workers;
    renderThreadStarter = std::move (starter);
}

void StemSession::applyDemoPlacement()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! isDemo)
        return;

    for (auto& stem : stems)
    {
        auto& p = *stem->processor;
        // Stems are matched by content digest, so file names and load order do not matter.
        const auto entry = std::find_if (demo.stems.begin(), demo.stems.end(),
                                         [&] (const DemoStem& d) { return d.digest == stem->digest; });
        if (entry != demo.stems.end())
        {
            setPlainParameter (p, "x", entry->x);
            setPlainParameter (p, "z", entry->z);
            setPlainParameter (p, "width", entry->width);
            setPlainParameter (p, "erTrim", entry->erTrim);
            setPlainParameter (p, "tailTrim", entry->tailTrim);
            setPlainParameter (p, "output", entry->output);
        }
        // These settings are common to the song, so every stem gets them, even one without a
        // matching entry.
        setPlainParameter (p, "room", (float) demo.room);
        setPlainParameter (p, "size", demo.size);
        setPlainParameter (p, "bright", demo.bright);
        setPlainParameter (p, "amount", demo.amount);
        setPlainParameter (p, "seat", demo.seat);
        setPlainParameter (p, "array", (float) demo.array);
    }
}
} // namespace sennwick::standalone
