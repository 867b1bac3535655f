#pragma once

#include "engine/CrossoverFilter.h"
#include "engine/DelayLine.h"
#include "engine/DelaySet.h"
#include "engine/EarlyReflections.h"
#include "engine/EngineParams.h"
#include "engine/EngineReadout.h"
#include "engine/FilterDesign.h"
#include "engine/GainRamp.h"
#include "engine/ImageSourceSearch.h"
#include "engine/LateTail.h"
#include "engine/PathComputation.h"
#include "engine/RampedBiquad.h"
#include "engine/RampedBiquadDouble.h"
#include "engine/RampedOnePole.h"
#include "engine/ReflectionList.h"
#include "engine/RoomModel.h"
#include "engine/Smoother.h"
#include "engine/TailCalibration.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sennwick::engine
{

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

    /** The tail's (same, cross) mixing gains that give the two outputs the array's coherence. */
    static std::array<float, 2> arrayCoherenceGains (int array) noexcept;

private:
    friend struct RoomEngineTestAccess; // the path computation's tests read its lists and references
    friend struct RoomEngineBenchAccess; // the engine benchmark times the control update on its own

    // Control side (RoomEngine.cpp).
    void updateControl() noexcept;
    void applyRoomToTail() noexcept;
    void setArray (int array, int rampSamples) noexcept;
    double tailEnergyAt1k() const noexcept;
    void setControlPoints() noexcept;
    void computeLongestPaths (double& longestPathMetres, double& largestGapMs, double& largestDecay);

    // Audio side (RoomEngineRender.cpp): one piece of at most one control block.
    void render (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    int renderTailInput (const float* dl, const float* dr, int n) noexcept;
    void renderTailUnits (int from, int to) noexcept;
    /** What the last pass over a piece does, decided once before the piece. */
    struct PiecePlan
    {
        std::array<bool, 4> leftSections {}, rightSections {}; // the direct sections that run
        bool stereo = true, tail = false, crossoverRamps = false, blend = false, plainOutput = false;
        bool directLanes = false; // both chains as lanes of one vector
    };
    void finishPiece (int from, int to, const PiecePlan& plan, float* outL, float* outR) noexcept;
    template <bool withTail, bool crossoverRamps, bool directLanes>
    void finishRun (int from, int to, const PiecePlan& plan, float* outL, float* outR) noexcept;

    // Path computation (RoomEnginePaths.cpp): places the source, designs the direct path, the
    // reflections and the sends, and writes the readout. recompute is called by updateControl
    // once per control block in which something moved; the others are its steps.
    void recompute (bool roomChanged, bool arrayChanged) noexcept;
    SourcePlacement placeSource (double x, double z, double width, double seat) const noexcept;
    SourceAim aimDirections (const Point3& source, const Point3& listener, double x, double aim) const noexcept;
    void findPaths (const std::array<Point3, 2>& channelSources, const Point3& listener, int channels) noexcept;
    void collectReflections (const Point3& channelSource, const Point3& listener, int channel, const SourceAim& aim,
                             double gainReference, ReflectionList* taps, std::array<UnitEnergy, 6>* energies,
                             double& minDelay, bool collectReadout, int delayOffset) noexcept;
    std::array<UnitShaping, 6> unitShaping (const std::array<UnitEnergy, 6>& energies, double airDbPerMetre) const noexcept;
    std::array<UnitFilters, 6> unitFilters (const std::array<UnitShaping, 6>& shaping) const noexcept;
    std::array<BandEnergies, 2> unitBandEnergies (const std::array<UnitEnergy, 6>& energies,
                                                  const std::array<UnitFilters, 6>& filters) const noexcept;
    std::array<double, 9> designPathFilters (double amplitude, double airDbPerMetre, double excessDistance,
                                             double nearFieldRatio, double aimGain) const noexcept;
    int extraPreDelaySamples (double z) const noexcept;

    enum SmootherIndex
    {
        smoothX, smoothZ, smoothWidth, smoothAim, smoothAir, smoothErTrim, smoothTailTrim,
        smoothOutput, smoothAmount, smoothSeat, smoothSize, smoothBright, smoothLevelLock,
        smootherCount
    };

    /** The filters of one input channel's direct path, in processing order. */
    struct DirectChain
    {
        RampedOnePole air;
        RampedBiquad firstStage;
        RampedBiquadDouble firstStageDouble;
        RampedBiquad secondStage;
    };

    /** A tail shelf: fixed coefficients and its two transposed-direct-form states. */
    struct TailShelf
    {
        BiquadCoeffs coeffs;
        float s1 = 0.0f, s2 = 0.0f;
    };

    /** The fixed frequencies the control update designs and evaluates sections at, and the
        tail shelf's fixed response there: they depend on the sample rate alone. */
    struct ControlPoints
    {
        std::array<FrequencyPoint, 9> bands {}; ///< kAnalysisBands, then 1 kHz (the broadband slot)
        FrequencyPoint at100 {}, unitLowShelf {}, unitHighShelf {}, aimShelf {}, air {};
        std::array<double, 8> tailShelfPower {}; ///< |tail shelf|^2 at the analysis bands
        double tailShelfPowerAt1k = 1.0;
    };

    double sampleRate = 48000.0;
    ControlPoints points {};
    int controlBlock = 256;
    bool highRate = false;
    bool initialised = false;
    int currentRoom = -1, currentArray = -1, currentEco = 0, currentMonitor = 0;
    int monitorCountdown = 0, bypassHold = 0;
    int channelMode = 2;

    std::array<Smoother, smootherCount> smoothers {};

    GainRamp directGain[2][2] {}; // [input channel][output channel]
    GainRamp erSend, tailSendLeft, tailSendRight;
    GainRamp monitorDirect, monitorWet, monitorMono;
    GainRamp coherenceSame, coherenceCross;
    GainRamp bypassMix;

    RoomModel model;
    double tailLoadedSize = -1.0, tailLoadedBright = -9.0;
    std::array<std::array<DelaySet, 2>, kRoomCount> delaySets {};
    TailCalibration tailCalibration {};

    std::array<DirectChain, 2> directChains {};

    EarlyReflections early;
    ReflectionList reflectionList {};
    std::array<ImageSourceList, 2> channelPaths {}; // the paths of each input channel's source
    ImageSourceSearch imageSearch {};

    // collectReflections' terms of the array's microphones (for micTermsArray).
    struct MicTerms { double offset, cosAngle, sinAngle, pattern, norm; };
    std::array<MicTerms, 2> micTerms {};
    int micTermsArray = -1000; // none yet

    // The tail's band weights of the loaded room (tailWeightsRoom, size, brightness) at this rate.
    bool tailWeightsValid = false;
    std::int32_t tailWeightsRoom = 0;
    double tailWeightsSize = 0.0, tailWeightsBright = 0.0;
    std::array<double, 8> tailWeights {};

    std::array<LateTail, 2> tails;
    std::array<TailShelf, 2> tailShelves {};
    float tailMatchGain = 1.0f;
    int tailRoom = -1;

    int crossfadeMode = 0; // 0 idle, 1 tail fading out, 2 new room's tail fading in
    int crossfadeCount = 0, crossfadeOutLength = 0, crossfadeInLength = 0;

    // Tail crossover: [0, 1] low pair, [2, 3] and [4, 5] the two high pairs.
    std::array<CrossoverFilter, 6> crossovers {};

    DelayLine preDelayLine;
    int preDelayOld = 1, preDelayNew = 1, preDelayFadeCount = 0, preDelayFadeLength = 0;

    bool erActive = false, tailActive = false;
    std::int64_t erIdleCount = 0, tailIdleCount = 0, erHold = 0, tailHold = 0;

    bool levelLockReferenceValid = false;
    LevelLockReference levelLockReference {};
    EngineReadout engineReadout {};

    // Scratch buffers of one control block, sized in prepare.
    std::vector<float> dryLeft, dryRight, wetLeft, wetRight, erInLeft, erInRight;
    std::vector<float> tailInput, tailFade, tailOut0, tailOut1; // the tail's input, fade-out gain and two unit outputs
    std::vector<float> sendGainsLeft, sendGainsRight; // the tail sends' gains of a piece while they ramp
};

/** 1.25 x the largest band decay of the six rooms at size 1.4 and brightness 1, in seconds:
    the longest tail the engine can ring out. Computed once per process. */
double maxRoomDecay();

} // namespace sennwick::engine
