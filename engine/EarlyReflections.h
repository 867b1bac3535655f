#pragma once

#include "engine/RampedBiquad.h"
#include "engine/RampedOnePole.h"
#include "engine/ReflectionList.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sennwick::engine
{

/** Renders a ReflectionList: every reflection is a tap on a delay line of the input,
    feeding one of six filter units (two shelves, an absorption low-pass and a short
    diffusion); units 0..2 go to the left wet output, 3..5 to the right. A new list is
    reached by a loudness-preserving crossfade in 32-sample segments.

    prepare() allocates (message thread); everything else runs on the engine's audio
    thread (or the probe's message thread) and allocates nothing. */
class EarlyReflections
{
public:
    /** One tap as it is rendered. A settled tap has fromDelay = toDelay and
        fromGain = toGain = weightFrom. While a crossfade runs, tap() gives its reads' current
        weights and steps, which the renderer keeps with the crossfade's terms. */
    struct Tap
    {
        std::uint32_t key = 0;
        int fromDelay = 1, toDelay = 1;
        float fromGain = 0.0f, toGain = 0.0f;
        float weightFrom = 0.0f, weightTo = 0.0f;
        float stepFrom = 0.0f, stepTo = 0.0f;
        float correlation = 1.0f;
        std::uint8_t unit = 0, channel = 0;
    };

    static constexpr int segmentLength = 32;
    static constexpr int coherenceTableSize = 4096;

    EarlyReflections();

    // A running crossfade's reads point into the renderer's own taps and lines.
    EarlyReflections (const EarlyReflections&) = delete;
    EarlyReflections& operator= (const EarlyReflections&) = delete;

    /** Sizes the input lines, unit buffers and diffusion lines for a rate, the longest tap
        delay and the largest block process() will get, then resets. */
    void prepare (double sampleRate, int maxTapDelay, int block);

    /** The correlation by delay difference (4096 floats, shared and never written while in
        use). Without one only equal delays count as correlated. */
    void setCoherenceTable (const float* table) noexcept { coherence = table; }

    /** Sets the interpolate flag of all 18 unit filter sections (rates above 96 kHz). */
    void setHighRate (bool highRate) noexcept;

    /** Silences the renderer and empties its taps. */
    void reset() noexcept;

    /** Takes a list at once, without a crossfade. */
    void loadTaps (const ReflectionList& list) noexcept;

    /** Moves taps and unit filters to a list over rampLength samples (a multiple of 32, at
        least 32). Reflections that moved by at most 2 samples glide as one tap unless the
        room or array changed. Must not be called while isCrossfading(). */
    void updateFilters (const ReflectionList& list, int rampLength, bool roomOrArrayChanged) noexcept;

    /** Adds n (at most the prepared block) samples of reflections into wetL and wetR.
        inR is read only when channels is 2. */
    void process (const float* inL, const float* inR, int channels, float* wetL, float* wetR, int n) noexcept;

    bool isCrossfading() const noexcept { return crossfadeLength > 0; }
    int crossfadeSamples() const noexcept { return crossfadeLength; }
    int tapCount() const noexcept { return count; }
    Tap tap (int i) const noexcept;
    int maxDelay() const noexcept { return maxTapDelay; }

private:
    // The two diffusion all-passes of a unit delay by one sample, so each keeps its last
    // written value as its whole line.
    static constexpr float diffusionCoefficient = 0.5f;

    struct Unit
    {
        RampedBiquad lowShelf, highShelf;
        RampedOnePole absorption;
        std::array<float, 2> diffused {};
    };

    void renderSettled (int w0, int offset, int samples) noexcept;
    void fadeUnits (int w, int offset, int len) noexcept;
    void groupTapsByUnit() noexcept;
    void groupFadeReads() noexcept;

    /** The correlation of a tap's two reads d samples apart. */
    float correlationAt (int d) const noexcept
    {
        if (d >= coherenceTableSize)
            return 0.0f;
        return coherence != nullptr ? coherence[d] : (d == 0 ? 1.0f : 0.0f);
    }
    struct UnitGroup; // four units as SIMD lanes, while they filter
    struct LaneRamps;
    void filterUnits (float* wetL, float* wetR, int n) noexcept;
    bool secondGroupIdle (const UnitGroup& group) const noexcept;
    template <bool second, bool withSteps>
    int wholeQuads (std::array<UnitGroup, 2>& groups, LaneRamps& ramps, float* wetL, float* wetR, int from, int to) noexcept;
    bool unitsRamp() const noexcept;
    bool interpolateUnitRamps (std::array<UnitGroup, 2>& groups) noexcept;
    void designUnits (const ReflectionList& list, int rampLength) noexcept;
    void classifyFade() noexcept;
    void crossfadeSegment() noexcept;
    void compactTaps() noexcept;

    double sampleRate = 48000.0;
    FrequencyPoint lowCorner {}, highCorner {}, absorptionCutoff {}; // the units' fixed frequencies at this rate
    int maxTapDelay = 1;
    int block = 1;
    int lineLength = 1;
    int writeIndex = 0;
    std::array<std::vector<float>, 2> inputLines;
    std::array<std::vector<float>, ReflectionList::unitCount> unitBuffers;
    std::array<Tap, ReflectionList::maxTaps> taps {};
    std::array<Tap, ReflectionList::maxTaps> rebuild {};
    int count = 0;
    // What settled taps read, by unit in tap order: unit u's are [unitTapStart[u],
    // unitTapStart[u + 1]). The counts are up to date while no crossfade runs, the reads once
    // renderSettled needs them.
    std::array<int, ReflectionList::unitCount + 1> unitTapStart {};
    struct SettledRead
    {
        int delay = 1;
        float gain = 0.0f;
        std::uint32_t channel = 0;
    };
    std::array<SettledRead, ReflectionList::maxTaps> settledReads {};
    bool settledReadsStale = false; // the taps settled since settledReads was filled
    // What a crossfade reads, by unit in tap order (unit u's are [fadeReadStart[u],
    // fadeReadStart[u + 1])): a tap's read at fromDelay or at toDelay, its input line, and where
    // the tap keeps that read's weight and step. Up to date while a crossfade runs.
    struct FadeRead
    {
        const float* line = nullptr;
        const float* weight = nullptr;
        const float* slope = nullptr;
        int delay = 1;
    };
    std::array<FadeRead, 2 * ReflectionList::maxTaps> fadeReads {};
    std::array<int, ReflectionList::unitCount + 1> fadeReadStart {};
    // Where each tap's first read is, how many taps were grouped, and whether every one of
    // them had both reads, with no tap dropped since.
    std::array<std::int16_t, ReflectionList::maxTaps> fadeReadOfTap {};
    bool fadeReadsEveryTapTwice = false;
    int fadeReadsTaps = 0;
    int crossfadeLength = 0;
    int crossfadePhase = 0;
    // The running crossfade's terms, laid out rule by rule (the rules of crossfadeSegment: reads
    // apart keeping the power, a plain glide at one delay, a fade in or out) and side by side for
    // two-lane arithmetic, each rule's run padded to whole pairs: the tap (-1 for padding), its
    // gains before and after and correlation, and its read weights (at fromDelay, at toDelay)
    // where the current segment ends.
    struct FadeTerms
    {
        enum Rule : std::size_t { keepsPower, glides, fades, ruleCount };
        static constexpr std::size_t slots = ReflectionList::maxTaps + ruleCount;
        using Column = std::array<double, slots>;
        alignas (16) Column A {}, B {}, r {}, endFrom {}, endTo {};
        // The reads' weights where the current segment starts and their steps, as rendered.
        using FloatColumn = std::array<float, slots>;
        alignas (16) FloatColumn weightFrom {}, weightTo {}, stepFrom {}, stepTo {};
        std::array<std::int16_t, slots> tap {};
        std::array<std::int16_t, ReflectionList::maxTaps> slotOfTap {};
        std::array<int, ruleCount + 1> ruleStart {};
    };
    FadeTerms fadeTerms {};
    const float* coherence = nullptr;
    std::array<Unit, ReflectionList::unitCount> units;
};

} // namespace sennwick::engine
