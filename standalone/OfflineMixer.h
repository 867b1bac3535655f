#pragma once
#include "standalone/StemSession.h"

#include <functional>
#include <vector>

namespace sennwick::standalone
{
/** Renders a song's stems from its start for an export, as playback would (each stem through
    its own processor in blocks of StemSession::kExportBlock, summed in stem order), with the
    stems shared among worker threads: a run of blocks at a time, each stem on one thread with
    a play head of its own, the sum on the calling thread. The samples are exactly those of
    StemSession::render. The processors must be prepared for the export block. */
class OfflineMixer
{
public:
    using Sink = std::function<bool (const juce::AudioBuffer<float>&, int)>;

    /** threads counts the calling thread; 0 takes the machine's hardware threads. */
    OfflineMixer (std::vector<std::unique_ptr<StemSession::Stem>>& stems, double sampleRate, int threads = 0);

    /** Hands count samples of the mix (count <= songLength) to sink a block at a time until
        done or sink returns false; returns the samples handed over. Message thread. */
    std::int64_t render (std::int64_t songLength, std::int64_t count, const Sink& sink);

private:
    std::vector<std::unique_ptr<StemSession::Stem>>& stems;
    double sampleRate;
    int threadCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineMixer)
};
} // namespace sennwick::standalone
