#pragma once
// A stage model over a member on a stage of the test's own: the test writes the snapshot the
// model reads and sees every command it posts to other instances.
#include "core/support/StageTestHost.h"

#include "core/params/ParameterTable.h"
#include "core/model/StageModel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace sennwick::stage::testing
{
inline Uuid uuidNumber (std::uint8_t n)
{
    Uuid u;
    u.bytes[0] = 0xa0;
    u.bytes[15] = n;
    return u;
}

/** A command as the test reads it back: type, parameter id (when it names one) and value in
    the parameter's own units. */
struct Posted
{
    Uuid target;
    std::uint16_t type = 0;
    juce::String id;
    std::int32_t argument = 0;
    float value = 0.0f; // plain for a set command; the raw value otherwise
};

inline juce::String idForKey (std::int32_t key)
{
    for (const auto& spec : params::kParameterSpecs)
        if ((std::int32_t) params::parameterKey (spec.id) == key)
            return spec.id;
    return {};
}

inline Posted decode (const Uuid& target, const peers::Command& c)
{
    Posted p { target, c.type(), {}, c.argument(), c.value() };
    if (c.type() >= 1 && c.type() <= 3)
    {
        p.id = idForKey (c.argument());
        if (c.type() == 1 && p.id.isNotEmpty())
        {
            const auto& spec = *params::findParameterSpec (p.id.toRawUTF8());
            p.value = spec.min + c.value() * (spec.max - spec.min);
        }
    }
    return p;
}

class StageModelFixture : public ::testing::Test
{
protected:
    StageModelFixture()
    {
        processor.join (transport, clock);
        own = member().uuid();
    }

    StageMember& member() { return *processor.member; }

    /** A record of another instance of this host process, on no stage yet. */
    MemberRecord peerRecord (std::uint8_t n, std::uint64_t startTime = 0) const
    {
        MemberRecord r;
        r.setUuid (uuidNumber (n));
        r.setProcessId (9000 + n);
        r.setMemberId (100 + n);
        r.setStartTime (startTime != 0 ? startTime : clock.wall + n);
        r.setHostProcessId (transport.hostPid);
        r.setHostProcessStartTime (transport.hostStart);
        r.setFlags (MemberRecord::Flag::always | MemberRecord::Flag::stereoInput);
        r.setRoleIndex (17);
        r.setZ (0.1f);
        r.setWidth (100.0f);
        r.setAir (100.0f);
        r.setLevel (-20.0f);
        for (int g = 0; g < MemberRecord::kNumGlobals; ++g)
            r.setGlobal (g, params::kParameterSpecs[(std::size_t) params::parameterIndex (globalId (g))].defaultValue);
        r.seal();
        return r;
    }

    static std::string_view globalId (int g)
    {
        static constexpr std::string_view ids[] { "room", "size", "bright", "amount", "seat", "array", "levelLock", "output" };
        return ids[g];
    }

    void addPeer (const MemberRecord& record)
    {
        peers::SnapshotEntry e;
        e.record = record;
        snapshot.push_back (e);
    }

    /** The model, built (and refreshed once) over the current snapshot. */
    StageModel& model()
    {
        if (stageModel == nullptr)
        {
            stageModel = std::make_unique<StageModel> (
                member(),
                [this] (const Uuid& target, const peers::Command& command)
                {
                    posted.push_back (decode (target, command));
                    raw.push_back ({ target, command });
                    auto& queue = results[target];
                    if (queue.empty())
                        return peers::PostResult::delivered;
                    const auto r = queue.front();
                    queue.erase (queue.begin());
                    return r;
                },
                [this] (std::vector<peers::SnapshotEntry>& entries) { entries = snapshot; });
        }
        return *stageModel;
    }

    /** Every command posted to other instances since the last call. */
    std::vector<Posted> takePosted()
    {
        auto p = std::move (posted);
        posted.clear();
        raw.clear();
        return p;
    }

    ManualClock clock;
    FakeTransport transport;
    TestProcessor processor;
    Uuid own;
    std::vector<peers::SnapshotEntry> snapshot;
    std::map<Uuid, std::vector<peers::PostResult>> results; // per target: what the next posts meet
    std::vector<Posted> posted;
    std::vector<EditStep> raw;
    std::unique_ptr<StageModel> stageModel;
};
} // namespace sennwick::stage::testing
