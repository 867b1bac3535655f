#pragma once
#include "core/peers/BandSpectrum.h"
#include "core/peers/Command.h"
#include "core/peers/StageFindings.h"

namespace sennwick::peers
{
/** What the hub needs of a local stage member. The hub's worker thread calls every method
    (while it holds the hub's member lock); each takes the member's own lock for the fields it
    touches and must never call back into the hub. */
class HubMember
{
public:
    /** Commands an inbox holds at most. */
    static constexpr int kInboxCapacity = 128;

    virtual ~HubMember() = default;

    /** The member's current record with its newest level and band levels written over it. */
    virtual MemberRecord readRecord() = 0;

    /** Analyses the member's newest complete audio frame (if it has not been analysed yet)
        with spectrum and stores the band levels and the level in the member. */
    virtual void analyse (BandSpectrum& spectrum) = 0;

    /** How many more commands the inbox takes now (kInboxCapacity less those waiting). */
    virtual int inboxRoom() = 0;

    /** Appends a received command to the inbox; false when it was full and the command dropped. */
    virtual bool queueCommand (const Command& command) = 0;

    /** The hub's findings of this tick. */
    virtual void notePeerEvents (const PeerFindings& findings) = 0;
};
} // namespace sennwick::peers
