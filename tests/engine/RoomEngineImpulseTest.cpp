/*
 * Sends a unit impulse through the engine in each of six rooms and checks the response in two
 * parts. The start must hold the direct sound at sample 0, followed by exact silence up to the
 * first reflection. The remainder is summed to mono, filtered around 1 kHz by octaveAt1k and timed
 * by decayTime, and the result is compared with what RoomModel states for that frequency.
 */
#include "engine/RoomEngine.h"
#include "engine/RoomModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace sennwick::engine;

namespace
{
/** An octave band-pass at 1 kHz (two second-order sections, double precision). */
std::vector<double> octaveAt1k (const std::vector<float>& x, double fs)
{
    std::vector<double> y (x.begin(), x.end());
    const double w0 = 2.0 * std::numbers::pi * 1000.0 / fs;
    // Q for a width of N octaves is sqrt(2^N) / (2^N - 1); with N = 1 this is about 1.414.
    const double q = std::sqrt (2.0) / (2.0 - 1.0); // octave bandwidth
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    // The second pass filters the output of the first in place, with the same coefficients but
    // cleared history, which steepens the slopes. The b1 coefficient of this band-pass is zero and
    // so has no term.
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : y)
        {
            const double in = v;
            const double out = b0 * in + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = in; y2 = y1; y1 = out;
            v = out;
        }
    }
    return y;
}

/** Decay time from the -5 .. -25 dB span of the Schroeder curve, extrapolated to 60 dB. */
double decayTime (const std::vector<double>& band, double fs)
{
    std::vector<double> edc (band.size());
    double sum = 0.0;
    // Summing from the end gives each entry the energy still to come. Testing before decrementing
    // lets the unsigned index stop after 0 without wrapping.
    for (size_t i = band.size(); i-- > 0;)
    {
        sum += band[i] * band[i];
        edc[i] = sum;
    }
    const double total = edc[0];
    double t5 = -1.0, t25 = -1.0;
    for (size_t i = 0; i < edc.size(); ++i)
    {
        // The floor of 1e-30 limits the level to -300 dB, so log10 never sees zero.
        const double db = 10.0 * std::log10 (std::max (edc[i] / total, 1e-30));
        if (t5 < 0.0 && db <= -5.0)
            t5 = double (i) / fs;
        if (t25 < 0.0 && db <= -25.0)
        {
            t25 = double (i) / fs;
            break;
        }
    }
    // The span covers 20 dB, a third of 60: crossings at 0.1 s and 0.5 s give 1.2 s.
    return (t25 - t5) * 3.0;
}
} // namespace

TEST (RoomEngineImpulseTest, EveryRoomDecaysAsItsModelAndTheDirectSoundComesFirstUnshifted)
{
    constexpr double fs = 48000.0;
    for (int room = 0; room < 6; ++room)
    {
        SCOPED_TRACE (room);
        auto e = std::make_unique<RoomEngine>();
        e->prepare (fs, 256);
        auto& p = e->params;
        p.room = room;
        p.x = 0.0f;
        p.z = 0.0f;
        p.width = 0.0f;
        p.amount = 1.0f;

        RoomModel model;
        model.load (unsigned (room), 1.0, 0.0);
        const double expected = model.decayAt (1000.0);
        // Rendering 2.2 decay times plus 0.3 s takes the curve far past -25 dB before the cut; a
        // decay of 1 s gives 120000 samples.
        const int n = int ((2.2 * expected + 0.3) * fs);

        // Whole engine, impulse in, in blocks as a host would call it.
        std::vector<float> inL (static_cast<size_t> (n), 0.0f), inR (static_cast<size_t> (n), 0.0f), outL (static_cast<size_t> (n)), outR (static_cast<size_t> (n));
        inL[0] = inR[0] = 1.0f;
        for (int pos = 0; pos < n; pos += 512)
        {
            const int len = std::min (512, n - pos);
            e->process (inL.data() + pos, inR.data() + pos, outL.data() + pos, outR.data() + pos, len, pos);
        }

        // The direct sound arrives at sample 0 at its full gain (front centre: 0 dB, centre pan).
        const auto& ro = e->readout();
        EXPECT_EQ (ro.directGainDb, 0.0);
        EXPECT_NEAR (outL[0], 2.0f * 0.70710677f, 1e-6f);
        EXPECT_NEAR (outR[0], 2.0f * 0.70710677f, 1e-6f);
        ASSERT_GT (ro.firstReflectionMs, 0.0);
        const int firstTap = int (std::lround (ro.firstReflectionMs * 0.001 * fs));
        for (int i = 1; i < firstTap; ++i)
        {
            ASSERT_EQ (outL[size_t (i)], 0.0f) << i;
            ASSERT_EQ (outR[size_t (i)], 0.0f) << i;
        }

        // The room's decay at 1 kHz, measured after the direct sound.
        std::vector<float> wet (outL.begin() + 1, outL.end());
        // wet starts at sample 1 of the left output, so its index i pairs with i + 1 on the right.
        for (size_t i = 0; i < wet.size(); ++i)
            wet[i] += outR[i + 1];
        const double measured = decayTime (octaveAt1k (wet, fs), fs);
        EXPECT_NEAR (measured, expected, 0.15 * expected) << "room " << room;
        RecordProperty ("decay_room_" + std::to_string (room), std::to_string (measured) + " vs " + std::to_string (expected));
    }
}
