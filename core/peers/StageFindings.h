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

/** Record order: a is older than b by start time, then process id (signed), then member id. */
bool isOlder (const MemberRecord& a, const MemberRecord& b) noexcept;

/** Whether a record takes part in stage membership: records flagged "left out" (0x200) never do. */
bool takesPartInStage (const MemberRecord& r) noexcept;

/** The findings for the member whose current record is own, over the snapshot's entries.
    newStageId draws the id of a stage the member is to create. Pure: it reads nothing else. */
PeerFindings computeFindings (const MemberRecord& own, const SnapshotEntry* entries, int count,
                              FunctionRef<Uuid()> newStageId);
} // namespace sennwick::peers
