#pragma once

namespace sennwick::engine
{

/** The process-wide coherence tables, one per sample rate: entry i is the correlation of a
    broadband signal with its copy i samples later (entry 0 is 1). Tables are built on first
    request, never change afterwards and live until process exit, so engines keep plain
    pointers to them and read them on the audio thread without a lock. */
class CoherenceTableCache
{
public:
    static constexpr int tableSize = 4096;

    /** The table for this exact sample rate, built and added when missing. Message thread
        (an engine's prepare); takes the cache's lock. */
    static const float* tableFor (double sampleRate);

    /** Fills tableSize entries for the sample rate (no caching). */
    static void buildTable (double sampleRate, float* table) noexcept;

    /** How many tables the cache holds. */
    static int tableCount();
};

} // namespace sennwick::engine
