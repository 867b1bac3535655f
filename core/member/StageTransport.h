#pragma once
#include "core/member/StageRecords.h"

#include <cstdint>
#include <memory>

namespace sennwick::stage
{
class StageMember;

/** What a stage member needs of the process's peers hub: to be listed, to read the stage's
    snapshot and to know the host process the hub resolved. The process's transport forwards
    to the peers hub; tests give members a stage of their own. */
class StageTransport
{
public:
    virtual ~StageTransport() = default;

    /** Lists the member (it is published from then on). Message thread. */
    virtual void addMember (StageMember& member) = 0;

    /** Unlists the member and releases its slots. Message thread, after its timer stopped. */
    virtual void removeMember (StageMember& member) = 0;

    /** The verified records of the newest snapshot, in snapshot order (stale records are never
        in it). The members of a process may be handed the same records for as long as the
        snapshot stands; they never change. Message thread. */
    virtual std::shared_ptr<const StageRecords> stageRecords() = 0;

    /** The process id of the host process resolved above this process. */
    virtual std::uint32_t hostProcessId() const = 0;

    /** The creation time of that host process, as the peers layer reads it. */
    virtual std::uint64_t hostProcessStartTime() const = 0;
};

/** The transport of this process: the process-wide peers hub. */
StageTransport& processStageTransport();
} // namespace sennwick::stage
