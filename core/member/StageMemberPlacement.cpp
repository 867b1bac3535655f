// StageMember's one-time automatic placement of a new instance.
// StageMember is one class in four files, one for each duty its tick drives (the tick, publishing
// and the hub's side in StageMember.cpp; commands in StageMemberCommands.cpp; the stage-wide
// settings in StageMemberSettingsSync.cpp; placement in StageMemberPlacement.cpp): together they
// come to over a thousand lines.
#include "core/params/ParameterTable.h"
#include "core/stage/PlotPlacement.h"
#include "core/stage/PlotPresets.h"
#include "core/member/StageMember.h"
#include "core/stage/TrackRoles.h"

#include <cmath>

namespace sennwick::stage
{
namespace
{
// Gives a new instance a spot of its own while its x and z still stand at their defaults.
// autoPlace splits the peers of the same host process and stage into occupied spots and a batch of
// newcomers, then works through the batch until it reaches itself. Members that see the same
// records get the same order, so each keeps clear of those before it without any message between
// them. A crowded spot is swapped for one from a grid search, measured by nearestDistance.
constexpr const char* defaultPlotId = "pop-vocal-forward";
constexpr float clearDistance = 0.16f;
constexpr float depthWeight = 1.5f;
constexpr float noSourceDistance = 9.0f;
constexpr std::uint64_t newcomerMillis = 20000;
constexpr float defaultTolerance = 1.0e-4f;

// Depth counts one and a half times as much as width: 0.08 apart in x and 0.1 in z gives hypot
// (0.08, 0.15) = 0.17, just clear of the 0.16 limit.
float weightedDistance (float x1, float z1, float x2, float z2)
{
    return std::hypot (x1 - x2, depthWeight * (z1 - z2));
}

struct BatchEntry
{
    MemberRecord record;
    bool self;
};
} // namespace

bool isDefaultPlot (const juce::String& plotId)
{
    return plotId == defaultPlotId;
}

float StageMember::nearestDistance (const std::vector<juce::Point<float>>& points, float x, float z)
{
    // Starting at 9 makes an empty list count as clear.
    auto nearest = noSourceDistance;
    for (const auto& p : points)
        nearest = std::min (nearest, weightedDistance (p.x, p.y, x, z));
    return nearest;
}

// The pending flag is dropped before the first check, so an early return also uses up the one
// attempt.
void StageMember::autoPlace()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    autoPlacePending = false;
    if (standalone)
        return;

    auto* xParameter = parameterById ("x");
    auto* zParameter = parameterById ("z");
    auto* widthParameter = parameterById ("width");
    const auto* xSpec = params::findParameterSpec ("x");
    const auto* zSpec = params::findParameterSpec ("z");
    if (xParameter == nullptr || zParameter == nullptr || widthParameter == nullptr || xSpec == nullptr || zSpec == nullptr)
        return;

    const auto atDefaults = [xSpec, zSpec] (const MemberRecord& r) {
        return std::abs (r.x() - xSpec->defaultValue) <= defaultTolerance && std::abs (r.z() - zSpec->defaultValue) <= defaultTolerance;
    };

    const auto own = copyRecord();
    if (! atDefaults (own))
        return; // an instance that already has a place keeps it

    // The presets are embedded and never change: parsed once for all the members a project
    // loads at once, not once for each.
    static const auto plots = loadPlotPresets();
    if (plots.empty())
        return;
    // The first preset stands in when none has the default id.
    const auto* plot = &plots.front();
    for (const auto& p : plots)
        if (isDefaultPlot (p.id))
            plot = &p;

    const auto stage = transport.stageRecords();
    const auto now = clock.wallClockMillis();

    std::vector<BatchEntry> batch;
    std::vector<juce::Point<float>> occupied;
    for (const auto& r : stage->all())
    {
        // A process id can be used again after a process ends, so the start time must match too.
        if (r.hostProcessId() != own.hostProcessId() || r.hostProcessStartTime() != own.hostProcessStartTime())
            continue;
        // A nil stage id on either side does not exclude the peer.
        if (! own.stageId().isNil() && ! r.stageId().isNil() && own.stageId() != r.stageId())
            continue;
        if (! peers::takesPartInStage (r) || (r.processId() == own.processId() && r.memberId() == own.memberId()))
            continue;

        // A peer that started 19999 ms ago and still stands at the defaults is about to be placed
        // as well, so its present position blocks nothing. At 20000 ms, or once moved, it counts
        // as occupying its spot.
        const auto isNewcomer = r.startTime() <= now && now - r.startTime() < newcomerMillis && atDefaults (r);
        if (isNewcomer)
            batch.push_back ({ r, false });
        else
            occupied.push_back ({ r.x(), r.z() });
    }

    batch.push_back ({ own, true });
    // The oldest goes first. The uuid settles equal start times; without it, two members could
    // each put themselves first and choose the same spot.
    std::stable_sort (batch.begin(), batch.end(), [] (const BatchEntry& a, const BatchEntry& b) {
        if (a.record.startTime() != b.record.startTime())
            return a.record.startTime() < b.record.startTime();
        return a.record.uuid().bytes < b.record.uuid().bytes;
    });

    const auto ownRole = host.withDocument ([] (const StageDocument& document) { return document.role; });

    for (const auto& entry : batch)
    {
        const auto roleIndexOfRecord = (int) entry.record.roleIndex();
        // A peer's role index outside the table falls back to the other role, which keeps the
        // lookup within kRoles.
        const auto role = entry.self ? ownRole
                                     : juce::String (kRoles[(std::size_t) (roleIndexOfRecord < kNumRoles ? roleIndexOfRecord : kOtherRoleIndex)].id);
        const auto placements = placeByPlot (*plot, { PlotMember { entry.record.uuid(), role, {}, entry.record.width(), -120.0f } });
        if (placements.empty())
            return;

        const auto& placement = placements.front();
        auto spot = juce::Point<float> (placement.x, placement.z);

        if (nearestDistance (occupied, spot.x, spot.y) < clearDistance)
        {
            auto bestClearDistance = 1.0e9f;
            auto bestCrowdedClearance = -1.0f;
            bool haveClear = false;
            // The grid runs from -0.9 to 0.9 in x and from 0.05 to 0.95 in z, in steps of 0.05.
            for (int i = 0; i <= 36; ++i)
            {
                for (int j = 0; j <= 18; ++j)
                {
                    const auto cx = (float) i * 0.05f - 0.9f;
                    const auto cz = (float) j * 0.05f + 0.05f;
                    const auto clearance = nearestDistance (occupied, cx, cz);
                    const auto distance = weightedDistance (cx, cz, placement.x, placement.z);
                    if (clearance >= clearDistance)
                    {
                        // The first clear point replaces any crowded choice; after that, only one
                        // closer to the plot's own placement does.
                        if (! haveClear || distance < bestClearDistance)
                        {
                            spot = { cx, cz };
                            haveClear = true;
                            bestClearDistance = distance;
                        }
                    }
                    else if (! haveClear && clearance > bestCrowdedClearance)
                    {
                        spot = { cx, cz };
                        bestCrowdedClearance = clearance;
                    }
                }
            }
        }

        // Spots of earlier newcomers are reserved here, before those peers have published them.
        occupied.push_back (spot);

        if (entry.self)
        {
            // The point's y carries the depth, z.
            setParameter (*xParameter, xParameter->convertTo0to1 (spot.x), false);
            setParameter (*zParameter, zParameter->convertTo0to1 (spot.y), false);
            setParameter (*widthParameter, widthParameter->convertTo0to1 (placement.width), false);
            publish();
            return;
        }
    }
}
} // namespace sennwick::stage
