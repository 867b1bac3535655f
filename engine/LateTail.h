#pragma once

#include "engine/DelaySet.h"

#include <array>
#include <vector>

namespace sennwick::engine
{

struct RoomModel;

/** The three decay times a tail unit is fitted to, seconds. */
struct TailDecays
{
    float at150 = 1.0f, at1k = 1.0f, at6k = 1.0f;
};

/** A room model's decay at 150 Hz, 1 kHz and 6 kHz, interpolated from its octave bands. */
TailDecays tailDecaysOf (const RoomModel& model) noexcept;

/** One late-reverberation unit: four diffusing all-passes into a 16-line feedback delay
    network (each line a short all-pass and a long delay, two first-order shelves and a
    gain) with an orthonormal Hadamard feedback matrix.

    setup() allocates (message thread, in prepare); everything else is allocation-free and
    runs on the engine's audio thread. */
class LateTail
{
public:
    static constexpr int lineCount = 16;

    LateTail();

    /** Sizes the memories so that any set with these sums and diffuser length fits, then resets. */
    void setup (double sampleRate, int sumLong, int sumShort, int maxDiffuser);

    /** Lays the lines out for a set and clears the sound. Returns false, changing nothing,
        when the set does not fit the memories given to setup(). */
    bool setDelays (const DelaySet& set) noexcept;

    /** Clears the sound; lengths and filters stay. */
    void reset() noexcept;

    /** Fits each line's shelves and gain so the network decays in decay150 / decay1k /
        decay6k seconds at 150 Hz, 1 kHz and 6 kHz (values below 0.03 s count as 0.03 s). */
    void setDecay (float decay150, float decay1k, float decay6k) noexcept;
    void setDecay (const TailDecays& d) noexcept { setDecay (d.at150, d.at1k, d.at6k); }

    /** One sample in, one sample out. */
    float processSample (float input) noexcept;

    /** n samples in, n out; the same result as n calls of processSample. in and out may be
        the same buffer. Lines are worked on in place in segments, so each ring is touched as
        runs instead of one scattered sample per line per sample. */
    void processBlock (const float* in, float* out, int n) noexcept;

    const DelaySet& delays() const noexcept { return set; }

    /** Asks the memory for what the next n samples will read and write. With many engines on
        one thread a unit's lines are out of the caches by the time its next block comes; asked
        for at once, their first accesses do not wait for each other. Changes nothing else. */
    void prefetch (int n) const noexcept;

    /** The magnitude of line i's feedback path (shelves and gain; the in-line all-pass is
        lossless) at a frequency: below 1 everywhere for a decaying network. */
    double lineLoopGain (int line, double frequencyHz) const noexcept;

private:
    // Samples per segment of processBlock: every line's reads of one segment were written
    // before it starts as long as the segment is no longer than the shortest line.
    static constexpr int segmentCapacity = 128;

    /** A delay of exactly length samples in its memory: the slot a sample is read from is the
        slot its successor is written to. The first slots (as many as a segment can hold) are
        repeated after the last, so a segment's samples always lie side by side. */
    struct Ring
    {
        int base = 0, length = 1, repeated = 1, position = 0;

        /** Lays the ring out at base for a length; returns the memory it takes. */
        int place (int at, int newLength) noexcept;
        float* at (float* memory) const noexcept { return memory + base + position; }
        /** Stores one sample at the position (and its repeat) and steps on. */
        void push (float* memory, float x) noexcept;
        /** After a segment of m samples was stored at the position: the repeat and the
            slots it stands for agree again, and the position steps on. */
        void wrote (float* memory, int m) noexcept;
    };

    // One segment of processBlock: the diffusers into the lines' input, the Hadamard's first
    // spans over the long lines, then each group of four lines to its end.
    void diffuseSegment (const float* in, int m) noexcept;
    void spreadSegment (int m) noexcept;
    void groupSegment (std::size_t g, float* out, int m) noexcept;

    void setFitPoints() noexcept;
    void fitDecay (float decay150, float decay1k, float decay6k) noexcept;

    double sampleRate = 48000.0;
    // What the decay fit needs of the rate alone: the shelves' prewarped corners and the
    // cosine and sine of its three evaluation angles (150 Hz, 1 kHz, 6 kHz).
    double omegaLow = 0.0, omegaHigh = 0.0;
    std::array<double, 3> fitCos {}, fitSin {};
    DelaySet set;
    std::vector<float> longMemory, shortMemory, diffuserMemory;
    std::array<Ring, lineCount> longRings {}, shortRings {};
    std::array<Ring, 4> diffuserRings {};
    std::array<float, 4> diffuserCoefficients {};
    std::array<float, lineCount> loopGain {};
    // Shelf coefficients and states by line, laid out so the per-line loop vectorises.
    std::array<float, lineCount> lowB0 {}, lowB1 {}, lowA1 {}, highB0 {}, highB1 {}, highA1 {};
    std::array<float, lineCount> lowX1 {}, lowY1 {}, highX1 {}, highY1 {};
    std::array<float, lineCount> lineGain {};
    int segmentLimit = 1; // the shortest line or diffuser delay, capped at segmentCapacity

    // A segment's lines after the Hadamard's first spans, [line][sample], and the lines' input.
    alignas (64) std::array<float, lineCount * segmentCapacity> spread {};
    alignas (64) std::array<float, segmentCapacity> drive {};
};

} // namespace sennwick::engine
