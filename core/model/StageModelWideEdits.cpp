// StageModel's edits of the whole stage: stage-wide settings, the seat gesture, resync, scenes
// and plots. StageModel is one class in three files, split as its header groups its operations
// (upkeep and masking in StageModel.cpp, edits of single sources in StageModelEdits.cpp): its
// three dozen methods would fill some 700 lines in one.
#include "core/params/ParameterTable.h"
#include "core/stage/PlotPlacement.h"
#include "core/model/StageModel.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>

namespace sennwick::stage
{
namespace
{
constexpr auto seatIndex = MemberRecord::Global::seat;
// The stage-wide settings are the globals that enter the stamp.
constexpr std::array<std::string_view, MemberRecord::kNumStamped> stageWideIds = [] {
    // Takes the first kNumStamped names of kGlobalIds, so an index into this array is also the
    // index into a source's globals. setGlobal() and resyncRoom() rely on that match.
    std::array<std::string_view, MemberRecord::kNumStamped> ids {};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = MemberRecord::kGlobalIds[i];
    return ids;
}();
// The parameters that recallScene() saves for its undo.
constexpr std::array<std::string_view, 4> sceneIds { "x", "z", "width", "aim" };
} // namespace

// Gives every source the same value as one undo step. The inverse holds each source's own old
// value, so an undo also brings back differences between them.
void StageModel::setGlobal (std::string_view id, float value)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto index = globalParameterIndex (id);
    // Ids without a global index, and globals outside the stamp, are ignored without an edit.
    if (index < 0 || index >= (int) stageWideIds.size())
        return;

    Edit edit;
    edit.name = params::findParameterSpec (id)->name;
    for (auto& s : sources)
    {
        edit.steps.push_back (makeSetStep (s.uuid, id, value));
        edit.inverse.push_back (makeSetStep (s.uuid, id, s.globals[(std::size_t) index]));
        s.globals[(std::size_t) index] = value;
    }
    commit (std::move (edit));
}

//==============================================================================
void StageModel::beginSeatDrag()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (globalDrag.active)
        endSeatDrag();
    if (sources.empty())
        return;

    // The first source's seat serves as the gesture's current value, which is why an empty stage
    // returned above. The start values are kept per source, since the sources may disagree.
    globalDrag = { "seat", seatIndex, sources.front().globals[seatIndex], {}, true };
    for (const auto& s : sources)
    {
        globalDrag.startValues.push_back ({ s.uuid, s.globals[seatIndex] });
        post (s.uuid, makeBeginTouch ("seat"));
    }
}

// Sends the seat live while the gesture runs and records nothing; endSeatDrag() turns the whole
// gesture into one edit.
void StageModel::setSeat (float value)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! globalDrag.active || value == globalDrag.value)
        return;
    globalDrag.value = value;
    // Every source, also one that joined after the gesture began.
    for (auto& s : sources)
    {
        post (s.uuid, makeSetCommand ("seat", value));
        s.globals[seatIndex] = value;
    }
}

void StageModel::endSeatDrag()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! globalDrag.active)
        return;

    Edit edit;
    edit.name = params::findParameterSpec ("seat")->name;
    bool moved = false;
    // Holds just the sources that were there when the gesture began: they have a touch to close
    // and a start value to return to.
    for (const auto& start : globalDrag.startValues)
    {
        post (start.uuid, makeEndTouch ("seat"));
        edit.steps.push_back (makeSetStep (start.uuid, "seat", globalDrag.value));
        edit.inverse.push_back (makeSetStep (start.uuid, "seat", start.value));
        // One source that ends elsewhere than it began is enough. If all began at 30 and the seat
        // went to 45 and back to 30, the touches close but no edit is recorded.
        moved = moved || start.value != globalDrag.value;
    }
    if (moved)
        record (std::move (edit));
    globalDrag = {};
}

//==============================================================================
bool StageModel::allGlobalsAgree() const
{
    // Compares the stamps in place of the settings themselves. On an empty stage the loop never
    // reaches front(), and the answer is true.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (const auto& s : sources)
        if (s.globalsStamp != sources.front().globalsStamp)
            return false;
    return true;
}

void StageModel::resyncRoom()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (sources.empty())
        return;

    // The rule by which instances adopt a peer's settings: the newest revision wins, the older
    // instance breaks a tie, then the earlier in the list.
    const Source* winner = &sources.front();
    // With revisions 7, 9 and 9 and start times 100, 250 and 200, the second source first
    // displaces the first by its revision, then the third displaces the second by its earlier
    // start.
    for (const auto& s : sources)
    {
        if (s.globalsRevision > winner->globalsRevision
            || (s.globalsRevision == winner->globalsRevision && s.startTime < winner->startTime))
            winner = &s;
    }
    // Copies, so the loop below can write to sources without reading its values through a pointer
    // into the same list.
    const auto winnerUuid = winner->uuid;
    const auto winnerGlobals = winner->globals;

    Edit edit;
    edit.name = "Resync the room";
    for (auto& s : sources)
    {
        // The winner already has these values and gets no steps. The others get one for every
        // stage-wide setting, including those that already match.
        if (s.uuid == winnerUuid)
            continue;
        for (std::size_t i = 0; i < stageWideIds.size(); ++i)
        {
            edit.steps.push_back (makeSetStep (s.uuid, stageWideIds[i], winnerGlobals[i]));
            edit.inverse.push_back (makeSetStep (s.uuid, stageWideIds[i], s.globals[i]));
            s.globals[i] = winnerGlobals[i];
        }
    }
    commit (std::move (edit));
}

//==============================================================================
void StageModel::storeScene (int slot)
{
    // Goes out through post() and not commit(), so storing a scene is no undo step and leaves the
    // redo list alone.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (const auto& s : sources)
        post (s.uuid, makeCommand (commandType::storeScene, slot, 0.0f));
}

void StageModel::recallScene (int slot, float seconds)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // The name clamps the slot; the command carries it unchanged and owners ignore a bad one.
    static constexpr const char* letters[] { "A", "B", "C", "D" };
    Edit edit;
    edit.name = juce::String ("Scene ") + letters[std::clamp (slot, 0, 3)];
    for (const auto& s : sources)
    {
        // One step per source stands against four in the inverse. The values a recall will bring
        // are not known here, so the undo sets back what each source holds now, and the sources
        // themselves are not touched.
        edit.steps.push_back ({ s.uuid, makeCommand (commandType::recallScene, slot, seconds) });
        for (const auto id : sceneIds)
            edit.inverse.push_back (makeSetStep (s.uuid, id, sourceParameter (s, id)));
    }
    commit (std::move (edit));
}

// Hands placeByPlot() a short description of each source, then turns the placements it returns
// into a single edit, so one undo takes back the whole plot.
int StageModel::applyPlot (const Plot& plot)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    std::vector<PlotMember> members;
    members.reserve (sources.size());
    for (const auto& s : sources)
        members.push_back ({ s.uuid, s.role, s.name, s.width, s.level });

    const auto placements = placeByPlot (plot, std::move (members));

    Edit edit;
    edit.name = "Plot: " + plot.name;
    for (const auto& p : placements)
    {
        auto* s = findMutableSource (p.uuid);
        if (s == nullptr)
            continue;
        edit.steps.push_back (makeSetStep (s->uuid, "x", p.x));
        edit.steps.push_back (makeSetStep (s->uuid, "z", p.z));
        edit.steps.push_back (makeSetStep (s->uuid, "width", p.width));
        // The old values have to be read before the assignments further down replace them.
        edit.inverse.push_back (makeSetStep (s->uuid, "x", s->x));
        edit.inverse.push_back (makeSetStep (s->uuid, "z", s->z));
        edit.inverse.push_back (makeSetStep (s->uuid, "width", s->width));
        // A placement without trims leaves erTrim and tailTrim out of both the steps and the
        // inverse, so an undo does not disturb them either.
        if (p.hasTrims)
        {
            edit.steps.push_back (makeSetStep (s->uuid, "erTrim", p.erTrim));
            edit.steps.push_back (makeSetStep (s->uuid, "tailTrim", p.tailTrim));
            edit.inverse.push_back (makeSetStep (s->uuid, "erTrim", s->erTrim));
            edit.inverse.push_back (makeSetStep (s->uuid, "tailTrim", s->tailTrim));
            s->erTrim = p.erTrim;
            s->tailTrim = p.tailTrim;
        }
        s->x = p.x;
        s->z = p.z;
        s->width = p.width;
    }
    commit (std::move (edit));
    return (int) placements.size();
}
} // namespace sennwick::stage
