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

    std::shared_ptr<const StageRecords> stageRecords() override
    {
        // Message thread only. Every member of the process compares itself with the whole stage
        // on each of its ticks: they share the records of each snapshot, read once when the
        // hub has taken a new one, instead of each copying them every 33 ms.
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
        auto& hub = peers::PeerHub::instance();
        if (newest != nullptr && hub.snapshotGeneration() == newestGeneration)
            return newest;

        newestGeneration = hub.copySnapshot (entries);
        // Refilled in place once no member holds the last ones (a member keeps them only during
        // its tick), so a new snapshot costs no allocation.
        if (newest == nullptr || newest.use_count() > 1)
            newest = std::make_shared<StageRecords>();
        newest->clear();
        for (const auto& e : entries)
            if (e.stale == 0)
                newest->add (e.record);
        return newest;
    }

    std::uint32_t hostProcessId() const override { return peers::PeerHub::instance().host().processId; }
    std::uint64_t hostProcessStartTime() const override { return peers::PeerHub::instance().host().startTime; }

private:
    std::vector<peers::SnapshotEntry> entries;
    std::shared_ptr<StageRecords> newest;
    std::uint64_t newestGeneration = 0;
};
} // namespace

StageTransport& processStageTransport()
{
    static HubStageTransport transport;
    return transport;
}
} // namespace sennwick::stage
