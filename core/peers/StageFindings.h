#pragma once
#include "core/peers/HubSnapshot.h"

#include <optional>

namespace sennwick::peers
{
/** What the hub tells one local member about the stage on each tick. */
struct PeerFindings
{
    int membersSeen = 1;                 // instances on the member's stage, itself included
    bool cloneFound = false;             // an older record carries the member's uuid
    Uuid cloneOf;                        // the uuid that was found duplicated (the member acts only while it still has it)
    std::optional<Uuid> stageToAdopt;    // only while the member has no stage
    std::uint32_t peerRevision = 0;      // highest globals revision among the counted records
    std::optional<Uuid> otherStage;      // a stage of two or more others the member could move to
};

/** The fields of one record that the stage's rules read, taken out of its bytes once. The hub
    compares every local member with every snapshot record on each tick, and so does every
    member when it follows the stage-wide settings, so each record's fields are read once per
    snapshot instead of once per pair. */
struct FindingsRow
{
    Uuid uuid;
    Uuid stage;
    std::uint64_t memberId = 0;
    std::uint64_t startTime = 0;
    std::uint64_t hostStartTime = 0;
    std::uint32_t processId = 0;
    std::uint32_t hostProcessId = 0;
    std::uint32_t revision = 0;
    std::uint32_t stamp = 0; // the globals stamp
    std::uint32_t flags = 0;
    bool hasStage = false;
    bool takesPart = false; // not stale, and not left out of stage membership (0x200)

    bool hasFlag (std::uint32_t bit) const noexcept { return (flags & bit) != 0; }

    static FindingsRow of (const MemberRecord& record, bool stale = false) noexcept;
};

/** Record order: a is older than b by start time, then process id (signed), then member id. */
bool isOlder (const MemberRecord& a, const MemberRecord& b) noexcept;

/** The same order over the rows of two records. */
bool isOlder (const FindingsRow& a, const FindingsRow& b) noexcept;

/** Whether a record takes part in stage membership: records flagged "left out" (0x200) never do. */
bool takesPartInStage (const MemberRecord& r) noexcept;

/** The findings for the member whose current record is own, over the snapshot's entries.
    newStageId draws the id of a stage the member is to create. Pure: it reads nothing else. */
PeerFindings computeFindings (const MemberRecord& own, const SnapshotEntry* entries, int count,
                              FunctionRef<Uuid()> newStageId);

/** The same findings over rows taken out of the snapshot's entries, in their order. */
PeerFindings computeFindings (const FindingsRow& own, const FindingsRow* rows, int count,
                              FunctionRef<Uuid()> newStageId);
} // namespace sennwick::peers
