/*
 * Measures a room's two tail units by feeding each a unit impulse and summing squares of the
 * filtered response. The output passes a shelf, then splits into a pink and high-pass weighted
 * path for loudness and a 1 kHz band path for energy. The loudness sums give the gain that matches
 * unit 1 to unit 0. The band sums, divided by the band filter's own impulse energy, give the
 * pair's energy after that gain.
 */
#include "engine/TailCalibration.h"

#include "engine/FilterDesign.h"
#include "engine/LateTail.h"
#include "engine/RampedBiquad.h"
#include "engine/RoomModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace sennwick::engine
{

namespace
{
    // Transposed direct form II in double precision.
    struct DoubleBiquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;

        // s1 takes the old s2, so it must be updated before s2 is overwritten.
        double process (double x) noexcept
        {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    DoubleBiquad cookbook (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        // Dividing by a0 here lets process() run without it; both state values stay at zero.
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    DoubleBiquad highPass (double fs, double f)
    {
        // The cap keeps the angle below pi: at fs 400, f 250 becomes 196.
        const double w0 = 2.0 * std::numbers::pi * std::min (0.49 * fs, f) / fs;
        const double cs = std::cos (w0), alpha = std::sin (w0) / std::sqrt (2.0);
        return cookbook ((1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha);
    }

    DoubleBiquad bandPass (double fs, double f)
    {
        const double w0 = 2.0 * std::numbers::pi * std::min (0.49 * fs, f) / fs;
        // alpha is sin(w0) / 2Q, so 2.828 means a Q near 1.414, about one octave wide.
        const double cs = std::cos (w0), alpha = std::sin (w0) / 2.828;
        return cookbook (alpha, 0, -alpha, 1 + alpha, -2 * cs, 1 - alpha);
    }

    RampedBiquad singlePrecision (const DoubleBiquad& d)
    {
        RampedBiquad s;
        s.set ({ float (d.b0), float (d.b1), float (d.b2), float (d.a1), float (d.a2) });
        return s;
    }
} // namespace

RoomTailCalibration calibrateRoomTail (int room, double fs)
{
    RoomModel model;
    // A negative room becomes 0 before the cast, which would otherwise wrap it to a huge index.
    model.load (std::uint32_t (std::max (room, 0)), 1.0, 0.0);
    const TailDecays decays = tailDecaysOf (model);
    const double tMax = *std::max_element (model.decaySeconds.begin(), model.decaySeconds.end());
    // The slowest band sets the length: with tMax 1 s at 48 kHz it is about 110400 samples.
    const long long N = (long long) ((2.2 * tMax + 0.1) * fs);

    const DoubleBiquad hpDesign = highPass (fs, 250.0);
    const DoubleBiquad bpDesign = bandPass (fs, 1000.0);

    std::array<double, 2> D {}, R {};
    double reference = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        const DelaySet set = makeDelaySet (std::uint32_t (std::max (room, 0)), fs, c);
        LateTail tail;
        tail.setup (fs, std::accumulate (set.longLengths.begin(), set.longLengths.end(), 0),
                    std::accumulate (set.shortLengths.begin(), set.shortLengths.end(), 0),
                    *std::max_element (set.diffuserLengths.begin(), set.diffuserLengths.end()));
        tail.setDelays (set);
        tail.setDecay (decays);

        BiquadCoeffs shelfCoeffs;
        designShelf (shelfCoeffs, fs, 2500.0, -4.77, false);
        RampedBiquad shelf;
        shelf.set (shelfCoeffs);

        // Filters start afresh for each unit, so no state from unit 0 reaches unit 1's sums.
        RampedBiquad hp1 = singlePrecision (hpDesign), hp2 = singlePrecision (hpDesign);
        DoubleBiquad bp = bpDesign, bpRef = bpDesign;
        std::array<double, 7> p {};
        double refEnergy = 0.0;

        // The unit's impulse response a block at a time (the same samples as one at a time).
        constexpr int block = 256;
        std::array<float, block> input {}, response {};
        input[0] = 1.0f;
        for (long long n = 0; n < N; ++n)
        {
            const auto at = std::size_t (n % block);
            // A block is rendered only when the index wraps: N = 600 gives lengths 256, 256 and
            // 88. Clearing input[0] afterwards keeps the impulse out of later blocks.
            if (at == 0)
            {
                const int length = int (std::min<long long> (block, N - n));
                tail.processBlock (input.data(), response.data(), length);
                input[0] = 0.0f;
            }
            const float impulse = n == 0 ? 1.0f : 0.0f;
            const float s = shelf.process (response[at]);

            // Pink weighting (refined three-pole-pair approximation), double precision.
            const double sd = s;
            p[0] = 0.99886 * p[0] + 0.0555179 * sd;
            p[1] = 0.99332 * p[1] + 0.0750759 * sd;
            p[2] = 0.969 * p[2] + 0.153852 * sd;
            p[3] = 0.8665 * p[3] + 0.3104856 * sd;
            p[4] = 0.55 * p[4] + 0.5329522 * sd;
            p[5] = -0.7616 * p[5] - 0.016898 * sd;
            const double pink = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + 0.5362 * sd;
            // Set after the sum, so this term enters one sample late.
            p[6] = 0.115926 * sd;

            const double weighted = hp2.process (hp1.process (float (pink)));
            D[std::size_t (c)] += weighted * weighted;

            const double band = bp.process (sd);
            R[std::size_t (c)] += band * band;
            const double bandRef = bpRef.process (impulse);
            refEnergy += bandRef * bandRef;
        }

        reference = refEnergy;
    }

    RoomTailCalibration result;
    // Energy scales with gain squared, hence the root: D of 4 and 1 gives 2. With R / ref of 1.5
    // and 0.5, energy1k is then 4 * 0.5 + 1.5 = 3.5. The floor avoids dividing by zero when unit 1
    // is silent.
    result.matchGain = std::sqrt (D[0] / std::max (D[1], 1e-30));
    const double ref = std::max (reference, 1e-30);
    result.energy1k = result.matchGain * result.matchGain * (R[1] / ref) + R[0] / ref;
    result.decay1k = model.decayAt (1000.0);
    return result;
}

TailCalibration buildTailCalibration()
{
    TailCalibration calibration;
    for (int r = 0; r < 6; ++r)
        calibration[std::size_t (r)] = calibrateRoomTail (r, 48000.0);
    return calibration;
}

} // namespace sennwick::engine
