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
constexpr std::array<std::string_view, MemberRecord::kNumStamped> stageWideIds { "room", "size", "bright", "amount", "seat", "array" };

} // namespace

bool StageMember::isEligible (const MemberRecord& own, const MemberRecord& peer) const
{
    using F = MemberRecord::Flag;
    if (peer.hostProcessId() != own.hostProcessId() || peer.hostProcessStartTime() != own.hostProcessStartTime())
        return false;
    if (! own.stageId().isNil() && ! peer.stageId().isNil() && own.stageId() != peer.stageId())
        return false;
    if (peer.hasFlag (F::standalone) || ! peers::takesPartInStage (peer))
        return false;
    return ! (peer.processId() == own.processId() && peer.memberId() == own.memberId());
}

void StageMember::syncGlobals()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto own = copyRecord();
    transport.copyStageRecords (stageRecords);

    const MemberRecord* best = nullptr;
    for (const auto& r : stageRecords)
    {
        if (! isEligible (own, r))
            continue;
        if (best == nullptr || r.globalsRevision() > best->globalsRevision()
            || (r.globalsRevision() == best->globalsRevision() && r.startTime() < best->startTime()))
            best = &r;
    }

    if (best != nullptr && best->globalsStamp() != own.globalsStamp())
        applyGlobals (*best);
}

void StageMember::followPeerGlobals()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    using F = MemberRecord::Flag;
    const auto now = clock.monotonicMillis();
    const auto holdUntil = restoreHoldUntil.load();
    const auto own = copyRecord();
    transport.copyStageRecords (stageRecords);

    nextPeerList.clear();
    int changed = 0;
    const MemberRecord* candidate = nullptr;
    std::size_t candidateEntry = 0;

    for (const auto& r : stageRecords)
    {
        if (! isEligible (own, r))
            continue;

        const auto processId = r.processId();
        const auto memberId = r.memberId();
        const auto found = std::find_if (peerList.begin(), peerList.end(), [processId, memberId] (const PeerGlobalsEntry& e) {
            return e.processId == processId && e.memberId == memberId;
        });
        const auto known = found != peerList.end();

        PeerGlobalsEntry entry { processId, memberId, r.globalsRevision(), r.globalsRevision(), now };
        if (known)
            entry = *found;

        const auto revision = r.globalsRevision();
        if (revision != entry.lastRevision)
            entry.changedAt = now;

        if (! known || now < holdUntil || r.hasFlag (F::restored))
        {
            // A change seen in these states is never adopted later.
            entry.followedRevision = revision;
        }
        else if (r.hasFlag (F::globalsChangedOutside) && r.globalsStamp() != own.globalsStamp())
        {
            ++changed;
            if (entry.followedRevision < revision && (candidate == nullptr || revision > candidate->globalsRevision()))
            {
                candidate = &r;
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
            entry.followedRevision = candidate->globalsRevision();
            applyGlobals (*candidate);
        }
        return;
    }

    if (changed == 0)
        followSettledSplit (own, now);
}

bool StageMember::followSettledSplit (const MemberRecord& own, std::uint64_t now)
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

    const MemberRecord* winner = &own;
    for (const auto& r : stageRecords)
    {
        if (! isEligible (own, r))
            continue;
        if (r.hasFlag (F::globalsChangedOutside) || r.hasFlag (F::restored))
            return false;
        const auto entry = std::find_if (peerList.begin(), peerList.end(), [&r] (const PeerGlobalsEntry& e) {
            return e.processId == r.processId() && e.memberId == r.memberId();
        });
        if (entry == peerList.end() || now - entry->changedAt < followStableMillis)
            return false;
        if (r.globalsRevision() > winner->globalsRevision()
            || (r.globalsRevision() == winner->globalsRevision() && peers::isOlder (r, *winner)))
            winner = &r;
    }

    if (winner == &own || winner->globalsStamp() == own.globalsStamp())
        return false;

    for (auto& e : peerList)
        if (e.processId == winner->processId() && e.memberId == winner->memberId())
            e.followedRevision = winner->globalsRevision();
    applyGlobals (*winner);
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
