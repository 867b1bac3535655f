// StageModel's edits of single sources: undo and redo, moves, pointer drags with the level hold,
// and the source rail's parameter gestures. StageModel is one class in three files, split as its
// header groups its operations (upkeep and masking in StageModel.cpp, edits of the whole stage in
// StageModelWideEdits.cpp): its three dozen methods would fill some 700 lines in one.
#include "core/model/StageModel.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sennwick::stage
{
namespace
{
/** An offset limited to lo .. hi, the lower bound first; one that is not finite is 0. */
float clampOffset (float d, float lo, float hi)
{
    // A NaN would pass both comparisons below and be added to the positions, and an infinity would
    // become a jump to the edge of the stage, so neither moves anything.
    if (! std::isfinite (d))
        return 0.0f;
    // Unlike with std::clamp, crossed bounds (lo above hi) still give a defined result: hi is
    // applied last and wins.
    if (d < lo)
        d = lo;
    if (d > hi)
        d = hi;
    return d;
}
} // namespace

//==============================================================================
void StageModel::record (Edit edit)
{
    // Files an edit that has already taken effect and posts nothing itself. Gestures come here
    // directly when they end, because their commands went out while they ran; one-shot edits come
    // through commit().
    undoList.push_back (std::move (edit));
    if ((int) undoList.size() > maxUndo)
        undoList.erase (undoList.begin());
    // Undone edits were made against values that the new edit may have changed, so they can no
    // longer be redone.
    redoList.clear();
}

// Applies the steps, then files the edit. The order matters: record() receives the edit by move,
// after which its steps can no longer be read here.
void StageModel::commit (Edit edit)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    applyCommands (edit.steps);
    record (std::move (edit));
}

// An edit carries both directions, steps and inverse, so it can travel between undoList and
// redoList any number of times without being rebuilt.
void StageModel::undo()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (undoList.empty())
        return;
    auto edit = std::move (undoList.back());
    undoList.pop_back();
    applyCommands (edit.inverse);
    redoList.push_back (std::move (edit));
}

void StageModel::redo()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (redoList.empty())
        return;
    auto edit = std::move (redoList.back());
    redoList.pop_back();
    applyCommands (edit.steps);
    // Put back directly and not through record(), which would clear the edits still waiting to be
    // redone.
    undoList.push_back (std::move (edit));
}

//==============================================================================
bool StageModel::moveSource (const Uuid& uuid, float x, float z)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto* source = findMutableSource (uuid);
    if (source == nullptr)
        return false;

    // Limited before the edit is built, so that a redo replays exactly the values the source takes
    // now.
    x = clampParameter ("x", x);
    z = clampParameter ("z", z);

    Edit edit;
    edit.name = "Move " + (source->name.isNotEmpty() ? source->name : juce::String ("source"));
    edit.steps = { makeSetStep (uuid, "x", x), makeSetStep (uuid, "z", z) };
    // Has to read the old position before the two assignments below overwrite it.
    edit.inverse = { makeSetStep (uuid, "x", source->x), makeSetStep (uuid, "z", source->z) };
    source->x = x;
    source->z = z;
    commit (std::move (edit));
    return true;
}

// Shifts the named sources as a rigid group: one common offset, cut back until the outermost
// member stays on the stage, so the spacing between members survives. Uuids that match no source
// are skipped.
void StageModel::moveSelection (const std::vector<Uuid>& uuids, float dx, float dz)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    std::vector<Source*> moved;
    for (auto& s : sources)
        if (std::find (uuids.begin(), uuids.end(), s.uuid) != uuids.end())
            moved.push_back (&s);
    if (moved.empty())
        return;

    float minX = moved.front()->x, maxX = minX, minZ = moved.front()->z, maxZ = minZ;
    for (const auto* s : moved)
    {
        minX = std::min (minX, s->x);
        maxX = std::max (maxX, s->x);
        minZ = std::min (minZ, s->z);
        maxZ = std::max (maxZ, s->z);
    }
    // The stage runs from -1 to 1 in x and from 0 to 1 in z. With members at x = -0.5 and 0.8, dx
    // may lie between -0.5 and 0.2, so a request for 0.4 moves both by 0.2.
    dx = clampOffset (dx, -1.0f - minX, 1.0f - maxX);
    dz = clampOffset (dz, 0.0f - minZ, 1.0f - maxZ);

    Edit edit;
    edit.name = moved.size() == 1 ? "Move" : "Move group";
    for (auto* s : moved)
    {
        edit.steps.push_back (makeSetStep (s->uuid, "x", s->x + dx));
        edit.steps.push_back (makeSetStep (s->uuid, "z", s->z + dz));
        edit.inverse.push_back (makeSetStep (s->uuid, "x", s->x));
        edit.inverse.push_back (makeSetStep (s->uuid, "z", s->z));
        s->x += dx;
        s->z += dz;
    }
    commit (std::move (edit));
}

//==============================================================================
bool StageModel::beginDrag (const std::vector<Uuid>& uuids)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (dragActive)
        endDrag();

    // Each entry keeps the start position, which the offset limits and the undo need, apart from
    // the current one, which animate() moves towards the target. The output is kept twice for the
    // same reason: startOutput for the undo, heldOutput as the running value.
    dragEntries.clear();
    for (const auto& s : sources)
    {
        if (std::find (uuids.begin(), uuids.end(), s.uuid) == uuids.end())
            continue;
        DragEntry entry;
        entry.uuid = s.uuid;
        entry.startX = entry.currentX = s.x;
        entry.startZ = entry.currentZ = s.z;
        entry.startOutput = entry.heldOutput = sourceParameter (s, "output");
        dragEntries.push_back (entry);
        // endDrag() closes these two touches. The one for output opens only when the level hold
        // first changes it.
        post (s.uuid, makeBeginTouch ("x"));
        post (s.uuid, makeBeginTouch ("z"));
    }

    // Without this reset animate() would ease the new entries towards the previous drag's offset.
    dragOffsetX = 0.0f;
    dragOffsetZ = 0.0f;
    dragActive = ! uuids.empty();
    return dragActive;
}

// Sets the target only and posts nothing: animate() eases towards it and endDrag() settles on it.
// The offset counts from the start of the drag, not from the last call, so calls do not add up.
void StageModel::setDragOffset (float dx, float dz)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! dragActive)
        return;

    constexpr float inf = std::numeric_limits<float>::infinity();
    float minX = inf, maxX = -inf, minZ = inf, maxZ = -inf;
    for (const auto& e : dragEntries)
    {
        minX = std::min (minX, e.startX);
        maxX = std::max (maxX, e.startX);
        minZ = std::min (minZ, e.startZ);
        maxZ = std::max (maxZ, e.startZ);
    }
    // The limits come from the start positions, because that is what the offset is added to; the
    // eased positions would shift the limits from frame to frame.
    dragOffsetX = clampOffset (dx, -1.0f - minX, 1.0f - maxX);
    dragOffsetZ = clampOffset (dz, 0.0f - minZ, 1.0f - maxZ);
}

// Advances the drag by dt, given in the unit of easingTime, then posts again what waits in
// retryList. The retries run without a drag too.
void StageModel::animate (float dt)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (dragActive)
    {
        // A bad or negative time step counts as no time at all: b becomes 0 and the entries stay
        // where they are.
        if (! std::isfinite (dt) || dt < 0.0f)
            dt = 0.0f;
        // The share of the remaining distance covered now. The exponential makes the path
        // independent of the frame rate: a dt equal to easingTime covers about 63 %, and so do two
        // steps of half that length.
        const auto b = (float) (1.0 - std::exp (-(double) dt / (double) easingTime));

        for (auto& e : dragEntries)
        {
            const float targetX = e.startX + dragOffsetX, targetZ = e.startZ + dragOffsetZ;
            const float newX = e.currentX + (targetX - e.currentX) * b;
            const float newZ = e.currentZ + (targetZ - e.currentZ) * b;
            // Steps of 0.0001 or less are not posted, so the traffic dies down as a source nears
            // its target; endDrag() posts the exact end position.
            if (std::abs (newX - e.currentX) > 0.0001f)
                post (e.uuid, makeSetCommand ("x", newX));
            if (std::abs (newZ - e.currentZ) > 0.0001f)
                post (e.uuid, makeSetCommand ("z", newZ));
            // Runs before currentX and currentZ advance, because a first probe has to be taken at
            // the position being left.
            holdLevelStep (e, newX, newZ);
            e.currentX = newX;
            e.currentZ = newZ;
        }
    }

    if (! retryList.empty())
    {
        // Taken out whole: an entry that meets a full mailbox again queues anew, and later
        // entries for its target queue behind it.
        auto waiting = std::move (retryList);
        // A moved-from vector need not be empty, and post() may add to this one during the loop.
        retryList.clear();
        for (const auto& step : waiting)
            post (step.target, step.command);
    }
}

// Adds to the held output the change of the probe between two positions, so only differences of
// the probe matter. With heldOutput -3, lastProbe 1.0 and a new reading of 1.5 the candidate is
// -2.5.
void StageModel::holdLevelStep (DragEntry& e, float newX, float newZ)
{
    const auto* source = findSource (e.uuid);
    if (! holdLevel || ! probe || source == nullptr || source->globals[MemberRecord::Global::levelLock] >= 0.5f)
    {
        // Drops the reference reading, so that a hold which resumes later starts from the position
        // of that moment and does not make up at once for the way moved in between.
        e.probeTaken = false;
        return;
    }

    if (! e.probeTaken)
    {
        e.lastProbe = probe (*source, e.currentX, e.currentZ);
        e.probeTaken = true;
    }

    const float a = probe (*source, newX, newZ);
    if (! std::isfinite (a) || ! std::isfinite (e.lastProbe))
    {
        // The output stays as it is, and the next step takes a fresh reference at the position
        // reached by then.
        e.probeTaken = false;
        return;
    }
    const float candidate = std::clamp (a - e.lastProbe + e.heldOutput, -24.0f, 12.0f);
    e.lastProbe = a;
    if (std::abs (candidate - e.heldOutput) < 0.001f)
        return;

    if (! e.outputGestureOpen)
    {
        // Opened late on purpose: endDrag() reads the flag, so a drag that leaves the output alone
        // gets neither an output touch nor an output step in its undo.
        post (e.uuid, makeBeginTouch ("output"));
        e.outputGestureOpen = true;
    }
    e.heldOutput = candidate;
    post (e.uuid, makeSetCommand ("output", candidate));
}

void StageModel::endDrag()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! dragActive)
        return;
    dragActive = false;

    Edit edit;
    edit.name = dragEntries.size() >= 2 ? "Drag group" : "Drag";
    for (const auto& e : dragEntries)
    {
        // Taken from the target and not from currentX and currentZ, since the easing may not have
        // arrived yet.
        const float finalX = e.startX + dragOffsetX, finalZ = e.startZ + dragOffsetZ;
        post (e.uuid, makeSetCommand ("x", finalX));
        post (e.uuid, makeSetCommand ("z", finalZ));
        // The touches close after the final values, which thus still belong to the gesture.
        post (e.uuid, makeEndTouch ("x"));
        post (e.uuid, makeEndTouch ("z"));
        edit.steps.push_back (makeSetStep (e.uuid, "x", finalX));
        edit.steps.push_back (makeSetStep (e.uuid, "z", finalZ));
        edit.inverse.push_back (makeSetStep (e.uuid, "x", e.startX));
        edit.inverse.push_back (makeSetStep (e.uuid, "z", e.startZ));
        if (e.outputGestureOpen)
        {
            post (e.uuid, makeEndTouch ("output"));
            edit.steps.push_back (makeSetStep (e.uuid, "output", e.heldOutput));
            edit.inverse.push_back (makeSetStep (e.uuid, "output", e.startOutput));
        }
        for (auto& s : sources)
        {
            if (s.uuid == e.uuid)
            {
                s.x = finalX;
                s.z = finalZ;
            }
        }
    }
    record (std::move (edit));
    dragEntries.clear();
}

//==============================================================================
void StageModel::setParameterOf (const Uuid& uuid, std::string_view id, float value, const juce::String& undoName)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto* source = findMutableSource (uuid);
    if (source == nullptr)
        return;
    const float old = sourceParameter (*source, id);
    if (value == old)
        return;

    Edit edit;
    edit.name = undoName;
    edit.steps = { makeSetStep (uuid, id, value) };
    edit.inverse = { makeSetStep (uuid, id, old) };
    commit (std::move (edit));
    setSourceParameter (*source, id, value);
}

void StageModel::beginParameterDrag (const Uuid& uuid, std::string_view id)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (parameterDrag.active)
        commitParameterDrag();

    const auto* source = findSource (uuid);
    if (source == nullptr)
        return;

    const float value = sourceParameter (*source, id);
    // The gesture outlives this call, so the id is copied into a string of its own. The length is
    // passed because a string_view need not end in a zero. Start and current value begin equal,
    // which commitParameterDrag() reads as no change.
    parameterDrag = { uuid, juce::String::fromUTF8 (id.data(), (int) id.size()), value, value, true };
    post (uuid, makeBeginTouch (id));
}

void StageModel::updateParameterDrag (float value)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! parameterDrag.active || value == parameterDrag.currentValue)
        return;
    parameterDrag.currentValue = value;
    // The view points into parameterDrag.id and is good only while that string stays untouched.
    const std::string_view id = parameterDrag.id.toRawUTF8();
    post (parameterDrag.uuid, makeSetCommand (id, value));
    if (auto* source = findMutableSource (parameterDrag.uuid))
        setSourceParameter (*source, id, value);
}

void StageModel::commitParameterDrag()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! parameterDrag.active)
        return;

    const std::string_view id = parameterDrag.id.toRawUTF8();
    post (parameterDrag.uuid, makeEndTouch (id));
    // Compares the two ends and not the path: a drag from 20 to 35 and back to 20 closes its touch
    // but leaves no undo entry.
    if (parameterDrag.startValue != parameterDrag.currentValue)
    {
        Edit edit;
        edit.name = "Change " + parameterDrag.id;
        edit.steps = { makeSetStep (parameterDrag.uuid, id, parameterDrag.currentValue) };
        edit.inverse = { makeSetStep (parameterDrag.uuid, id, parameterDrag.startValue) };
        record (std::move (edit));
    }
    // Has to come last, because id above still points into the string this clears.
    parameterDrag = {};
}
} // namespace sennwick::stage
