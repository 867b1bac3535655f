/*
 * Applies the stage's membership rules for one local member over a snapshot's records. Both public
 * forms run the same template, which reads record i through a callable: one builds a row from an
 * entry's bytes at each read, the other refers to rows already built. A first pass looks for
 * clones, counts fellows and finds the oldest stage. A second pass runs only for a member alone on
 * its stage and looks for a busier one.
 */
#include "core/peers/StageFindings.h"

#include <algorithm>
#include <array>

namespace sennwick::peers
{
namespace
{
    constexpr int kMostOtherStages = 8;

    // A strict order: a record is not older than itself. Members have to agree on it, or two of
    // them could both take themselves for the oldest and each create a stage.
    bool older (std::uint64_t startA, std::uint32_t pidA, std::uint64_t memberA,
                std::uint64_t startB, std::uint32_t pidB, std::uint64_t memberB) noexcept
    {
        if (startA != startB)
            return startA < startB;
        // Signed on purpose: process id 0x80000000 becomes negative and sorts before 1.
        const auto pa = static_cast<std::int32_t> (pidA);
        const auto pb = static_cast<std::int32_t> (pidB);
        if (pa != pb)
            return pa < pb;
        return memberA < memberB;
    }

    // Leaves the uuid out, because a clone carries the same one.
    bool sameMember (const FindingsRow& a, const FindingsRow& b) noexcept
    {
        return a.processId == b.processId && a.memberId == b.memberId;
    }

    /** A record of the member's host that may count towards its stage. */
    bool fellow (const FindingsRow& r, const FindingsRow& own) noexcept
    {
        // The start time tells two hosts apart when the system has reused a process id.
        return r.takesPart && r.hostProcessId == own.hostProcessId && r.hostStartTime == own.hostStartTime;
    }

    /** The rules over count records, the i-th read through rowAt (i) (a row or a reference
        to one); both public forms run this one body. */
    template <typename RowAt>
    PeerFindings findingsOver (const FindingsRow& own, int count, RowAt&& rowAt, FunctionRef<Uuid()> newStageId)
    {
        PeerFindings f;
        int seen = 0;
        std::uint32_t revision = 0;
        int oldestWithStage = -1;
        FindingsRow oldest;
        bool olderFellow = false;

        for (int i = 0; i < count; ++i)
        {
            // When rowAt returns a row by value, this reference keeps it alive for one iteration
            // only, so the oldest row is copied below.
            const FindingsRow& r = rowAt (i);

            // A copy may live anywhere: compare uuids whatever the host, stale or not.
            if (r.uuid == own.uuid && isOlder (r, own))
                f.cloneFound = true;

            if (! fellow (r, own))
                continue;
            // Fellows still without a stage count too. With own on A and fellows on A, none and B,
            // the first two are counted and B is not.
            if (! own.hasStage || ! r.hasStage || r.stage == own.stage)
            {
                ++seen;
                revision = std::max (revision, r.revision);
            }
            if (r.hasStage && (oldestWithStage < 0 || isOlder (r, oldest)))
            {
                oldestWithStage = i;
                oldest = r;
            }
            if (! sameMember (r, own) && isOlder (r, own))
                olderFellow = true;
        }

        // The snapshot may not hold the member's own record yet, so 0 is reported as 1.
        f.membersSeen = seen < 2 ? 1 : seen;
        f.peerRevision = revision;
        if (f.cloneFound)
            f.cloneOf = own.uuid;

        if (! own.hasStage)
        {
            // The adopted stage may come from a younger fellow: an existing stage wins over
            // creating one.
            if (oldestWithStage >= 0)
                f.stageToAdopt = oldest.stage;
            else if (! olderFellow)
                f.stageToAdopt = newStageId(); // the oldest creates the stage; the others wait for it
        }
        else if (f.membersSeen == 1)
        {
            // Tallies the fellows per foreign stage. B, B, C gives counts 2 and 1, so B is
            // offered; B, B, C, C gives two candidates, so none is.
            std::array<Uuid, kMostOtherStages> ids {};
            std::array<int, kMostOtherStages> counts {};
            int distinct = 0;
            bool overflow = false;
            for (int i = 0; i < count && ! overflow; ++i)
            {
                const FindingsRow& r = rowAt (i);
                if (! fellow (r, own) || sameMember (r, own) || ! r.hasStage || r.stage == own.stage)
                    continue;
                int k = 0;
                while (k < distinct && ids[static_cast<std::size_t> (k)] != r.stage)
                    ++k;
                if (k == distinct)
                {
                    // A ninth distinct stage has no place in the tally, and an incomplete tally
                    // offers nothing.
                    if (distinct == kMostOtherStages)
                    {
                        overflow = true;
                        break;
                    }
                    ids[static_cast<std::size_t> (distinct++)] = r.stage;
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
} // namespace

// A nil stage id stands for no stage.
FindingsRow FindingsRow::of (const MemberRecord& record, bool stale) noexcept
{
    FindingsRow row;
    row.uuid = record.uuid();
    row.stage = record.stageId();
    row.memberId = record.memberId();
    row.startTime = record.startTime();
    row.hostStartTime = record.hostProcessStartTime();
    row.processId = record.processId();
    row.hostProcessId = record.hostProcessId();
    row.revision = record.globalsRevision();
    row.stamp = record.globalsStamp();
    row.flags = record.flags();
    row.hasStage = ! row.stage.isNil();
    row.takesPart = ! stale && takesPartInStage (record);
    return row;
}

bool isOlder (const MemberRecord& a, const MemberRecord& b) noexcept
{
    return older (a.startTime(), a.processId(), a.memberId(), b.startTime(), b.processId(), b.memberId());
}

bool isOlder (const FindingsRow& a, const FindingsRow& b) noexcept
{
    return older (a.startTime, a.processId, a.memberId, b.startTime, b.processId, b.memberId);
}

bool takesPartInStage (const MemberRecord& r) noexcept { return ! r.hasFlag (MemberRecord::Flag::foreign); }

PeerFindings computeFindings (const MemberRecord& own, const SnapshotEntry* entries, int count, FunctionRef<Uuid()> newStageId)
{
    return findingsOver (FindingsRow::of (own), count,
                         [entries] (int i) { return FindingsRow::of (entries[i].record, entries[i].stale != 0); }, newStageId);
}

PeerFindings computeFindings (const FindingsRow& own, const FindingsRow* rows, int count, FunctionRef<Uuid()> newStageId)
{
    return findingsOver (own, count, [rows] (int i) -> const FindingsRow& { return rows[i]; }, newStageId);
}
} // namespace sennwick::peers
