// The stage member's agreement on the six stage-wide settings: the join sync, following a
// peer's change, and adopting a peer's values.
#include "core/StageMember.h"

#include <cmath>

namespace sennwick::stage
{
namespace
{
// The position of an id is the index applyGlobals passes to peer.global, so this order must match
// the record's. Swapping two ids would write one setting's value into the other.
constexpr std::array<std::string_view, MemberRecord::kNumStamped> stageWideIds { "room", "size", "bright", "amount", "seat", "array" };

} // namespace

bool StageMember::isEligible (const MemberRecord& own, const MemberRecord& peer) const
{
    using F = MemberRecord::Flag;
    // The start time is compared as well because a system can give an ended process's id to a new
    // one.
    if (peer.hostProcessId() != own.hostProcessId() || peer.hostProcessStartTime() != own.hostProcessStartTime())
        return false;
    // A nil stage id on either side matches any stage; only two set and different ids keep members
    // apart.
    if (! own.stageId().isNil() && ! peer.stageId().isNil() && own.stageId() != peer.stageId())
        return false;
    if (peer.hasFlag (F::standalone) || ! peers::takesPartInStage (peer))
        return false;
    return ! (peer.processId() == own.processId() && peer.memberId() == own.memberId());
}

// Takes the highest revision among the eligible peers, and the earliest start time on a tie: of
// revisions 5, 7 and 7, the older 7 wins. The member's own revision is not weighed, so a joiner
// adopts the stage's values even if its own number is higher. With no eligible peer it keeps what
// it has.
void StageMember::syncGlobals()
{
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
    using F = MemberRecord::Flag;
    const auto now = clock.monotonicMillis();
    const auto holdUntil = restoreHoldUntil.load();
    const auto own = copyRecord();
    transport.copyStageRecords (stageRecords);

    // The list is rebuilt from the current records, so peers that have left drop out of it.
    nextPeerList.clear();
    int changed = 0;
    const MemberRecord* candidate = nullptr;
    std::size_t candidateEntry = 0;

    for (const auto& r : stageRecords)
    {
        if (! isEligible (own, r))
            continue;

        const auto found = std::find_if (peerList.begin(), peerList.end(), [&r] (const PeerGlobalsEntry& e) {
            return e.processId == r.processId() && e.memberId == r.memberId();
        });
        const auto known = found != peerList.end();

        // A peer seen for the first time starts with its present revision as both last seen and
        // followed, so its standing values don't count as a change.
        PeerGlobalsEntry entry { r.processId(), r.memberId(), r.globalsRevision(), r.globalsRevision(), now };
        if (known)
            entry = *found;

        const auto revision = r.globalsRevision();
        // Each new revision restarts the wait, so a setting still being moved is not adopted
        // halfway.
        if (revision != entry.lastRevision)
            entry.changedAt = now;

        if (! known || now < holdUntil || r.hasFlag (F::restored))
        {
            // A change seen in these states is never adopted later.
            entry.followedRevision = revision;
        }
        else if (r.hasFlag (F::globalsChangedOutside) && r.globalsStamp() != own.globalsStamp())
        {
            // Counted even when this revision was already followed, because two peers changing at
            // once must hold off adoption below.
            ++changed;
            if (entry.followedRevision < revision && (candidate == nullptr || revision > candidate->globalsRevision()))
            {
                candidate = &r;
                // An index, since push_back may move the entries; it is still right after the
                // swap.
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
        // Adopts only when a single peer is changing, this member is not, and the peer's revision
        // has stood still for followStableMillis.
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

// Relies on followPeerGlobals having just refilled stageRecords and peerList.
bool StageMember::followSettledSplit (const MemberRecord& own, std::uint64_t now)
{
    // Two peers whose outside changes ended within one tick of each other drop their 0x800 at
    // once: nobody ever sees a single changing peer, and without this the stage stays split.
    // Once nothing is changing any more, every member picks the same winner among the changes
    // it has not followed (highest revision, then the oldest record) and only the losers adopt.
    using F = MemberRecord::Flag;
    if (own.hasFlag (F::globalsChangedOutside) || own.hasFlag (F::restored) || now < restoreHoldUntil.load())
        return false;

    const MemberRecord* best = nullptr;
    PeerGlobalsEntry* bestEntry = nullptr;
    for (const auto& r : stageRecords)
    {
        if (! isEligible (own, r) || r.hasFlag (F::restored) || r.globalsStamp() == own.globalsStamp())
            continue;
        const auto found = std::find_if (peerList.begin(), peerList.end(), [&r] (const PeerGlobalsEntry& e) {
            return e.processId == r.processId() && e.memberId == r.memberId();
        });
        if (found == peerList.end() || found->followedRevision >= r.globalsRevision() || now - found->changedAt < followStableMillis)
            continue;
        if (best == nullptr || r.globalsRevision() > best->globalsRevision()
            || (r.globalsRevision() == best->globalsRevision() && peers::isOlder (r, *best)))
        {
            best = &r;
            bestEntry = &*found;
        }
    }

    if (best == nullptr)
        return false;
    // Both sides use the same ordering, so they don't simply swap values: between revisions 8 and
    // 9, the member at 8 adopts and the one at 9 stays.
    const auto beatsOwn = best->globalsRevision() > own.globalsRevision()
                          || (best->globalsRevision() == own.globalsRevision() && peers::isOlder (*best, own));
    if (! beatsOwn)
        return false;

    bestEntry->followedRevision = best->globalsRevision();
    applyGlobals (*best);
    return true;
}

// The lock covers only the stamp and revision and is released before parameters are set and the
// record published. The maximum keeps the revision from going back: own 9 and peer 7 stays 9.
void StageMember::applyGlobals (const MemberRecord& peer)
{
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
        // Compared in the normalised range, so a setting that already agrees is not set again.
        if (std::abs (target - p->getValue()) > 1.0e-7f)
            setParameter (*p, target, false);
    }

    publish();
}
} // namespace sennwick::stage
