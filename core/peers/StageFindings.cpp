#include "core/peers/StageFindings.h"

#include <algorithm>
#include <array>

namespace sennwick::peers
{
namespace
{
    constexpr int kMostOtherStages = 8;

    bool sameHost (const MemberRecord& a, const MemberRecord& b) noexcept
    {
        return a.hostProcessId() == b.hostProcessId() && a.hostProcessStartTime() == b.hostProcessStartTime();
    }

    bool sameMember (const MemberRecord& a, const MemberRecord& b) noexcept
    {
        return a.processId() == b.processId() && a.memberId() == b.memberId();
    }

    bool compatibleStages (const Uuid& a, const Uuid& b) noexcept { return a.isNil() || b.isNil() || a == b; }

    /** A record of the member's host that may count towards its stage. */
    bool fellow (const SnapshotEntry& e, const MemberRecord& own) noexcept
    {
        return e.stale == 0 && sameHost (e.record, own) && takesPartInStage (e.record);
    }
} // namespace

bool isOlder (const MemberRecord& a, const MemberRecord& b) noexcept
{
    if (a.startTime() != b.startTime())
        return a.startTime() < b.startTime();
    const auto pa = static_cast<std::int32_t> (a.processId());
    const auto pb = static_cast<std::int32_t> (b.processId());
    if (pa != pb)
        return pa < pb;
    return a.memberId() < b.memberId();
}

bool takesPartInStage (const MemberRecord& r) noexcept { return ! r.hasFlag (MemberRecord::Flag::foreign); }

PeerFindings computeFindings (const MemberRecord& own, const SnapshotEntry* entries, int count, FunctionRef<Uuid()> newStageId)
{
    PeerFindings f;
    const auto ownStage = own.stageId();
    const auto ownUuid = own.uuid();

    int seen = 0;
    std::uint32_t revision = 0;
    const MemberRecord* oldestWithStage = nullptr;
    bool olderFellow = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& e = entries[i];
        const auto& r = e.record;

        // A copy may live anywhere: compare uuids whatever the host, stale or not.
        if (r.uuid() == ownUuid && isOlder (r, own))
            f.cloneFound = true;

        if (! fellow (e, own))
            continue;
        const auto stage = r.stageId();
        if (compatibleStages (ownStage, stage))
        {
            ++seen;
            revision = std::max (revision, r.globalsRevision());
        }
        if (! stage.isNil() && (oldestWithStage == nullptr || isOlder (r, *oldestWithStage)))
            oldestWithStage = &r;
        if (! sameMember (r, own) && isOlder (r, own))
            olderFellow = true;
    }

    f.membersSeen = seen < 2 ? 1 : seen;
    f.peerRevision = revision;
    if (f.cloneFound)
        f.cloneOf = ownUuid;

    if (ownStage.isNil())
    {
        if (oldestWithStage != nullptr)
            f.stageToAdopt = oldestWithStage->stageId();
        else if (! olderFellow)
            f.stageToAdopt = newStageId(); // the oldest creates the stage; the others wait for it
    }
    else if (f.membersSeen == 1)
    {
        std::array<Uuid, kMostOtherStages> ids {};
        std::array<int, kMostOtherStages> counts {};
        int distinct = 0;
        bool overflow = false;
        for (int i = 0; i < count && ! overflow; ++i)
        {
            const auto& e = entries[i];
            if (! fellow (e, own) || sameMember (e.record, own))
                continue;
            const auto stage = e.record.stageId();
            if (stage.isNil() || stage == ownStage)
                continue;
            int k = 0;
            while (k < distinct && ids[static_cast<std::size_t> (k)] != stage)
                ++k;
            if (k == distinct)
            {
                if (distinct == kMostOtherStages)
                {
                    overflow = true;
                    break;
                }
                ids[static_cast<std::size_t> (distinct++)] = stage;
            }
            ++counts[static_cast<std::size_t> (k)];
        }
        int crowded = 0, which = -1;
        for (int k = 0; k < distinct; ++k)
            if (counts[static_cast<std::size_t> (k)] > 1)
            {
                ++crowded;
                which = k;
            }
        if (! overflow && crowded == 1)
            f.otherStage = ids[static_cast<std::size_t> (which)];
    }
    return f;
}
} // namespace sennwick::peers
