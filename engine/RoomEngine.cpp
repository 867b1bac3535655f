// RoomEngine's life cycle and control side: prepare, reset, the control clock, the smoothers
// and the room, array, monitor and bypass changes. Its path computation and its per-sample
// audio work are in RoomEnginePaths.cpp and RoomEngineRender.cpp: one object, three sides
// that run at different rates, a file each.

#include "engine/RoomEngine.h"

#include "engine/CoherenceTableCache.h"
#include "engine/EngineClamps.h"
#include "engine/ListenerArray.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sennwick::engine
{
namespace
{

// Time constants of the thirteen smoothers, in smoother order.
constexpr double kSmootherSeconds[] = { 0.0125, 0.0125, 0.0125, 0.0125, 0.010, 0.010, 0.010,
                                        0.010,  0.010,  0.0125, 0.030,  0.030, 0.010 };

// A NaN fails the comparison, so it counts as outside the limit just as an infinity does.
bool isWithinSafetyLimit (float v) noexcept { return std::abs (v) <= 10000.0f; }

// Gives 256 samples per whole multiple of 48 kHz: 44100 / 48000 = 0.92 rounds to 1 and gives 256,
// 192000 gives 4 and 1024. The lower bound of 1 matters because process() takes positions modulo
// this value, and a rate of 16000 would otherwise round to a block of zero.
int controlBlockFor (double sampleRate) noexcept
{
    return int (std::max<std::int64_t> (1, nearestInteger (sampleRate / 48000.0))) * 256;
}

} // namespace

// Sets the crossover modes that setArray() later repeats, and computes the control points at the
// default 48 kHz; prepare() recomputes them for the real rate.
RoomEngine::RoomEngine()
{
    crossovers[0].mode = crossovers[1].mode = CrossoverFilter::lowPass;
    for (int i = 2; i < 6; ++i)
        crossovers[size_t (i)].mode = CrossoverFilter::highPass;
    setControlPoints();
}

void RoomEngine::setControlPoints() noexcept
{
    // The cached band weights are built from the shelf powers computed below, so they go stale
    // whenever the rate changes.
    tailWeightsValid = false;
    // The ninth slot is a fixed 1 kHz point that serves as the broadband reading.
    for (std::size_t f = 0; f < 9; ++f)
        points.bands[f] = frequencyPoint (f < 8 ? kAnalysisBands[f] : 1000.0, sampleRate);
    points.at100 = frequencyPoint (100.0, sampleRate);
    points.unitLowShelf = shelfCorner (300.0, sampleRate);
    points.unitHighShelf = shelfCorner (3000.0, sampleRate);
    points.aimShelf = shelfCorner (1800.0, sampleRate);
    points.air = airCutoff (8000.0, sampleRate);

    // This must stay the same design as the one applyRoomToTail() loads, or the level figures
    // would describe a shelf that the tail does not run. A gain of -4.77 dB is a power factor of
    // about 0.333.
    BiquadCoeffs tailShelf;
    designShelf (tailShelf, sampleRate, 2500.0, -4.77, false);
    const double shelfAt1k = biquadMagnitude (tailShelf, 1000.0, sampleRate);
    points.tailShelfPowerAt1k = shelfAt1k * shelfAt1k;
    for (std::size_t f = 0; f < 8; ++f)
    {
        const double h = biquadMagnitude (tailShelf, points.bands[f]);
        points.tailShelfPower[f] = h * h;
    }
}

RoomEngine::~RoomEngine() = default;

//==============================================================================
void RoomEngine::prepare (double newSampleRate, int)
{
    // 1. Rate, control clock and the precision of the direct chains.
    sampleRate = newSampleRate;
    controlBlock = controlBlockFor (sampleRate);
    // Strictly above 96 kHz: a 96 kHz session still runs the single-precision first stage.
    highRate = sampleRate > 96000.0;
    setControlPoints();
    for (auto& chain : directChains)
    {
        chain.air.interpolate = highRate;
        chain.firstStage.interpolate = highRate;
        chain.secondStage.interpolate = highRate;
        // Only the first stage that the rate does not use is given default coefficients here. The
        // one in use gets its coefficients from recompute(), which picks by the same flag.
        if (highRate)
            chain.firstStage.set (BiquadCoeffs {});
        else
            chain.firstStageDouble.set (BiquadCoeffsDouble {});
    }

    // 2. Coefficients.
    for (int i = 0; i < smootherCount; ++i)
        smoothers[size_t (i)].configure (sampleRate, controlBlock, kSmootherSeconds[i]);
    for (auto* r : { &directGain[0][0], &directGain[0][1], &directGain[1][0], &directGain[1][1], &erSend,
                     &tailSendLeft, &tailSendRight, &monitorDirect, &monitorWet, &monitorMono,
                     &coherenceSame, &coherenceCross, &bypassMix })
        r->configure (sampleRate);

    // 3. Delay sets of every room and channel.
    int sumLong = 0, sumShort = 0, maxDiffuser = 0;
    // The tails are sized for the largest set of any room and channel, so that a later room change
    // on the audio thread needs no more memory.
    for (int room = 0; room < kRoomCount; ++room)
        for (int channel = 0; channel < 2; ++channel)
        {
            auto& set = delaySets[size_t (room)][size_t (channel)];
            set = makeDelaySet (unsigned (room), sampleRate, channel);
            int l = 0, s = 0;
            for (int i = 0; i < 16; ++i)
            {
                l += set.longLengths[size_t (i)];
                s += set.shortLengths[size_t (i)];
            }
            // The maximum is taken over whole-set sums, not over single lines, because the sixteen
            // lines of a set are loaded together.
            sumLong = std::max (sumLong, l);
            sumShort = std::max (sumShort, s);
            for (int d : set.diffuserLengths)
                maxDiffuser = std::max (maxDiffuser, d);
        }

    // 4, 5. Calibration and tail memory.
    tailCalibration = processTailCalibration();
    for (auto& tail : tails)
        tail.setup (sampleRate, sumLong, sumShort, maxDiffuser);

    // 6. Longest reflection path, largest tail gap and decay over every room at its largest.
    double longestPath = 0.0, largestGap = 0.0, largestDecay = 0.0;
    // Must run before the early reflections, the pre-delay line and the hold times below, which
    // are all sized from its three results.
    computeLongestPaths (longestPath, largestGap, largestDecay);

    // 7-10. Early reflections.
    const int longestTap = int (std::ceil (sampleRate * longestPath / 343.0)) + 64;
    // Turns metres into samples at 343 m/s: a longest path of 34.3 m at 48 kHz is 4800 samples,
    // plus 64 spare.
    early.prepare (sampleRate, longestTap, std::max (controlBlock, 1));
    early.setCoherenceTable (CoherenceTableCache::tableFor (sampleRate));
    early.reset();
    early.setHighRate (highRate);

    // 11. Scratch buffers.
    for (auto* b : { &dryLeft, &dryRight, &wetLeft, &wetRight, &erInLeft, &erInRight, &tailInput, &tailFade, &tailOut0,
                      &tailOut1, &sendGainsLeft, &sendGainsRight })
        b->assign (size_t (controlBlock), 0.0f);

    // 12. Tail pre-delay line.
    preDelayLine.resize (int (std::ceil ((largestGap + 30.0) * 0.001 * sampleRate)) + 12);

    // 13. How long the reflections and the tail ring on after their sends close.
    erHold = std::int64_t (sampleRate * longestPath / 343.0 + 0.05 * sampleRate);
    // largestGap already contains the factor 0.45. With a gap of 10 ms and a decay of 2 s at 48
    // kHz this is 1920 + 240000 = 241920 samples.
    tailHold = std::int64_t ((30.0 + largestGap) * 0.001 * sampleRate + 2.5 * largestDecay * sampleRate);

    // Comes last: it clears initialised, so the next control update reloads the room, the delay
    // sets and the filters at the new rate.
    reset();
}

// Loads each room into a scratch model at size 1.4 and brightness 1, leaving the engine's own
// model alone, and searches reflections from the outermost source positions to both ends of the
// seat range. The results are upper figures for sizing memory, in metres, milliseconds and
// seconds.
void RoomEngine::computeLongestPaths (double& longest, double& largestGap, double& largestDecay)
{
    RoomModel scratch;
    ImageSourceList found {};
    longest = largestGap = largestDecay = 0.0;

    for (int room = 0; room < kRoomCount; ++room)
    {
        scratch.load (unsigned (room), 1.4, 1.0);
        for (float t : scratch.decaySeconds)
            largestDecay = std::max (largestDecay, double (t));
        // The same 0.45 share of the gap that the tail pre-delay uses in updateControl() and
        // recompute().
        largestGap = std::max (largestGap, 0.45 * scratch.gapMs);

        const auto& lay = scratch.layout;
        const Point3 listeners[] = { { lay.centreX, lay.seatFrontY, lay.earHeight },
                                     { lay.centreX, lay.seatBackY, lay.earHeight } };
        const int order = std::clamp (int (scratch.reflectionOrder), 1, 3);

        // Tries one source line at both sides of the stage. The argument extra is the source's
        // added pre-delay expressed as metres of path.
        auto trySource = [&] (double y, double extra)
        {
            double lo = 0.0, hi = 0.0;
            scratch.xRangeAt (y, 0.3, lo, hi);
            for (double s : { -1.0, 1.0 })
            {
                // A channel's source can stand two half widths from the centre, because
                // placeSource() adds position and width, each up to 1. The clamp to the room is
                // the one placeSource() applies.
                const Point3 source { std::clamp (lay.centreX + s * 2.0 * lay.halfWidth, lo, hi), y, lay.sourceHeight };
                for (const auto& listener : listeners)
                {
                    ImageSourceSearch::run (scratch, source, listener, order, found);
                    // Distances here go to the listener point, while collectReflections() measures
                    // to microphones offset from it; the extra 0.5 m is a margin on top.
                    for (int i = 0; i < found.count; ++i)
                        longest = std::max (longest, (found.sources[size_t (i)].image - listener).length() + 0.5 + extra);
                }
            }
        };

        trySource (lay.nearY, 0.0);
        trySource (lay.farY, 0.0);
        // Steps z from 0 to 0.6, the range in which the extra pre-delay is above zero.
        for (int step = 0; step <= 12; ++step)
        {
            const double z = 0.05 * step;
            // 10.29 m is 30 ms of travel at 343 m/s, faded out linearly towards z = 0.6. The added
            // 1/12 is the fade of one step (0.05 / 0.6), which covers depths between two steps. At
            // z = 0 the result is about 11.15 m.
            trySource (scratch.depthCoordinate (z), (1.0 - z / 0.6 + 1.0 / 12.0) * 10.29);
        }
    }
}

// Clears signal memory and progress counters but keeps what prepare() computed. With initialised
// false, the next control update jumps to its targets instead of ramping.
void RoomEngine::reset() noexcept
{
    early.reset();
    for (auto& tail : tails)
        tail.reset();
    preDelayLine.clear();
    for (auto& chain : directChains)
    {
        chain.air.clear();
        chain.firstStage.clear();
        chain.firstStageDouble.clear();
        chain.secondStage.clear();
    }
    for (auto& shelf : tailShelves)
        shelf.s1 = shelf.s2 = 0.0f;
    for (auto& x : crossovers)
        x.clear();
    crossfadeMode = 0;
    crossfadeCount = 0;
    // Marks that no room is loaded in the tails, so recompute() leaves their decay alone until
    // applyRoomToTail() has run.
    tailRoom = -1;
    initialised = false;
    erActive = tailActive = false;
    erIdleCount = tailIdleCount = 0;
    preDelayFadeCount = preDelayFadeLength = 0;
    // The engine's own reference key holds no sample rate, so this is what forces a fresh
    // reference after prepare() changed it.
    levelLockReferenceValid = false;
    currentRoom = currentArray = -1;
}

//==============================================================================
void RoomEngine::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                          std::int64_t timelinePosition) noexcept
{
    if (n <= 0)
        return;

    const int mode = inR != nullptr ? 2 : 1;
    if (mode != channelMode)
    {
        // Going between mono and stereo restarts the control state, since placement, gains and the
        // level-lock reference depend on the channel count. The audio memories are kept.
        channelMode = mode;
        initialised = false;
        levelLockReferenceValid = false;
    }

    int offset = 0;
    while (offset < n)
    {
        const std::int64_t block = controlBlock;
        const std::int64_t p = timelinePosition + offset;
        std::int64_t d = p % block;
        // The remainder of a negative position is negative in C++: at -10 with a block of 256 it
        // becomes 246, which leaves 10 samples up to the boundary at 0.
        if (d < 0)
            d += block;

        std::int64_t len = 0;
        // In the middle of a block only the rest of it is rendered, with no control update. A call
        // of 600 samples from position 0 gives pieces of 256, 256 and 88; the next call starts at
        // 600 and first finishes the remaining 168.
        if (d != 0 && initialised)
        {
            len = block - d;
        }
        else
        {
            updateControl();
            const std::int64_t b = controlBlock;
            std::int64_t r = p % b;
            if (r < 0)
                r += b;
            // An uninitialised engine may start off the grid: at position 100 the first piece is
            // 156 samples long, and later updates fall on the boundaries again.
            len = b - r;
        }

        len = std::min<std::int64_t> (len, n - offset);
        render (inL + offset, inR != nullptr ? inR + offset : nullptr, outL + offset, outR + offset, int (len));
        offset += int (len);
    }

    // Four samples of each output at a time: |x| <= 10000 fails for a NaN as the scalar test does.
    bool safe = true;
    int i = 0;
    for (; i + 4 <= n && safe; i += 4)
    {
        const auto within = [] (const Float4& v) { return std::experimental::abs (v) <= 10000.0f; };
        safe = std::experimental::all_of (within (load4 (outL + i)) && within (load4 (outR + i)));
    }
    // Checks the one to three samples left over when n is not a multiple of four.
    for (; i < n && safe; ++i)
        safe = isWithinSafetyLimit (outL[i]) && isWithinSafetyLimit (outR[i]);

    // One bad sample silences the whole call and resets the engine, because a NaN held in a filter
    // or delay memory would keep coming back.
    if (! safe)
    {
        reset();
        std::fill_n (outL, n, 0.0f);
        std::fill_n (outR, n, 0.0f);
    }
}

//==============================================================================
void RoomEngine::updateControl() noexcept
{
    // Runs at each control block boundary and on the first block after a reset. Targets are set
    // first, then the discrete choices and the smoothers, since recompute() reads both. The
    // initialised flag is raised only at the very end, because the steps before it use it to
    // choose between jumping and ramping.
    const auto& p = params;

    // 1. Clamped targets; a NaN takes the row's lower bound.
    smoothers[smoothX].target = clampValue (p.x, -1.0f, 1.0f);
    smoothers[smoothZ].target = clampValue (p.z, 0.0f, 1.0f);
    smoothers[smoothWidth].target = clampValue (p.width, 0.0f, 1.0f);
    smoothers[smoothAim].target = clampValue (p.aim, 0.0f, 1.0f);
    smoothers[smoothAir].target = clampValue (p.air, 0.0f, 2.0f);
    smoothers[smoothErTrim].target = clampValue (p.erTrim, -30.0f, 6.0f);
    smoothers[smoothTailTrim].target = clampValue (p.tailTrim, -30.0f, 6.0f);
    smoothers[smoothOutput].target = clampValue (p.output, -24.0f, 12.0f);
    smoothers[smoothAmount].target = clampValue (p.amount, 0.0f, 1.0f);
    smoothers[smoothSeat].target = clampValue (p.seat, 0.0f, 1.0f);
    smoothers[smoothSize].target = engineSize (p.size);
    smoothers[smoothBright].target = engineBright (p.bright);
    smoothers[smoothLevelLock].target = p.levelLock != 0 ? 1.0f : 0.0f;

    // 2. Discrete choices; anything out of range is the first choice.
    const int room = engineRoomIndex (p.room);
    const int array = engineArrayIndex (p.array);
    const int monitor = engineMonitorMode (p.monitor);
    const int eco = engineEcoFlag (p.eco);
    bool roomChanged = false, arrayChanged = false, changed = false;

    // 3. Room, array and Eco.
    if (! initialised)
    {
        for (auto& s : smoothers)
            s.jump();
        currentRoom = room;
        currentArray = array;
        currentEco = eco;
        // The model must be loaded before applyRoomToTail(), which takes the decays from it.
        model.load (unsigned (room), smoothers[smoothSize].value, smoothers[smoothBright].value);
        applyRoomToTail();
        const auto gains = arrayCoherenceGains (currentArray);
        coherenceSame.jumpTo (gains[0]);
        coherenceCross.jumpTo (gains[1]);
        setArray (currentArray, 1);
        // The same formula as in recompute(), so the recompute of this first block finds its
        // target already in place and starts no fade. A gap of 20 ms at 48 kHz gives 9 ms, or 432
        // samples.
        const int base = int (std::max<std::int64_t> (1, nearestInteger (0.45 * model.gapMs * 0.001 * sampleRate)));
        const double zValue = smoothers[smoothZ].value;
        const int extra = int (nearestInteger (std::max (0.0, 1.0 - std::max (zValue, 0.0) / 0.6)
                                               * enginePreDelayMs (p.preDelayMs) * 0.001 * sampleRate));
        preDelayOld = preDelayNew = base + extra;
        changed = true;
    }
    else
    {
        // step() stands on the left of the || on purpose: the other way round, the first moving
        // smoother would stop the rest from advancing.
        for (auto& s : smoothers)
            changed = s.step() || changed;

        const bool tapCrossfade = early.isCrossfading();

        // A room change waits until both the tail's and the taps' crossfades are over. It is not
        // lost, because the comparison is made again at each control update.
        if (room != currentRoom && crossfadeMode == 0 && ! tapCrossfade)
        {
            currentRoom = room;
            model.load (unsigned (room), smoothers[smoothSize].value, smoothers[smoothBright].value);
            // A sounding tail keeps its old delays while it fades out over 0.35 s (16800 samples
            // at 48 kHz), and the new one fades in over eight control blocks. A silent tail can
            // take the new room at once.
            if (tailActive)
            {
                crossfadeMode = 1;
                crossfadeCount = 0;
                crossfadeOutLength = int (0.35 * sampleRate);
                crossfadeInLength = 8 * controlBlock;
            }
            else
            {
                applyRoomToTail();
            }
            roomChanged = changed = true;
        }

        if (array != currentArray && ! tapCrossfade)
        {
            currentArray = array;
            arrayChanged = changed = true;
        }

        if (eco != currentEco)
        {
            currentEco = eco;
            changed = true;
        }
    }

    // 4. Monitor ramps.
    if (monitor == currentMonitor && initialised)
    {
        if (monitorCountdown > 0)
            monitorCountdown = std::max (0, monitorCountdown - controlBlock);
        // The countdown starts at four blocks when the mode changes, so it reaches zero at the
        // fourth update after that, when the ramps have run their full length.
        if (monitorCountdown == 0)
        {
            monitorDirect.settle();
            monitorWet.settle();
            monitorMono.settle();
        }
    }
    else
    {
        currentMonitor = monitor;
        monitorCountdown = 4 * controlBlock;
        // Mode 2 mutes the direct sound, 3 the reverberation and 4 both; mode 1 turns on the mono
        // sum.
        const float direct = (monitor == 2 || monitor == 4) ? 0.0f : 1.0f;
        const float wet = (monitor == 3 || monitor == 4) ? 0.0f : 1.0f;
        const float mono = monitor == 1 ? 1.0f : 0.0f;
        if (initialised)
        {
            monitorDirect.rampTo (direct, 4 * controlBlock);
            monitorWet.rampTo (wet, 4 * controlBlock);
            monitorMono.rampTo (mono, 4 * controlBlock);
        }
        else
        {
            monitorDirect.jumpTo (direct);
            monitorWet.jumpTo (wet);
            monitorMono.jumpTo (mono);
        }
    }

    // 5. Bypass: a switch fades over four control blocks; a further switch within them waits.
    const float b = p.bypass != 0 ? 1.0f : 0.0f;
    if (! initialised)
    {
        bypassMix.jumpTo (b);
        bypassHold = 0;
    }
    else if (bypassHold > 0)
    {
        bypassHold = std::max (0, bypassHold - controlBlock);
    }
    else if (b == bypassMix.target)
    {
        bypassMix.settle();
    }
    else
    {
        bypassMix.rampTo (b, 4 * controlBlock);
        // Three blocks, not four: the next three updates count this down to zero, and the fourth,
        // at which the ramp is complete, may settle it or start the next switch.
        bypassHold = 3 * controlBlock;
    }

    // 6. Paths.
    if (changed)
    {
        recompute (roomChanged, arrayChanged);
    }
    else
    {
        for (auto& row : directGain)
            for (auto& g : row)
                g.settle();
        erSend.settle();
        tailSendLeft.settle();
        tailSendRight.settle();
        if (early.isCrossfading())
        {
            coherenceSame.settle();
            coherenceCross.settle();
        }
    }

    // 7. The first block after a reset starts where everything is going.
    if (! initialised)
    {
        // recompute() has just set these up as ramps; jumping puts them at their targets before
        // the first sample is rendered.
        for (auto& row : directGain)
            for (auto& g : row)
                g.jump();
        erSend.jump();
        tailSendLeft.jump();
        tailSendRight.jump();
        // Loads the full tap list even when recompute() only updated filters, as happens after a
        // mono/stereo switch with erActive still set.
        early.loadTaps (reflectionList);
        initialised = true;
    }
}

// Loads delays, decays, shelf and match gain of the current room into both tail units. The model
// must already hold that room. The size and brightness are noted so that recompute() calls
// setDecay() again only when one of them moves.
void RoomEngine::applyRoomToTail() noexcept
{
    const int room = engineRoomIndex (currentRoom);
    const TailDecays decays = tailDecaysOf (model);

    for (int unit = 0; unit < 2; ++unit)
    {
        auto& tail = tails[size_t (unit)];
        tail.setDelays (delaySets[size_t (room)][size_t (unit)]);
        tail.setDecay (decays);
        auto& shelf = tailShelves[size_t (unit)];
        designShelf (shelf.coeffs, sampleRate, 2500.0, -4.77, false);
        shelf.s1 = shelf.s2 = 0.0f;
    }

    tailRoom = currentRoom;
    tailMatchGain = float (tailCalibration[size_t (room)].matchGain);
    tailLoadedSize = model.size;
    tailLoadedBright = model.brightness;
}

// Solves for two gains whose squares add up to 1 and whose doubled product is the wanted coherence
// a. For a = 0.6, d is 0.1 and the gains are about 0.949 and 0.316, whose doubled product is 0.6;
// a = 0 gives 1 and 0, no mixing at all.
std::array<float, 2> RoomEngine::arrayCoherenceGains (int array) noexcept
{
    const auto& spec = kArraySpecs[size_t (engineArrayIndex (array))];
    const double a = clampValue (double (spec.coherence), 0.0, 0.99);
    const double d = (1.0 - std::sqrt (1.0 - a * a)) / 2.0;
    return { float (std::sqrt (1.0 - d)), float (std::sqrt (d)) };
}

void RoomEngine::setArray (int array, int rampSamples) noexcept
{
    const auto& spec = kArraySpecs[size_t (engineArrayIndex (array))];
    // Capping the crossover at 0.45 of the sample rate keeps the tangent away from its pole at
    // half the rate; at the cap g is about 6.3.
    const float g = float (std::tan (std::min (0.45 * sampleRate, double (spec.crossover)) * std::numbers::pi / sampleRate));
    const float k = 1.4142135f;
    for (int i = 0; i < 6; ++i)
    {
        auto& x = crossovers[size_t (i)];
        x.mode = i < 2 ? CrossoverFilter::lowPass : CrossoverFilter::highPass;
        x.setTargets (g, k, rampSamples);
    }
}

// Scales the calibrated 1 kHz energy by the ratio of the model's decay to the decay it was
// calibrated at: 1.4 times the decay gives 1.4 times the energy. The floor of 0.001 prevents a
// division by zero.
double RoomEngine::tailEnergyAt1k() const noexcept
{
    const auto& cal = tailCalibration[size_t (engineRoomIndex (currentRoom))];
    return model.decayAt (1000.0) / std::max (cal.decay1k, 0.001) * cal.energy1k;
}

const EngineReadout& RoomEngine::readout() const noexcept { return engineReadout; }
int RoomEngine::controlBlockSize() const noexcept { return controlBlock; }
double RoomEngine::currentSampleRate() const noexcept { return sampleRate; }

double maxRoomDecay()
{
    // A function-local static is initialised once, on the first call, and the language makes that
    // safe across threads. Later calls only return the value.
    static const double decay = []
    {
        RoomModel m;
        double largest = 0.0;
        for (int room = 0; room < kRoomCount; ++room)
        {
            m.load (unsigned (room), 1.4, 1.0);
            for (float t : m.decaySeconds)
                largest = std::max (largest, double (t));
        }
        return 1.25 * largest;
    }();
    return decay;
}

} // namespace sennwick::engine
