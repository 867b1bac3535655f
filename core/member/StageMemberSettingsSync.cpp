// StageMember's agreement on the six stage-wide settings: the join sync, following a peer's
// change, and adopting a peer's values.
// StageMember is one class in four files, one for each duty its tick drives (the tick, publishing
// and the hub's side in StageMember.cpp; commands in StageMemberCommands.cpp; the stage-wide
// settings in StageMemberSettingsSync.cpp; placement in StageMemberPlacement.cpp): together they
// come to over a thousand lines.
#include "core/member/StageMember.h"

#include <cmath>

namespace sennwick::stage
{
namespace
{
using Row = StageRecords::Row;

constexpr std::array<std::string_view, MemberRecord::kNumStamped> stageWideIds { "room", "size", "bright", "amount", "seat", "array" };

/** Whether the peer's record takes part in the member's agreement on the stage-wide settings. */
bool isEligible (const Row& own, const Row& peer) noexcept
{
    using F = MemberRecord::Flag;
    if (peer.hostProcessId != own.hostProcessId || peer.hostStartTime != own.hostStartTime)
        return false;
    if (own.hasStage && peer.hasStage && own.stage != peer.stage)
        return false;
    if (peer.hasFlag (F::standalone) || ! peer.takesPart)
        return false;
    return ! (peer.processId == own.processId && peer.memberId == own.memberId);
}
} // namespace

void StageMember::syncGlobals()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto own = Row::of (copyRecord());
    const auto stage = transport.stageRecords();

    const Row* best = nullptr;
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < stage->size(); ++i)
    {
        const auto& r = stage->row (i);
        if (! isEligible (own, r))
            continue;
        if (best == nullptr || r.revision > best->revision || (r.revision == best->revision && r.startTime < best->startTime))
        {
            best = &r;
            bestIndex = i;
        }
    }

    if (best != nullptr && best->stamp != own.stamp)
        applyGlobals (stage->record (bestIndex));
}

void StageMember::followPeerGlobals()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    using F = MemberRecord::Flag;
    const auto now = clock.monotonicMillis();
    const auto holdUntil = restoreHoldUntil.load();
    const auto own = Row::of (copyRecord());
    const auto stage = transport.stageRecords();

    nextPeerList.clear();
    int changed = 0;
    const Row* candidate = nullptr;
    std::size_t candidateIndex = 0, candidateEntry = 0;

    for (std::size_t i = 0; i < stage->size(); ++i)
    {
        const auto& r = stage->row (i);
        if (! isEligible (own, r))
            continue;

        const auto* found = peerList.find (r.processId, r.memberId);
        const auto known = found != nullptr;

        PeerGlobalsEntry entry { r.processId, r.memberId, r.revision, r.revision, now };
        if (known)
            entry = *found;

        const auto revision = r.revision;
        if (revision != entry.lastRevision)
            entry.changedAt = now;

        if (! known || now < holdUntil || r.hasFlag (F::restored))
        {
            // A change seen in these states is never adopted later.
            entry.followedRevision = revision;
        }
        else if (r.hasFlag (F::globalsChangedOutside) && r.stamp != own.stamp)
        {
            ++changed;
            if (entry.followedRevision < revision && (candidate == nullptr || revision > candidate->revision))
            {
                candidate = &r;
                candidateIndex = i;
                candidateEntry = nextPeerList.size();
            }
        }

        entry.lastRevision = revision;
        nextPeerList.push_back (entry);
    }

    std::swap (peerList, nextPeerList);

    if (candidate != nullptr)
    {
        auto& entry = peerList[candidateEntry];
        if (changed <= 1 && ! own.hasFlag (F::globalsChangedOutside) && now - entry.changedAt >= followStableMillis)
        {
            entry.followedRevision = candidate->revision;
            applyGlobals (stage->record (candidateIndex));
        }
        return;
    }

    if (changed == 0)
        followSettledSplit (*stage, own, now);
}

bool StageMember::followSettledSplit (const StageRecords& stage, const Row& own, std::uint64_t now)
{
    // Changes on two instances that end together leave the stage split for good: each sees
    // the other still flagged for one more tick and adopts it (the two swap values), or both
    // flags drop at once and nobody sees a single changing peer. Once the whole stage is
    // quiet (no outside change or restore flagged, every revision standing for 250 ms) and
    // still disagrees, every member picks the same winner, the highest revision and then the
    // oldest record, and the others adopt it.
    using F = MemberRecord::Flag;
    if (own.hasFlag (F::globalsChangedOutside) || own.hasFlag (F::restored) || now < restoreHoldUntil.load())
        return false;

    const Row* winner = &own;
    std::size_t winnerIndex = 0;
    for (std::size_t i = 0; i < stage.size(); ++i)
    {
        const auto& r = stage.row (i);
        if (! isEligible (own, r))
            continue;
        if (r.hasFlag (F::globalsChangedOutside) || r.hasFlag (F::restored))
            return false;
        const auto* entry = peerList.find (r.processId, r.memberId);
        if (entry == nullptr || now - entry->changedAt < followStableMillis)
            return false;
        if (r.revision > winner->revision || (r.revision == winner->revision && peers::isOlder (r, *winner)))
        {
            winner = &r;
            winnerIndex = i;
        }
    }

    if (winner == &own || winner->stamp == own.stamp)
        return false;

    for (auto& e : peerList)
        if (e.processId == winner->processId && e.memberId == winner->memberId)
            e.followedRevision = winner->revision;
    applyGlobals (stage.record (winnerIndex));
    return true;
}

void StageMember::applyGlobals (const MemberRecord& peer)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    {
        std::lock_guard<std::mutex> guard (lock);
        lastStamp = peer.globalsStamp();
        globalsRevision = std::max (globalsRevision, peer.globalsRevision());
    }

    for (std::size_t i = 0; i < stageWideIds.size(); ++i)
    {
        auto* p = parameterById (stageWideIds[i]);
        if (p == nullptr)
            continue;
        const auto target = p->convertTo0to1 (peer.global ((int) i));
        if (std::abs (target - p->getValue()) > 1.0e-7f)
            setParameter (*p, target, false);
    }

    publish();
}
} // namespace sennwick::stage
