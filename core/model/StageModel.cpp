// StageModel's upkeep: rebuilding the sources from the snapshot, posting with its retry list,
// lookups, the monitor switches, and the masking pairs and suggested moves of its sources.
// StageModel is one class in three files, split as its header groups its operations (edits of
// single sources in StageModelEdits.cpp, of the whole stage in StageModelWideEdits.cpp): its
// three dozen methods would fill some 700 lines in one.
#include "core/model/StageModel.h"
#include "core/member/StageMember.h"
#include "core/peers/PeerHub.h"

#include <algorithm>
#include <utility>

namespace sennwick::stage
{
StageModel::StageModel (StageMember& m, PostFunction postWith, SnapshotProvider snapshotWith)
    : member (m), postFunction (std::move (postWith)), snapshotProvider (std::move (snapshotWith))
{
    if (! postFunction)
    {
        postFunction = [&m] (const Uuid& target, const peers::Command& command)
        {
            // The hub writes the target uuid, the sender's member id and the process id.
            return peers::PeerHub::instance().send (target, command, m.memberId());
        };
    }
    if (! snapshotProvider)
        snapshotProvider = [] (std::vector<peers::SnapshotEntry>& entries) { peers::PeerHub::instance().copySnapshot (entries); };

    refresh();
}

//==============================================================================
void StageModel::refresh()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto own = member.copyRecord();
    snapshotProvider (snapshot);

    // The records that pass are ordered first and built into sources after, so the sort moves
    // small keys rather than whole sources.
    listed.clear();
    bool ownSeen = false;
    const auto ownStage = own.stageId();

    for (const auto& entry : snapshot)
    {
        if (entry.stale != 0)
            continue;
        const auto& record = entry.record;
        // Only instances under the same host process share a stage.
        if (record.hostProcessId() != own.hostProcessId() || record.hostProcessStartTime() != own.hostProcessStartTime())
            continue;
        const auto stage = record.stageId();
        if (! ownStage.isNil() && ! stage.isNil() && stage != ownStage)
            continue;

        // The own record is newer than the hub's copy of it.
        const bool isOwn = record.processId() == own.processId() && record.memberId() == own.memberId();
        ownSeen = ownSeen || isOwn;
        listed.push_back ({ record.startTime(), record.memberId(), isOwn ? &own : &record, isOwn });
    }

    if (! ownSeen)
        listed.push_back ({ own.startTime(), own.memberId(), &own, true });

    std::stable_sort (listed.begin(), listed.end(), [] (const Listed& a, const Listed& b)
    {
        if (a.startTime != b.startTime)
            return a.startTime < b.startTime;
        return a.memberId < b.memberId;
    });

    sources.clear();
    for (const auto& l : listed)
        sources.push_back (sourceFromRecord (*l.record, l.isOwn));
}

//==============================================================================
bool StageModel::hasRetryFor (const Uuid& target) const
{
    return std::any_of (retryList.begin(), retryList.end(), [&target] (const EditStep& s) { return s.target == target; });
}

void StageModel::queueRetry (const Uuid& target, const peers::Command& command)
{
    if ((int) retryList.size() < maxRetries)
        retryList.push_back ({ target, command });
}

void StageModel::post (const Uuid& target, const peers::Command& command)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (target == member.uuid())
    {
        member.applyCommand (command);
        return;
    }

    // Sending past waiting retries would let a stale command land after a newer one (a set
    // of x after a drag's final set and end-touch).
    if (hasRetryFor (target))
    {
        queueRetry (target, command);
        return;
    }

    const auto result = postFunction (target, command);
    if (result == peers::PostResult::mailboxFull || result == peers::PostResult::busy)
        queueRetry (target, command);
}

void StageModel::applyCommands (const std::vector<EditStep>& steps)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (const auto& step : steps)
        post (step.target, step.command);
}

//==============================================================================
const Source* StageModel::findSource (const Uuid& uuid) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (const auto& s : sources)
        if (s.uuid == uuid)
            return &s;
    return nullptr;
}

Source* StageModel::findMutableSource (const Uuid& uuid)
{
    return const_cast<Source*> (std::as_const (*this).findSource (uuid));
}

void StageModel::setRoomOnly (const Uuid& uuid, bool on)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    post (uuid, makeCommand (commandType::monitor, on ? monitorMode::roomOnly : monitorMode::normal, 0.0f));
}

void StageModel::solo (const Uuid& uuid)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! uuid.isNil() && findSource (uuid) == nullptr)
        return; // muting the whole stage for a source that is not on it helps no one

    for (const auto& s : sources)
    {
        const auto mode = (uuid.isNil() || s.uuid == uuid) ? monitorMode::normal : monitorMode::mute;
        post (s.uuid, makeCommand (commandType::monitor, mode, 0.0f));
    }
}

//==============================================================================
std::vector<MaskingPair> StageModel::collisions (float threshold) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    return maskingPairs (sources, threshold);
}

MoveSuggestion StageModel::suggestMove (const Uuid& uuidA, const Uuid& uuidB) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    return moveSuggestion (sources, uuidA, uuidB);
}

void StageModel::applySuggestion (const MoveSuggestion& suggestion)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (moveSource (suggestion.uuid, suggestion.x, suggestion.z))
        undoList.back().name = "Suggested move";
}
} // namespace sennwick::stage
