// The stage transport of this process: the process-wide peers hub. A file of its own, not
// StageTransport.cpp: handing a member to the hub needs StageMember's whole type, and
// StageMember.h includes StageTransport.h, so the two units would include each other.
#include "core/member/StageMember.h"
#include "core/member/StageTransport.h"
#include "core/peers/PeerHub.h"

namespace sennwick::stage
{
namespace
{
class HubStageTransport final : public StageTransport
{
public:
    // Not asserted: members come and go with their processors, on the thread the host makes and
    // deletes plug-ins on, which under a Linux host is not JUCE's message thread.
    void addMember (StageMember& member) override { peers::PeerHub::instance().addMember (member); }
    void removeMember (StageMember& member) override { peers::PeerHub::instance().removeMember (member); }

    void copyStageRecords (std::vector<MemberRecord>& records) override
    {
        // Message thread only: the entry list is reused, so a tick copies without allocating.
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
        peers::PeerHub::instance().copySnapshot (entries);
        records.clear();
        for (const auto& e : entries)
            if (e.stale == 0)
                records.push_back (e.record);
    }

    std::uint32_t hostProcessId() const override { return peers::PeerHub::instance().host().processId; }
    std::uint64_t hostProcessStartTime() const override { return peers::PeerHub::instance().host().startTime; }

private:
    std::vector<peers::SnapshotEntry> entries;
};
} // namespace

StageTransport& processStageTransport()
{
    static HubStageTransport transport;
    return transport;
}
} // namespace sennwick::stage
