// RoomEngine's path computation: placement, direct path, reflections, sends and the readout.
// The engine's state is one object, but its work has three sides that run at different rates,
// and each fills a file of its own: the control side (RoomEngine.cpp), this one (once per
// control block in which something moved) and the per-sample audio work (RoomEngineRender.cpp).
// Runs on the engine's audio thread (or the probe's message thread); allocates nothing.

#include "engine/RoomEngine.h"

#include "engine/EngineClamps.h"
#include "engine/ListenerArray.h"
#include "engine/SharedResultCache.h"
#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace sennwick::engine
{

namespace
{
    // Must match the 343 that prepare() divides by; a lower value here would produce delays longer
    // than the tap line was sized for.
    constexpr double speedOfSound = 343.0;

    // The floor turns zero energy into -200 dB instead of minus infinity.
    double powerToDb (double e) noexcept { return 10.0 * std::log10 (std::max (e, 1e-20)); }

    // -30 dB, the lower end of both trim ranges, means off and gives exactly zero, while -20 dB
    // gives 0.1.
    float trimGain (double db) noexcept { return db > -30.0 ? float (std::pow (10.0, db / 20.0)) : 0.0f; }

    // The level-lock reference is a pure function of these; every engine of a stage with the
    // same room, size, brightness, seat, array and source shape builds the same one (all of
    // them at once, block after block, while the stage's size moves), so it is shared.
    struct ReferenceKey
    {
        // Whatever changes the reference energies must be a field here, or engines with different
        // settings would share a wrong result. Unlike the engine's own key, this one includes the
        // sample rate.
        double sampleRate, size, brightness, seat, width, aim, air;
        std::int32_t room, array, channels, eco;
    };
    // Proves that the struct has no padding, whose bytes would be indeterminate and could make
    // equal keys differ when they are handled as raw memory.
    static_assert (sizeof (ReferenceKey) == 7 * 8 + 4 * 4);

    struct ReferenceEnergies
    {
        std::array<BandEnergies, 2> direct, reflections;
        std::array<double, 2> tail;
    };

    // constinit rules out dynamic initialisation, so the cache is usable before any static
    // constructor has run.
    constinit SharedResultCache<ReferenceKey, ReferenceEnergies, 32> sharedReferences;
} // namespace

// Turns normalised controls into positions in metres and pans. recompute() uses it twice: with the
// live values, and with x = z = 0 for the level-lock reference, so it must not depend on anything
// that differs between the two beyond its arguments.
SourcePlacement RoomEngine::placeSource (double x, double z, double width, double seat) const noexcept
{
    const RoomLayout& lay = model.layout;
    SourcePlacement out;
    out.listener = { lay.centreX, lay.seatFrontY + (lay.seatBackY - lay.seatFrontY) * seat, lay.earHeight };

    // Depth 0 on the centre line is the reference place. Its distance to the listener is where the
    // direct gain equals 1.
    const double yFront = model.depthCoordinate (0.0);
    const double yS = model.depthCoordinate (z);
    const double xOffset = lay.halfWidth * x;
    out.source = { lay.centreX + xOffset, yS, lay.sourceHeight };

    const double dy = yS - out.listener.y;
    const double h2 = (lay.sourceHeight - lay.earHeight) * (lay.sourceHeight - lay.earHeight);
    // Measured from the centre of the source before any clamping to the room; only the channel
    // positions below are clamped.
    out.distance = std::sqrt (dy * dy + xOffset * xOffset + h2);
    out.frontDistance = std::sqrt ((yFront - out.listener.y) * (yFront - out.listener.y) + h2);
    // Zero is straight ahead and positive angles lie towards larger x: 2 m aside and 2 m ahead is
    // 45 degrees.
    out.azimuthDeg = std::atan2 (xOffset, dy) * 180.0 / std::numbers::pi;

    // The angle of the stage's edge seen from the seat, which corresponds to full pan. With a half
    // width of 2 m at 2 m distance it is 45 degrees, so a channel 1 m off centre at that depth
    // pans to 26.6 / 45 = 0.59.
    const double edge = std::atan2 (lay.halfWidth, yFront - out.listener.y);
    double lo = 0.0, hi = 0.0;
    model.xRangeAt (yS, 0.3, lo, hi);

    const int channels = channelMode == 2 ? 2 : 1;
    for (int i = 0; i < channels; ++i)
    {
        const double s = channels == 1 ? 0.0 : (i == 0 ? -1.0 : 1.0);
        // Width spreads the two channels around x: with x = 0.5 and width = 0.5 they stand at 0
        // and at one half width.
        const double xc = (s * width + x) * lay.halfWidth;
        // The angle is taken of the absolute offset and then given its sign, so left and right
        // mirror exactly. The zero case is needed because atan2 of 0 and a negative dy would be
        // pi, a hard pan for a centred source.
        const double pan = xc == 0.0 ? 0.0 : std::copysign (std::atan2 (std::abs (xc), dy), xc);
        out.channelPans[std::size_t (i)] = edge != 0.0 ? std::clamp (pan / edge, -1.0, 1.0) : 0.0;
        out.channelPositions[std::size_t (i)] = { std::clamp (xc + lay.centreX, lo, hi), yS, lay.sourceHeight };
    }

    // A mono source fills the second entry too, so readers of both channels, such as the gain loop
    // and the readout, find defined values.
    if (channels == 1)
    {
        out.channelPans[1] = out.channelPans[0];
        out.channelPositions[1] = out.channelPositions[0];
    }

    return out;
}

// Starts from the horizontal direction towards the listener and turns it by aim times 180 degrees
// both ways: 0 faces the listener and 1 faces directly away.
SourceAim RoomEngine::aimDirections (const Point3& source, const Point3& listener, double x, double aim) const noexcept
{
    const Point3 u = unitVector ({ listener.x - source.x, listener.y - source.y, 0.0 });
    const double sx = x < 0.0 ? -1.0 : 1.0;
    // Together with sx this picks the sense of rotation so that the outward direction turns
    // towards the source's own side of the stage, whether the listener lies at smaller or larger
    // y.
    const double sy = -u.y >= 0.0 ? 1.0 : -1.0;
    const double c = std::cos (aim * std::numbers::pi);
    const double s = std::sin (aim * std::numbers::pi) * sy * sx;

    SourceAim out;
    out.outward = unitVector ({ c * u.x - s * u.y, s * u.x + c * u.y, 0.0 });
    out.inward = unitVector ({ c * u.x + s * u.y, c * u.y - s * u.x, 0.0 });
    // Both directions weigh 0.5 at the centre and the outward one reaches 1 at |x| = 0.1; x = 0.05
    // gives 0.75. As the two are equal at x = 0, the change of side there causes no jump.
    out.outwardWeight = 0.5 + 0.5 * std::min (std::abs (x) / 0.1, 1.0);
    return out;
}

// Fills channelPaths, which collectReflections() then reads. Each call overwrites the previous
// result, so the reference's reflections have to be collected before the paths of the live
// placement are searched.
void RoomEngine::findPaths (const std::array<Point3, 2>& channelSources, const Point3& listener, int channels) noexcept
{
    // The walls and the listener's side of the search stay while only the source moves.
    if (! imageSearch.holds (model, listener))
        imageSearch.prepare (model, listener);
    if (channels == 2)
        imageSearch.searchPair (channelSources[0], channelSources[1], model.reflectionOrder, channelPaths[0], channelPaths[1]);
    else
        imageSearch.search (channelSources[0], model.reflectionOrder, channelPaths[0]);
}

// Turns one channel's paths into taps, unit energies and readout points. It adds to the tap list
// and the energies, so the caller clears both first and passes channel 0 before channel 1. A null
// taps or energies pointer skips that output.
void RoomEngine::collectReflections (const Point3& channelSource, const Point3& listener, int channel, const SourceAim& aim,
                                     double gainReference, ReflectionList* taps, std::array<UnitEnergy, 6>* energies,
                                     double& minDelay, bool collectReadout, int delayOffset) noexcept
{
    const ImageSourceList& imageSources = channelPaths[std::size_t (channel)];
    // Delays are counted from the arrival of the direct sound, not from emission.
    const double directDistance = (channelSource - listener).length();
    if (collectReadout)
        engineReadout.firstOrderCount = 0;

    // The trigonometry and the normalisation depend on the array alone, so they are kept until
    // another array is chosen.
    if (micTermsArray != currentArray)
    {
        const ArraySpec& array = arraySpecFor (currentArray);
        for (std::size_t j = 0; j < 2; ++j)
        {
            const MicSpec& mic = array.mics[j];
            const double theta = mic.angle * std::numbers::pi / 180.0;
            const double p = mic.pattern;
            // The mean of (p + (1 - p) cos)^2 over all directions is p^2 + (1 - p)^2 / 3. With
            // this factor each microphone takes half of a diffuse field's energy and the pair
            // takes all of it: p = 1 gives 0.707, p = 0.5 gives 1.225.
            micTerms[j] = { mic.offset, std::cos (theta), std::sin (theta), p, 1.0 / std::sqrt (2.0 * ((1.0 - p) * (1.0 - p) / 3.0 + p * p)) };
        }
        micTermsArray = currentArray;
    }

    // The two microphones of a path side by side, as the lanes of Double2: each lane does the
    // scalar arithmetic of its microphone, so both come out as if taken one after the other.
    // Each unit sums its paths in the search's order. The taps are placed in key order: the
    // channel's microphone, then the path code, whose digits grow with the order and run in the
    // search's order within one order.
    const int sourceCount = imageSources.count;
    // orderStart[o] counts the paths of lower order than o + 1, which is where that order's taps
    // begin. Four first-order and eight second-order paths give 0, 4 and 12.
    std::array<int, 3> orderStart {}, orderSeen {};
    for (int i = 0; i < sourceCount; ++i)
        for (int o = imageSources.sources[std::size_t (i)].order; o < 3; ++o)
            ++orderStart[std::size_t (o)];
    // The test covers both microphones of all paths, so a channel's taps are written completely or
    // not at all.
    const bool tapsFit = taps != nullptr && taps->count + 2 * sourceCount <= ReflectionList::maxTaps; // always, 4 x 160 = 640
    const int tapBase = taps != nullptr ? taps->count : 0;

    const MicTerms& mic0 = micTerms[0];
    const MicTerms& mic1 = micTerms[1];
    const Double2 micX ([&] (auto j) { return listener.x + (j == 0 ? mic0.offset : mic1.offset); });
    const Double2 cosAngle ([&] (auto j) { return j == 0 ? mic0.cosAngle : mic1.cosAngle; });
    const Double2 sinAngle ([&] (auto j) { return j == 0 ? mic0.sinAngle : mic1.sinAngle; });
    const Double2 pattern ([&] (auto j) { return j == 0 ? mic0.pattern : mic1.pattern; });
    const Double2 norm ([&] (auto j) { return j == 0 ? mic0.norm : mic1.norm; });
    const Double2 q = 1.0 - pattern;

    // The energies of units (o, 3 + o) in the lanes, from where the previous channel left them.
    struct UnitPair { Double2 total, distanceWeighted, channel; std::array<Double2, 7> band; };
    std::array<UnitPair, 3> sums;
    if (energies != nullptr)
        for (std::size_t o = 0; o < 3; ++o)
        {
            // Units 0 to 2 are the first microphone's reflections of order 1 to 3, and units 3 to
            // 5 the second microphone's.
            const UnitEnergy& u0 = (*energies)[o];
            const UnitEnergy& u1 = (*energies)[3 + o];
            UnitPair& s = sums[o];
            s.total = Double2 ([&] (auto j) { return j == 0 ? u0.total : u1.total; });
            s.distanceWeighted = Double2 ([&] (auto j) { return j == 0 ? u0.distanceWeighted : u1.distanceWeighted; });
            s.channel = Double2 ([&] (auto j) { return j == 0 ? u0.channel[std::size_t (channel)] : u1.channel[std::size_t (channel)]; });
            for (std::size_t b = 0; b < 7; ++b)
                s.band[b] = Double2 ([&] (auto j) { return j == 0 ? u0.band[b] : u1.band[b]; });
        }

    for (int i = 0; i < sourceCount; ++i)
    {
        const ImageSource& src = imageSources.sources[std::size_t (i)];
        // The direction in which the sound leaves the source, towards its first wall hit; it
        // decides how much of the source's directivity applies.
        const Point3 v = unitVector (src.firstPoint - channelSource);
        const double D = aim.gainTowards (v);
        const auto& a = src.bandAmplitude;
        const double a1k = a[3], a500 = a[2];
        // The mean energy of the 500 Hz and 1 kHz bands, with the directivity applied to 1 kHz
        // only. With D = 1 and amplitudes 0.9 and 0.8 it is (0.81 + 0.64) / 2 = 0.725, so m is
        // 0.851. The floor keeps the divisions by mean below finite.
        const double mean = std::max ((D * a1k * a1k + a500 * a500) / 2.0, 1e-12);
        const double m = std::sqrt (mean);
        const auto o = std::size_t (src.order - 1);

        // The microphones differ in x only, so dy and dz are shared by both lanes.
        const Double2 dx = src.image.x - micX;
        const double dy = src.image.y - listener.y, dz = src.image.z - listener.z;
        Double2 r = std::experimental::sqrt (dx * dx + dy * dy + dz * dz);
        // Keeps the divisions by r finite when an image falls on a microphone.
        std::experimental::where (r < 1e-9, r) = 1e-9;
        // A first-order microphone pattern: p plus (1 - p) times the cosine between the
        // microphone's axis and the arriving sound. It can be negative for sound from behind, and
        // the tap's gain keeps that sign.
        const Double2 response = q * (cosAngle * dy / r + sinAngle * dx / r) + pattern;
        const Double2 gain = norm * response * (gainReference / r) * m;
        // A path 3.43 m longer than the direct one arrives 10 ms later, which is 480 samples at 48
        // kHz. As r differs per microphone, a spaced pair gets its time differences here.
        const Double2 delayExact = (r - directDistance) / speedOfSound * sampleRate;
        // The minimum of one sample applies before the extra pre-delay is added, so a reflection
        // comes at least one sample after the direct sound.
        const int delay0 = int (std::max<std::int64_t> (1, nearestInteger (delayExact[0]))) + delayOffset;
        const int delay1 = int (std::max<std::int64_t> (1, nearestInteger (delayExact[1]))) + delayOffset;
        minDelay = std::min (minDelay, double (delay0));
        minDelay = std::min (minDelay, double (delay1));

        if (energies != nullptr)
        {
            UnitPair& s = sums[o];
            // This energy already contains mean through m. The band sums divide it out again and
            // put each band's own amplitude in its place, so the ratio of band to total is the
            // unit's spectrum.
            const Double2 e = gain * gain;
            s.total += e;
            s.distanceWeighted += r * e;
            s.channel += e;
            s.band[0] += double (a[0]) * a[0] * e / mean;
            s.band[1] += double (a[1]) * a[1] * e / mean;
            s.band[2] += double (a[2]) * a[2] * e / mean;
            // Directivity enters gradually: not at all up to 500 Hz, as D at 1 kHz, which is half
            // its decibel value, and as D squared from 2 kHz up.
            s.band[3] += double (a[3]) * a[3] * e * D / mean;
            s.band[4] += double (a[4]) * a[4] * e * D * D / mean;
            s.band[5] += double (a[5]) * a[5] * e * D * D / mean;
            s.band[6] += double (a[6]) * a[6] * e * D * D / mean;
        }

        if (tapsFit)
        {
            // Places the tap directly at its sorted position; the second microphone's block
            // follows sourceCount places later. With order starts 0, 4 and 12, the third
            // second-order path of the first channel goes to index 6.
            const int at = tapBase + orderStart[o] + orderSeen[o]++;
            const auto unit = std::uint8_t (o);
            // The key has channel and microphone above bit 14 and the path code below it, so
            // sorting by key groups taps by microphone. A path code of 16384 or more would spill
            // into the upper part. Channel 1 with its first microphone starts at 32768.
            taps->taps[std::size_t (at)] = { (std::uint32_t (channel * 2) << 14) | std::uint32_t (src.pathCode), delay0,
                                             float (gain[0]), unit, std::uint8_t (channel) };
            taps->taps[std::size_t (at + sourceCount)] = { (std::uint32_t (channel * 2 + 1) << 14) | std::uint32_t (src.pathCode),
                                                           delay1, float (gain[1]), std::uint8_t (3 + unit), std::uint8_t (channel) };
        }

        // The readout takes at most seven first-order reflections.
        if (collectReadout && src.order == 1 && engineReadout.firstOrderCount < 7)
        {
            const auto k = std::size_t (engineReadout.firstOrderCount++);
            engineReadout.firstOrderPoints[k] = src.firstPoint;
            // The level is taken at the listener point and leaves out the microphone's pattern and
            // normalisation.
            engineReadout.firstOrderLevelsDb[k] = amplitudeToDb (gainReference / std::max ((src.image - listener).length(), 1e-9) * m);
        }
    }
    if (tapsFit)
        taps->count += 2 * sourceCount;

    // Writes the lanes back, so the next channel's call continues from these sums.
    if (energies != nullptr)
        for (std::size_t o = 0; o < 3; ++o)
        {
            const UnitPair& s = sums[o];
            for (std::size_t j = 0; j < 2; ++j)
            {
                UnitEnergy& u = (*energies)[3 * j + o];
                u.total = s.total[j];
                u.distanceWeighted = s.distanceWeighted[j];
                u.channel[std::size_t (channel)] = s.channel[j];
                for (std::size_t b = 0; b < 7; ++b)
                    u.band[b] = s.band[b][j];
            }
        }
}

// Condenses each unit's band energies into two shelf gains and one air loss, as a unit's taps
// share one set of filters.
std::array<UnitShaping, 6> RoomEngine::unitShaping (const std::array<UnitEnergy, 6>& energies, double airDbPerMetre) const noexcept
{
    std::array<UnitShaping, 6> out {};
    for (std::size_t u = 0; u < 6; ++u)
    {
        const UnitEnergy& e = energies[u];
        const double E = e.total;
        // A unit without energy keeps its default shaping, which also avoids dividing by zero.
        if (E <= 1e-20)
            continue;
        const auto& b = e.band;
        // Compares the mean of 125 and 250 Hz with the unit's total: half the energy gives -3 dB.
        // The inner floor guards the logarithm, and the clamp limits the shelf to -18 to +6 dB.
        out[u].lowShelfDb = float (std::clamp (10.0 * std::log10 (std::max ((b[0] + b[1]) / 2.0 / E, 1e-6)), -18.0, 6.0));
        out[u].highShelfDb = float (std::clamp (10.0 * std::log10 (std::max ((b[4] + b[5] + b[6]) / (3.0 * E), 1e-6)), -24.0, 6.0));
        // The energy-weighted mean path length times the loss per metre: 12 m at 0.1 dB per metre
        // gives 1.2 dB.
        out[u].lossDb = float (e.distanceWeighted / E * airDbPerMetre);
    }
    return out;
}

// Designs at the corner points of the prepared rate. recompute() passes the same three corners
// along in the reflection list, so the two places have to agree.
std::array<UnitFilters, 6> RoomEngine::unitFilters (const std::array<UnitShaping, 6>& shaping) const noexcept
{
    std::array<UnitFilters, 6> out {};
    for (std::size_t u = 0; u < 6; ++u)
    {
        designShelf (out[u].lowShelf, points.unitLowShelf, shaping[u].lowShelfDb, true);
        designShelf (out[u].highShelf, points.unitHighShelf, shaping[u].highShelfDb, false);
        designAirLowpass (out[u].absorption, points.air, shaping[u].lossDb);
    }
    return out;
}

// Predicts each channel's reflection energy per analysis band after the unit filters, by weighting
// the unit's energy with their power response. Level lock and the tail's share are computed from
// this.
std::array<BandEnergies, 2> RoomEngine::unitBandEnergies (const std::array<UnitEnergy, 6>& energies,
                                                          const std::array<UnitFilters, 6>& filters) const noexcept
{
    // The broadband slot is the 1 kHz band again.
    const FrequencyPoint& at1k = points.bands[kBroadbandSlot];
    const FrequencyPoint& band4 = points.bands[4];
    // When the fifth analysis band is the same point as the broadband one, its response is reused
    // instead of being evaluated again.
    const bool broadbandIsBand4 = at1k.c1 == band4.c1 && at1k.s1 == band4.s1 && at1k.c2 == band4.c2 && at1k.s2 == band4.s2;

    std::array<BandEnergies, 2> out {};
    for (std::size_t u = 0; u < 6; ++u)
    {
        // A unit that no path reaches adds exact zeros (its filters are finite): skip it.
        if (energies[u].channel[0] == 0.0 && energies[u].channel[1] == 0.0)
            continue;
        const UnitFilters& unit = filters[u];
        double h4 = 0.0;
        for (std::size_t f = 0; f < 9; ++f)
        {
            const FrequencyPoint& at = points.bands[f];
            const double h = f == kBroadbandSlot && broadbandIsBand4
                                 ? h4
                                 : biquadMagnitude (unit.lowShelf, at) * biquadMagnitude (unit.highShelf, at) * onePoleMagnitude (unit.absorption, at);
            // Has to be stored before the loop reaches the broadband slot, which comes after the
            // eight analysis bands.
            if (f == 4)
                h4 = h;
            for (std::size_t c = 0; c < 2; ++c)
                out[c][f] += energies[u].channel[c] * h * h;
        }
    }
    return out;
}

// Returns the power response of the direct path at the analysis bands without touching the running
// filters. recompute() calls it for both the reference and the live placement, so the two loudness
// figures are comparable.
std::array<double, 9> RoomEngine::designPathFilters (double amplitude, double airDbPerMetre, double excessDistance,
                                                     double nearFieldRatio, double aimGain) const noexcept
{
    OnePoleCoeffs air;
    designAirLowpass (air, points.air, airDbPerMetre * excessDistance);
    BiquadCoeffs shelf;
    designShelf (shelf, points.aimShelf, amplitudeToDb (aimGain), false);
    const BiquadCoeffsDouble nearDouble = designNearFieldDouble (nearFieldRatio, sampleRate);
    const BiquadCoeffs nearSingle = designNearField (nearFieldRatio, sampleRate);

    std::array<double, 9> out {};
    for (std::size_t f = 0; f < 8; ++f)
    {
        const FrequencyPoint& at = points.bands[f];
        // Evaluates the precision that the audio path runs at this rate, so the figure matches the
        // filter in use.
        const double nearField = highRate ? biquadMagnitudeDouble (nearDouble, at) : biquadMagnitude (nearSingle, at);
        const double h = onePoleMagnitude (air, at) * nearField * biquadMagnitude (shelf, at);
        out[f] = (amplitude * h) * (amplitude * h);
    }
    // The broadband slot is the plain gain squared, without the filters.
    out[8] = amplitude * amplitude;
    return out;
}

int RoomEngine::extraPreDelaySamples (double z) const noexcept
{
    const double fade = std::max (0.0, 1.0 - std::max (z, 0.0) / 0.6);
    return int (nearestInteger (fade * double (enginePreDelayMs (params.preDelayMs)) * 0.001 * sampleRate));
}

// Carries the smoothed controls through to filter, gain and tap targets. The order matters: the
// model comes before placement, the reference before the wet gain, and the current reflections
// before the tail, whose energy is what they leave over.
void RoomEngine::recompute (bool roomChanged, bool arrayChanged) noexcept
{
    const double x = smoothers[smoothX].value;
    const double z = smoothers[smoothZ].value;
    const int channels = channelMode == 2 ? 2 : 1;
    // Mono has no width, so moving that control neither moves the source nor invalidates the
    // reference.
    const double width = channels == 2 ? double (smoothers[smoothWidth].value) : 0.0;
    const double aim = smoothers[smoothAim].value;
    const double airAmount = smoothers[smoothAir].value;
    const double seat = smoothers[smoothSeat].value;
    const double size = smoothers[smoothSize].value;
    const double bright = smoothers[smoothBright].value;
    const double amount = smoothers[smoothAmount].value;
    const double lockAmount = smoothers[smoothLevelLock].value;
    const bool eco = currentEco == 1;
    const int room = engineRoomIndex (currentRoom);

    // 1. Model.
    if (roomChanged || model.size != size || model.brightness != bright || model.roomIndex != room)
        model.load (std::uint32_t (room), size, bright);

    // 2. Placement.
    const SourcePlacement placement = placeSource (x, z, width, seat);
    const double distance = std::max (placement.distance, 1e-9);
    // Inverse-distance gain, equal to 1 at the front centre; twice that distance gives 0.5, about
    // -6 dB.
    const double gDirect = placement.frontDistance / distance;
    const SourceAim sourceAim = aimDirections (placement.source, placement.listener, x, aim);
    const double aimGain = cardioidGain (std::cos (aim * std::numbers::pi));
    const double aimDb = amplitudeToDb (aimGain);

    // 3. Air.
    const double airDbPerMetre = model.airDbAt8k * airAmount;
    // Air loss counts only the distance beyond the front reference; a source nearer than that gets
    // none rather than a boost.
    const double excess = std::max (0.0, placement.distance - placement.frontDistance);
    const double airLoss = excess * airDbPerMetre;
    const double nearFieldRatio = placement.distance / std::max (placement.frontDistance, 1e-9);

    // 4. Direct filters, identical for both input channels.
    OnePoleCoeffs airCoeffs;
    designAirLowpass (airCoeffs, points.air, airLoss);
    BiquadCoeffs aimCoeffs;
    designShelf (aimCoeffs, points.aimShelf, aimDb, false);
    const BiquadCoeffsDouble nearDouble = designNearFieldDouble (nearFieldRatio, sampleRate);
    const BiquadCoeffs nearSingle = designNearField (nearFieldRatio, sampleRate);
    const bool atOnce = ! initialised || controlBlock == 1;

    // Ramps a filter over one control block, except on the first block, with a one-sample control
    // block, or when the coefficients are unchanged and a ramp would do nothing.
    const auto retarget = [this, atOnce] (auto& section, const auto& coeffs)
    {
        if (atOnce || section.coefficients() == coeffs)
            section.set (coeffs);
        else
            section.rampTo (coeffs, controlBlock);
    };

    for (auto& chain : directChains)
    {
        retarget (chain.air, airCoeffs);
        if (highRate)
            retarget (chain.firstStageDouble, nearDouble);
        else
            retarget (chain.firstStage, nearSingle);
        retarget (chain.secondStage, aimCoeffs);
    }

    // The mean of the 500 Hz and 1 kHz decay times, used as the room's mid-frequency decay.
    const double tMid = (double (model.decaySeconds[2]) + double (model.decaySeconds[3])) / 2.0;
    const double frontDistance = placement.frontDistance;
    // Energy of the reverberant field at distance r, following Barron's revised theory and given
    // relative to the direct sound at the front distance. With a front distance of 3 m, T = 1 s,
    // 1000 cubic metres and r = 5 m it is 9 x 0.312 x exp(-0.2), about 2.3.
    const auto reverberantEnergy = [&] (double r, double T)
    {
        return frontDistance * frontDistance * 312.0 * T / model.volume * std::exp (-0.04 * r / T);
    };

    // 5. Level-lock reference: the same source at the front centre of the stage.
    LevelLockReference& ref = levelLockReference;
    // The last entry packs two choices into one number: stereo with eco on is 21, mono with eco
    // off is 10. The sample rate is absent, so a rate change relies on reset() to invalidate the
    // reference.
    std::array<float, 9> key { float (model.roomIndex), float (model.size), float (model.brightness), float (seat),
                               float (engineArrayIndex (currentArray)), float (width), float (aim), float (airAmount),
                               float ((eco ? 1 : 0) + 10 * channels) };
    if (! levelLockReferenceValid || std::memcmp (key.data(), ref.key.data(), sizeof (key)) != 0)
    {
        const ReferenceKey sharedKey { sampleRate, model.size, model.brightness, seat, width, aim, airAmount,
                                       std::int32_t (model.roomIndex), std::int32_t (engineArrayIndex (currentArray)),
                                       std::int32_t (channels), std::int32_t (eco ? 1 : 0) };
        ReferenceEnergies shared;
        // A hit replaces the image search and the filter designs of the reference with three
        // copies.
        if (sharedReferences.find (sharedKey, shared))
        {
            ref.directReference = shared.direct;
            ref.reflectionReference = shared.reflections;
            ref.tailReference = shared.tail;
        }
        else
        {
            const SourcePlacement front = placeSource (0.0, 0.0, width, seat);
            const SourceAim aimRef = aimDirections (front.source, front.listener, 0.0, aim);
            std::array<UnitEnergy, 6> energies {};
            double unusedMinDelay = 1e9;
            // This overwrites channelPaths with the reference's paths; step 9 searches again for
            // the live placement.
            findPaths (front.channelPositions, front.listener, channels);
            for (int c = 0; c < channels; ++c)
                collectReflections (front.channelPositions[std::size_t (c)], front.listener, c, aimRef, front.frontDistance,
                                    nullptr, &energies, unusedMinDelay, false, 0);

            ref.reflectionReference = unitBandEnergies (energies, unitFilters (unitShaping (energies, airDbPerMetre)));
            ref.directReference = {};
            ref.tailReference = {};
            for (std::size_t c = 0; c < std::size_t (channels); ++c)
            {
                // At the reference place the gain is 1, the excess distance 0 and the near-field
                // ratio 1, so only the aim shelf still depends on a control.
                ref.directReference[c] = designPathFilters (1.0, airDbPerMetre, 0.0, 1.0, aimGain);
                const double R = reverberantEnergy (front.frontDistance, tMid);
                // The tail carries the reverberant energy that the reflections do not already
                // supply, but at least a quarter of it. With R = 2, reflections of 0.8 leave 1.2,
                // while reflections of 1.9 would leave 0.1 and the floor gives 0.5.
                ref.tailReference[c] = std::max (R - ref.reflectionReference[c][kBroadbandSlot], 0.25 * R);
            }

    sharedReferences.store (sharedKey, { ref.directReference, ref.reflectionReference, ref.tailReference });
        }

        ref.key = key;
        levelLockReferenceValid = true;
    }

    // 6. Amount: at the reference placement reflections and tail carry amount^3 of the direct energy.
    double reverbSum = 0.0;
    for (std::size_t c = 0; c < std::size_t (channels); ++c)
        reverbSum += (eco ? 0.0 : ref.tailReference[c]) + ref.reflectionReference[c][kBroadbandSlot];
    // Averaged per channel, so that mono and stereo get the same wet level for the same room.
    reverbSum /= channels;
    // Squaring this gain and multiplying by reverbSum gives amount^3, hence the exponent of 1.5.
    // An amount of 0.5 puts the reverberation at 0.125 of the direct energy, about -9 dB.
    const double wet = std::sqrt (1.0 / std::max (reverbSum, 1e-12)) * std::pow (std::max (amount, 0.0), 1.5);
    const double erTrimGain = trimGain (smoothers[smoothErTrim].value);
    const double tailTrimGain = trimGain (smoothers[smoothTailTrim].value);
    const double outputGain = std::pow (10.0, double (smoothers[smoothOutput].value) / 20.0);

    // 7. Tail band weights.
    // They depend on the room as loaded and on the rate alone.
    if (! (tailWeightsValid && tailWeightsRoom == model.roomIndex && tailWeightsSize == model.size
           && tailWeightsBright == model.brightness))
    {
        // Weights are relative to 1 kHz, so a band's share is its shelf power and decay time
        // against the shelf power at 1 kHz and the mid decay.
        for (std::size_t f = 0; f < 8; ++f)
            tailWeights[f] = points.tailShelfPower[f] * (model.decayAt (kAnalysisBands[f]) / tMid) / points.tailShelfPowerAt1k;
        tailWeightsValid = true;
        tailWeightsRoom = model.roomIndex;
        tailWeightsSize = model.size;
        tailWeightsBright = model.brightness;
    }
    const std::array<double, 8>& tailBandWeights = tailWeights;

    // 8. Level lock.
    const bool lockActive = params.levelLock != 0 || lockAmount > 0.0;
    // lockActive stays true while the smoothed amount runs down after the switch is turned off, so
    // the correction fades out instead of dropping at once.
    if (lockActive)
        ref.referenceLoudness = weightedLoudness (channels, eco, tailBandWeights, wet, erTrimGain, tailTrimGain,
                                                  ref.directReference, ref.reflectionReference, ref.tailReference);

    // 9. Current reflections.
    reflectionList.count = 0;
    // A start value larger than a real delay; the readout takes anything from 1e8 up as no
    // reflection found.
    double minDelay = 1e9;
    const int delayOffset = extraPreDelaySamples (z);
    std::array<UnitEnergy, 6> energies {};
    findPaths (placement.channelPositions, placement.listener, channels);
    // Channel order keeps the tap list sorted, and only the first channel writes the first-order
    // readout points.
    for (int c = 0; c < channels; ++c)
        collectReflections (placement.channelPositions[std::size_t (c)], placement.listener, c, sourceAim, frontDistance,
                            &reflectionList, &energies, minDelay, c == 0, delayOffset);
    reflectionList.units = unitShaping (energies, airDbPerMetre);
    reflectionList.filters = unitFilters (reflectionList.units);
    reflectionList.corners = { points.unitLowShelf, points.unitHighShelf, points.air };
    // The list carries finished filters and their corners, taken from the same shaping that the
    // energy figures below use.
    reflectionList.designed = true;
    const std::array<BandEnergies, 2> reflections = unitBandEnergies (energies, reflectionList.filters);
    // The taps come in key order (see collectReflections); the sort is only a guard.
    const auto byKey = [] (const ReflectionTap& a, const ReflectionTap& b) { return a.key < b.key; };
    if (! std::is_sorted (reflectionList.taps.begin(), reflectionList.taps.begin() + reflectionList.count, byKey))
        std::sort (reflectionList.taps.begin(), reflectionList.taps.begin() + reflectionList.count, byKey);

    // 10. Current tail and direct energies.
    const double R = reverberantEnergy (placement.distance, tMid);
    std::array<double, 2> tail {}, tailAmp {};
    std::array<BandEnergies, 2> direct {};
    const double tailEnergy = tailEnergyAt1k();
    const std::array<double, 9> directFilters = designPathFilters (gDirect, airDbPerMetre, excess, nearFieldRatio, aimGain);
    for (std::size_t c = 0; c < std::size_t (channels); ++c)
    {
        tail[c] = std::max (R - reflections[c][kBroadbandSlot], 0.25 * R);
        // The gain that brings a tail unit with the calibrated energy tailEnergy to the wanted
        // energy.
        tailAmp[c] = std::sqrt (tail[c] / std::max (tailEnergy, 1e-12));
        direct[c] = directFilters;
    }

    // 11. Level-lock correction.
    double levelLockDb = 0.0;
    double lockGain = 1.0;
    if (lockActive)
    {
        const double current = weightedLoudness (channels, eco, tailBandWeights, wet, erTrimGain, tailTrimGain, direct, reflections, tail);
        // The gain that would bring the current loudness back to the reference. A quarter of the
        // reference loudness gives +6 dB, and a lock amount of 0.5 applies 3 dB of that, a gain of
        // about 1.41. The floors keep the ratio finite in silence.
        const double lockDb = std::clamp (10.0 * std::log10 (std::max (ref.referenceLoudness, 1e-20) / std::max (current, 1e-20)), -24.0, 24.0);
        levelLockDb = lockAmount * lockDb;
        lockGain = levelLockDb == 0.0 ? 1.0 : std::pow (10.0, levelLockDb / 20.0);
    }

    // 12. Gain targets.
    const int L = controlBlock;
    // Runs over both channels even in mono, so the gains of an absent second input go to zero
    // instead of keeping old values.
    for (std::size_t c = 0; c < 2; ++c)
    {
        const bool present = c < std::size_t (channels);
        const auto [panLeft, panRight] = panGains (placement.channelPans[c]);
        // The lock gain is applied here and in the sends alike, so it moves the overall level
        // without changing the balance of direct and reverberant sound.
        const double g = lockGain * gDirect * outputGain;
        directGain[c][0].rampTo (present ? float (panLeft * g) : 0.0f, L);
        directGain[c][1].rampTo (present ? float (panRight * g) : 0.0f, L);
    }

    const double send = wet * lockGain * outputGain;
    erSend.rampTo (float (erTrimGain * send), L);
    // Eco closes both tail sends, and a mono input leaves the second one closed.
    const float sendLeft = eco ? 0.0f : float (tailTrimGain * send * tailAmp[0]);
    const float sendRight = (eco || channels == 1) ? 0.0f : float (tailTrimGain * send * tailAmp[1]);
    tailSendLeft.rampTo (sendLeft, L);
    tailSendRight.rampTo (sendRight, L);

    const auto coherence = arrayCoherenceGains (currentArray);
    // A new array ramps its mixing gains and crossovers over eight blocks, as long as the filter
    // update passed for a changed layout in step 13; ordinary updates take one.
    const int coherenceLength = arrayChanged ? 8 * controlBlock : controlBlock;
    coherenceSame.rampTo (coherence[0], coherenceLength);
    coherenceCross.rampTo (coherence[1], coherenceLength);
    if (arrayChanged)
        setArray (currentArray, 8 * controlBlock);

    // 13. Early reflections.
    const bool layoutChanged = roomChanged || arrayChanged;
    // With idle reflections the whole list can be loaded at once. During a running crossfade the
    // new list is not passed on; updateControl() holds room and array changes back in that state,
    // so none of them is dropped here.
    if (! erActive)
        early.loadTaps (reflectionList);
    else if (! early.isCrossfading())
        early.updateFilters (reflectionList, layoutChanged ? 8 * controlBlock : controlBlock, layoutChanged);

    // 14. Tail decay and pre-delay.
    if (tailRoom == model.roomIndex && (model.size != tailLoadedSize || model.brightness != tailLoadedBright))
    {
        // Reached only while the tail holds the model's room. During a room crossfade it still
        // plays the old one, whose decay must not be replaced by the new room's.
        const TailDecays decays = tailDecaysOf (model);
        for (auto& t : tails)
            t.setDecay (decays);
        tailLoadedSize = model.size;
        tailLoadedBright = model.brightness;
    }

    const int preDelayTarget = int (std::max<std::int64_t> (1, nearestInteger (0.45 * model.gapMs * 0.001 * sampleRate))) + delayOffset;
    // A new fade starts only when none is running, because changing either delay in the middle of
    // a blend would cause a jump.
    if (preDelayTarget != preDelayNew && preDelayFadeLength == 0)
    {
        preDelayOld = preDelayNew;
        preDelayNew = preDelayTarget;
        preDelayFadeLength = controlBlock;
        preDelayFadeCount = 0;
    }

    // 15. Readout.
    EngineReadout& out = engineReadout;
    // Sums over the channels present; with eco on the tail counts as zero, as its sends are
    // closed.
    double sr = 0.0, st = 0.0;
    for (std::size_t c = 0; c < std::size_t (channels); ++c)
    {
        sr += reflections[c][kBroadbandSlot];
        st += eco ? 0.0 : tail[c];
    }
    const double sd = channels * gDirect * gDirect;

    out.room = model.roomIndex;
    out.array = currentArray;
    out.channels = channels;
    out.distance = placement.distance;
    out.frontDistance = placement.frontDistance;
    out.azimuthDeg = placement.azimuthDeg;
    out.pan0 = placement.channelPans[0];
    out.pan1 = placement.channelPans[1];
    out.directGainDb = amplitudeToDb (gDirect);
    out.levelLockDb = levelLockDb;
    out.airLossDb = airLoss;
    out.nearFieldDb = amplitudeToDb (highRate ? biquadMagnitudeDouble (nearDouble, points.at100)
                                              : biquadMagnitude (nearSingle, points.at100));
    out.aimGainDb = aimDb;
    // Lock and output gain are left out of the two levels, and the division gives the mean per
    // channel.
    out.erLevelDb = powerToDb (erTrimGain * erTrimGain * wet * wet * sr / channels);
    out.tailLevelDb = powerToDb (tailTrimGain * tailTrimGain * wet * wet * st / channels);
    // The ratio as heard, with the amount and both trims applied; the raw one below compares the
    // room's own energies without them.
    out.drrDb = powerToDb (sd) - powerToDb (wet * wet * (tailTrimGain * tailTrimGain * st + erTrimGain * erTrimGain * sr));
    out.drrRawDb = powerToDb (sd) - powerToDb (st + sr);
    // Includes the extra pre-delay, which is already part of each tap's delay. Without a single
    // path the result is 0.
    out.firstReflectionMs = minDelay < 1e8 ? minDelay / sampleRate * 1000.0 : 0.0;
    out.extraPreDelayMs = delayOffset / sampleRate * 1000.0;
    out.tailPreDelaySamples = preDelayTarget;
    out.midDecaySeconds = tMid;
    // The distance at which direct and reverberant energy are equal: 1000 cubic metres with a
    // decay of 1 s gives about 1.8 m. The floor on the decay prevents a division by zero.
    out.criticalDistance = 0.057 * std::sqrt (model.volume / std::max (tMid, 0.05));
    out.tailSend0 = sendLeft;
    out.tailSend1 = sendRight;
    // The path count of the last channel present, not the sum over both.
    out.imageCount = channelPaths[std::size_t (channels - 1)].count;
    out.tapCount = reflectionList.count;
    out.sourcePosition = placement.source;
    out.listenerPosition = placement.listener;
}

} // namespace sennwick::engine
