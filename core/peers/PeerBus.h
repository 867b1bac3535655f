#pragma once
#include "core/peers/Command.h"
#include "core/peers/PeerTypes.h"

namespace sennwick::peers
{
/** A shared slot table as its users see it: members claim a slot, publish their record into
    it and keep it fresh, read every member's record, and post commands into each other's
    mailboxes. No operation throws, blocks or allocates; anomalies are counted.

    One member's owner operations (claim, publish, heartbeat, drain, release) run on one thread
    at a time; readers and senders may run on any thread and in other processes at once. */
class PeerBus
{
public:
    /** Commands drained in one call at most, unless the caller asks for fewer. */
    static constexpr int kDrainIterations = 128;

    virtual ~PeerBus() = default;
    virtual const char* name() const noexcept = 0;
    virtual bool isOpen() const noexcept = 0;

    /** Takes a slot for the member and publishes record into it; index -1 when none is free. */
    virtual SlotHandle claim (const MemberIdentity& identity, const MemberRecord& record) noexcept = 0;
    /** Writes a new record into the owner's slot; false when the handle no longer owns it. */
    virtual bool publish (SlotHandle handle, const MemberRecord& record) noexcept = 0;
    /** Refreshes the owner's heartbeat; false when the handle no longer owns the slot. */
    virtual bool heartbeat (SlotHandle handle, std::uint64_t nowMillis) noexcept = 0;
    /** Calls visitor with every live member whose record verifies; returns how many. */
    virtual int forEachMember (FunctionRef<void (const MemberVisit&)> visitor, bool includeStale, bool evictDead) noexcept = 0;
    /** Posts command into the mailbox of the live member whose uuid is target. */
    virtual PostResult send (const Uuid& target, const Command& command) noexcept = 0;
    /** Hands the commands waiting in the owner's mailbox to visitor, at most maxCommands of
        them (the rest stay in the mailbox, so senders see it full); returns how many. */
    virtual int drain (SlotHandle handle, StallWatch& watch, FunctionRef<void (const Command&)> visitor,
                       int maxCommands = kDrainIterations) noexcept = 0;
    /** Gives the owner's slot up and closes its mailbox. */
    virtual void release (SlotHandle handle) noexcept = 0;
};
} // namespace sennwick::peers
