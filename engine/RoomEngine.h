#pragma once

#include "engine/EngineParams.h"

#include <cstdint>

namespace sennwick::engine
{

struct EngineReadout;

/** Renders one track into a simulated room for one plug-in instance.

    The owner writes `params` whole before every call of process(); the engine reads nothing
    else from outside and reports back only through readout(). The engine is neither copied
    nor moved and has no virtual operations.

    Threads: process() and reset() belong to the owner's audio thread; prepare() runs on the
    message thread while the audio thread is not inside process(). A probe engine lives
    entirely on the message thread. */
class RoomEngine
{
public:
    /** The parameter block, written whole by the owner before each process(). */
    EngineParams params;

    /** Builds the engine at 48 kHz with the default parameters; usable after prepare(). */
    RoomEngine();
    ~RoomEngine();

    RoomEngine (const RoomEngine&) = delete;
    RoomEngine& operator= (const RoomEngine&) = delete;
    RoomEngine (RoomEngine&&) = delete;
    RoomEngine& operator= (RoomEngine&&) = delete;

    /** Sizes and computes everything that depends on the sample rate, then resets.
        maxBlock is the host's largest block; buffers are sized by the control block instead. */
    void prepare (double sampleRate, int maxBlock);

    /** Renders n samples. inR is null for a mono input; the outputs may alias the inputs.
        timelinePosition is the 64-bit sample index of the first sample; control blocks are
        aligned to it. Audio thread; allocates nothing. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n,
                  std::int64_t timelinePosition) noexcept;

    /** Clears all audio state; the next block starts uninitialised (everything jumps). */
    void reset() noexcept;

    /** The last placement and level figures, rewritten by every control update that changed
        something. Read on the thread that calls process(). */
    const EngineReadout& readout() const noexcept;

    /** Samples per control block at the prepared rate: 256 at 44.1/48 kHz, 512 at 88.2/96 kHz. */
    int controlBlockSize() const noexcept;

    /** The prepared sample rate (48000 before prepare()). */
    double currentSampleRate() const noexcept;

private:
    double sampleRate = 48000.0;
    int controlBlock = 256;
    int channelMode = 2;
};

/** 1.25 x the largest band decay of the six rooms at size 1.4 and brightness 1, in seconds:
    the longest tail the engine can ring out. Computed once per process. */
double maxRoomDecay();

} // namespace sennwick::engine
