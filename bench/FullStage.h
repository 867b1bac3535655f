#pragma once
// A full stage for the benchmarks: a host with a hand-driven member and a model over its
// peers, spread in clusters of four that share a spectrum.
#include "core/support/StageTestHost.h" // the hand-driven member of the tests
#include "core/model/StageModel.h"

#include <memory>
#include <random>
#include <vector>

namespace sennwick::bench
{
using namespace sennwick::stage;

/** A host with a hand-driven member and a model over sources - 1 peers of its host process. */
struct FullStage
{
    explicit FullStage (int sources)
    {
        processor.join (transport, clock);
        std::mt19937 random (7);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int n = 1; n < sources; ++n)
        {
            MemberRecord r;
            Uuid u;
            u.bytes[0] = 0xb0;
            u.bytes[14] = (std::uint8_t) (n >> 8);
            u.bytes[15] = (std::uint8_t) n;
            r.setUuid (u);
            r.setProcessId (5000);
            r.setMemberId (1000 + (std::uint64_t) n);
            r.setStartTime (clock.wall + (std::uint64_t) n);
            r.setHostProcessId (transport.hostPid);
            r.setHostProcessStartTime (transport.hostStart);
            r.setFlags (MemberRecord::Flag::always | (n % 2 == 0 ? MemberRecord::Flag::stereoInput : 0u));
            r.setRoleIndex ((std::uint8_t) (n % 18));
            r.setTrackName ("Track " + juce::String (n));
            // Clusters of four, so the stage has pairs worth clearing.
            const float cx = -0.9f + 1.8f * (float) ((n / 4) % 8) / 7.0f, cz = 0.1f + 0.8f * (float) ((n / 32) % 2);
            r.setX (cx + 0.05f * unit (random));
            r.setZ (cz + 0.05f * unit (random));
            r.setWidth (40.0f + 60.0f * unit (random));
            r.setLevel (-40.0f + 30.0f * unit (random));
            // Each cluster shares a spectrum, give or take 3 dB.
            std::mt19937 clusterRandom ((unsigned) (n / 4));
            for (int b = 0; b < MemberRecord::kNumBands; ++b)
                r.setBandLevel (b, -75.0f + 60.0f * unit (clusterRandom) + 6.0f * (unit (random) - 0.5f));
            r.setGlobal (1, 100.0f);
            r.seal();
            peers::SnapshotEntry e;
            e.record = r;
            snapshot.push_back (e);
        }
        model = std::make_unique<StageModel> (
            *processor.member, [] (const Uuid&, const peers::Command&) { return peers::PostResult::delivered; },
            [this] (std::vector<peers::SnapshotEntry>& entries) { entries = snapshot; });
    }

    testing::ManualClock clock;
    testing::FakeTransport transport;
    testing::TestProcessor processor;
    std::vector<peers::SnapshotEntry> snapshot;
    std::unique_ptr<StageModel> model;
};
} // namespace sennwick::bench
