#pragma once
#include "core/model/Edit.h"
#include "core/model/EditStep.h"
#include "core/model/Masking.h"
#include "core/stage/Plot.h"
#include "core/model/Source.h"
#include "core/model/StageCommands.h"
#include "core/model/SuggestedMove.h"
#include "core/peers/Command.h"
#include "core/peers/HubSnapshot.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>
#include <vector>

namespace sennwick::stage
{
class StageMember;

/** One source of the pointer drag in progress. */
struct DragEntry
{
    Uuid uuid;
    float startX = 0.0f, startZ = 0.0f;
    float currentX = 0.0f, currentZ = 0.0f; ///< the position last posted
    float startOutput = 0.0f;               ///< "output" (dB) when the drag began
    float heldOutput = 0.0f;                ///< the output the level hold last set
    float lastProbe = 0.0f;
    bool probeTaken = false;
    bool outputGestureOpen = false;
};

/** The source rail's gesture on one parameter of one source. */
struct ParameterDrag
{
    Uuid uuid;
    juce::String id;
    float startValue = 0.0f;
    float currentValue = 0.0f;
    bool active = false;
};

/** The stage-wide gesture in progress (the listener seat). */
struct GlobalDrag
{
    struct StartValue
    {
        Uuid uuid;
        float value = 0.0f;
    };

    juce::String id;
    int index = -1;
    float value = 0.0f;
    std::vector<StartValue> startValues;
    bool active = false;
};

/** The editor's model of the whole stage: one Source per instance on this instance's stage,
    rebuilt from the peers hub's snapshot on every refresh, and the only way the editor changes
    anything there. Every change becomes commands posted to the instances that own the sources
    (this instance's own at once, others through the hub); most are also recorded as undoable
    edits.

    Message thread only; the model has no lock of its own. Each operation asserts that it runs
    on the message thread or holds its lock (the editor is called so under a Linux host). */
class StageModel
{
public:
    /** Delivers a command to another instance. */
    using PostFunction = std::function<peers::PostResult (const Uuid& target, const peers::Command& command)>;

    /** Fills the list with the hub's newest snapshot. */
    using SnapshotProvider = std::function<void (std::vector<peers::SnapshotEntry>& entries)>;

    /** The level-lock make-up gain (dB) the source's engine would apply with it at (x, z). */
    using ProbeFunction = std::function<float (const Source& source, float x, float z)>;

    static constexpr int maxUndo = 100;
    static constexpr int maxRetries = 1024;

    /** Builds the model of member's stage and refreshes it once. An empty post function posts
        through the process's hub; an empty snapshot provider copies the hub's snapshot. */
    StageModel (StageMember& member, PostFunction postFunction, SnapshotProvider snapshotProvider = {});

    //==========================================================================
    // Upkeep, lookups and posting.

    /** Rebuilds sources from the snapshot and the member's own record. */
    void refresh();

    /** Delivers one command: the own instance applies it at once; others get it through the
        post function, and a full or busy mailbox queues it for a retry. Commands to a target
        that still has retries waiting queue behind them, so each target sees its commands in
        the order they were made. */
    void post (const Uuid& target, const peers::Command& command);

    /** Posts each step in order with the rules of post. */
    void applyCommands (const std::vector<EditStep>& steps);

    /** The source with that uuid, or null. */
    const Source* findSource (const Uuid& uuid) const;

    /** Posts monitor Room Only (on) or Normal (off) to the source. Not recorded for undo. */
    void setRoomOnly (const Uuid& uuid, bool on);

    /** Solos the source (Normal to it, Mute to every other); the nil uuid clears the solo
        (Normal to all). A uuid that is in no source changes nothing. Not recorded for undo. */
    void solo (const Uuid& uuid);

    //==========================================================================
    // Edits and undo.

    /** Posts the edit's steps and pushes it on the undo list (oldest dropped beyond 100);
        empties the redo list. */
    void commit (Edit edit);

    /** Posts the inverse of the newest edit and moves it to the redo list. */
    void undo();

    /** Posts the steps of the newest undone edit and moves it back to the undo list. */
    void redo();

    /** Moves one source to (x, z), clamped to the stage, as one edit "Move <name>". Returns
        true when an edit was recorded (false when the source is not on the stage). */
    bool moveSource (const Uuid& uuid, float x, float z);

    /** Moves the listed sources by one offset, clamped so the group stays on the stage, as one
        edit "Move" or "Move group". */
    void moveSelection (const std::vector<Uuid>& uuids, float dx, float dz);

    /** Opens a pointer drag of the listed sources (closing one in progress); returns whether
        a drag is active. */
    bool beginDrag (const std::vector<Uuid>& uuids);

    /** The pointer's offset from where the drag began, clamped so no source leaves the stage. */
    void setDragOffset (float dx, float dz);

    /** Once per view frame: eases dragged sources toward their targets, holds their level
        when asked, then re-posts the retry list. */
    void animate (float dt);

    /** Closes the drag at its target positions and records it as "Drag" or "Drag group". */
    void endDrag();

    /** One undoable change of one parameter of one source; a value it already has does
        nothing. */
    void setParameterOf (const Uuid& uuid, std::string_view id, float value, const juce::String& undoName);

    /** Opens the rail's gesture on a parameter (closing one in progress). */
    void beginParameterDrag (const Uuid& uuid, std::string_view id);

    /** A live value of the gesture. */
    void updateParameterDrag (float value);

    /** Closes the gesture and records "Change <id>" when the value moved. */
    void commitParameterDrag();

    //==========================================================================
    // Stage-wide edits, scenes and plots.

    /** Sets room, size, bright, amount, seat or array on every source as one edit named after
        the parameter; any other id does nothing. */
    void setGlobal (std::string_view id, float value);

    /** Opens the seat gesture on every source (closing one in progress). */
    void beginSeatDrag();

    /** The live seat value of the gesture. */
    void setSeat (float value);

    /** Closes the seat gesture; records "Listener Seat" unless it ended where it began. */
    void endSeatDrag();

    /** True when every source carries the first one's globals stamp (and with no sources). */
    bool allGlobalsAgree() const;

    /** Gives every source the stage-wide settings of the newest revision (the older instance
        breaking a tie) as one edit "Resync the room". */
    void resyncRoom();

    /** Every source stores its placement in the slot. Not recorded for undo. */
    void storeScene (int slot);

    /** Every source recalls the slot over the glide, as one edit "Scene A" .. "Scene D". */
    void recallScene (int slot, float seconds);

    /** Places every source by the plot as one edit "Plot: <name>"; returns the placements. */
    int applyPlot (const Plot& plot);

    //==========================================================================
    // Masking.

    /** Every pair of audible sources whose score reaches the threshold, highest first. */
    std::vector<MaskingPair> collisions (float threshold) const;

    /** The nearest move of one of the pair that clears at least 40 % of its masking without
        adding more than 0.05 against the rest of the stage. */
    MoveSuggestion suggestMove (const Uuid& uuidA, const Uuid& uuidB) const;

    /** Moves the suggested source as one edit named "Suggested move". */
    void applySuggestion (const MoveSuggestion& suggestion);

    //==========================================================================
    /** Installed once by the stage view; never called while empty. */
    ProbeFunction probe;

    /** Set by the stage view while Shift is held during a drag. */
    bool holdLevel = false;

    const std::vector<Source>& getSources() const noexcept { return sources; }
    const std::vector<Edit>& getUndoList() const noexcept { return undoList; }
    const std::vector<Edit>& getRedoList() const noexcept { return redoList; }
    const std::vector<EditStep>& getRetryList() const noexcept { return retryList; }
    const std::vector<DragEntry>& getDragEntries() const noexcept { return dragEntries; }
    const ParameterDrag& getParameterDrag() const noexcept { return parameterDrag; }
    const GlobalDrag& getGlobalDrag() const noexcept { return globalDrag; }
    bool isDragActive() const noexcept { return dragActive; }
    float getEasingTime() const noexcept { return easingTime; }

private:
    Source* findMutableSource (const Uuid& uuid);
    bool hasRetryFor (const Uuid& target) const;
    void queueRetry (const Uuid& target, const peers::Command& command);
    void record (Edit edit);
    void holdLevelStep (DragEntry& entry, float newX, float newZ);

    StageMember& member;
    PostFunction postFunction;
    SnapshotProvider snapshotProvider;
    std::vector<Source> sources;
    std::vector<Edit> undoList;
    std::vector<Edit> redoList;
    std::vector<EditStep> retryList;
    std::vector<DragEntry> dragEntries;
    ParameterDrag parameterDrag;
    GlobalDrag globalDrag;
    float dragOffsetX = 0.0f, dragOffsetZ = 0.0f;
    const float easingTime = 0.04f;
    bool dragActive = false;

    // Reused by refresh so a display frame copies and orders the snapshot without allocating.
    struct Listed
    {
        std::uint64_t startTime;
        std::uint64_t memberId;
        const MemberRecord* record;
        bool isOwn;
    };
    std::vector<peers::SnapshotEntry> snapshot;
    std::vector<Listed> listed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageModel)
};
} // namespace sennwick::stage
