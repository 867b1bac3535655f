#pragma once
#include "core/member/AnalysisHistory.h"
#include "core/member/MemberClock.h"
#include "core/member/MemberHost.h"
#include "core/member/PeerGlobalsList.h"
#include "core/stage/MemberRecord.h"
#include "core/member/StageRecords.h"
#include "core/member/StageTransport.h"
#include "core/stage/Uuid.h"
#include "core/peers/Command.h"
#include "core/peers/HubMember.h"
#include "core/peers/PeerTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sennwick::stage
{
using PeerFindings = peers::PeerFindings;

/** True when the plot id is the one automatic placement prefers. */
bool isDefaultPlot (const juce::String& plotId);

/** One instance's presence on the shared stage.

    The processor creates and owns it. On the message thread, every 33 ms, it applies the
    commands peers sent it, re-identifies itself when it turns out to be a copy, takes a stage,
    moves running glides on, closes idle edit gestures, publishes its record, keeps the
    stage-wide settings in agreement with its peers and, once, places itself on the stage. The
    process's peers hub carries its record and commands and tells it what it saw. */
class StageMember : public peers::HubMember,
                    private juce::Timer
{
public:
    static constexpr int tickMillis = 33;
    static constexpr std::uint64_t dueMillis = 700;            ///< join sync and placement after the first publish
    static constexpr std::uint64_t restoreHoldMillis = 3000;
    static constexpr std::uint64_t otherStageMillis = 3000;    ///< alone this long before moving
    static constexpr std::uint64_t isolationMillis = 3000;
    static constexpr std::uint64_t outsideChangeMillis = 2000; ///< flag 0x800 lasts this long
    static constexpr std::uint64_t touchIdleMillis = 2001;
    static constexpr std::uint64_t followStableMillis = 250;
    static constexpr int maxWaitingCommands = 128;
    static constexpr int textBufferSize = 36;

    /** How a member is wired; tests replace the transport and the clock and tick by hand. */
    struct Environment
    {
        StageTransport* transport = nullptr; ///< required
        const MemberClock* clock = nullptr;  ///< null: the system clocks
        bool runTimer = true;                ///< false: the owner calls tick() itself
    };

    /** Publishes once, lists itself with the process's hub and starts its 33 ms timer. */
    StageMember (MemberHost& host, bool standalone);

    /** The same on a transport and clock of the caller's choice. */
    StageMember (MemberHost& host, bool standalone, const Environment& environment);

    /** Stops the timer and leaves the hub, which releases the member's slots at once. */
    ~StageMember() override;

    //==========================================================================
    // Message thread only. Each asserts that it runs on the message thread or holds its lock:
    // under a Linux host, JUCE's plug-in wrapper calls the editor from the host's thread with
    // the lock held until the host's run loop is attached.

    /** One tick: commands, findings, glides, touches, publish, join sync, following, placement. */
    void tick();

    /** Builds and keeps the member's record from the document, parameters and counters. The
        constructor publishes too, on the thread the host makes plug-ins on (under a Linux host
        not JUCE's message thread), so this one does not assert. */
    void publish();

    /** Applies one peer command, then publishes. Also called by the stage model for commands
        aimed at this instance. */
    void applyCommand (const peers::Command& command);

    /** Sets a parameter to a normalised value; a value that is not finite is ignored. Outside
        a gesture the set is wrapped in its own begin and end, unless one of this member's
        touches of the parameter is open (the host never sees a nested gesture). */
    void setParameter (juce::RangedAudioParameter& parameter, float normalised, bool insideGesture);

    /** Opens a host gesture for a remote edit, or refreshes the open one. */
    void beginTouch (juce::RangedAudioParameter& parameter);

    /** Closes this member's open gesture of the parameter, if any. */
    void endTouch (juce::RangedAudioParameter& parameter);

    /** The parameter whose id has the key, in table order; null when none has. */
    juce::RangedAudioParameter* parameterForKey (std::uint32_t key) const;

    /** Scene slot 0 .. 3 := the current position, width, aim and level lock. */
    void storeScene (int slot);

    /** Glides position, width and aim to a stored scene over the given seconds (0 .. 30; not
        finite counts as 0) and switches level lock at once. */
    void recallScene (int slot, float seconds);

    /** Assembles one chunk of a name or group-name text command into the document. */
    void applyTextChunk (const peers::Command& command);

    /** Once after joining: adopts the settings of the stage's newest revision. */
    void syncGlobals();

    /** Every tick: adopts a peer's change of the stage-wide settings once it has stood 250 ms. */
    void followPeerGlobals();

    /** Takes over the stage-wide settings of a peer's record and publishes. */
    void applyGlobals (const MemberRecord& peer);

    /** Once: places a new instance where the default plot puts its role, aside of others. */
    void autoPlace();

    /** The notice for an instance that was saved on a stage of several and now sees none;
        empty otherwise. */
    juce::String isolationMessage() const;

    //==========================================================================
    // Audio thread.

    /** Feeds the analysis ring from the processor's block callback. No lock, no allocation. */
    void pushAnalysis (const float* left, const float* right, int n) noexcept { history.push (left, right, n); }

    /** The analysis ring, prepared by the processor's prepareToPlay (message thread). */
    AnalysisHistory& analysisHistory() noexcept { return history; }

    //==========================================================================
    // Hub worker thread (each takes the member's lock for what it touches).

    /** Appends a drained command to the inbox; false (and dropped) when 128 are waiting. */
    bool queueCommand (const peers::Command& command) override;

    /** How many more commands the inbox takes now. */
    int inboxRoom() override;

    /** Stores the hub's findings of one tick. A clone finding is kept with the uuid it was
        judged on. */
    void notePeerEvents (const PeerFindings& findings) override;

    /** The current record with the newest level and band levels written over it. */
    MemberRecord readRecord() override { return currentRecord(); }

    /** Analyses the newest complete frame of the ring, when it is new, with the hub's band
        analysis, and stores the bands and the level. */
    void analyse (peers::BandSpectrum& spectrum) override;

    //==========================================================================
    // Any thread (each takes the member's lock for what it touches).

    /** readRecord () with the host process id and start time filled in. */
    MemberRecord copyRecord() const;

    /** The uuid of the current record. */
    Uuid uuid() const;

    //==========================================================================
    // Any thread.

    /** Tells the member that its processor restored a saved state: no join sync, no
        placement, flag 0x1000 for 3000 ms, and it may move to a stage it finds alone. Call it
        before the parameters are replaced, so no tick in between spreads restored values. The
        host restores states on a thread of its choice. */
    void noteStateRestored();

    /** The smallest depth-weighted distance from (x, z) to the points; 9 when there are none. */
    static float nearestDistance (const std::vector<juce::Point<float>>& points, float x, float z);

    std::int32_t membersSeen() const noexcept { return seen.load(); }
    std::int32_t mostMembersSeen() const noexcept { return mostSeen.load(); }
    std::uint64_t memberId() const noexcept { return id; }
    std::uint64_t startTime() const noexcept { return createdAt; }
    std::uint32_t processId() const noexcept { return ownProcessId; }
    bool isStandalone() const noexcept { return standalone; }
    bool isRestored() const noexcept { return restored.load(); }

private:
    struct TouchEntry
    {
        juce::RangedAudioParameter* parameter;
        std::uint64_t lastTouched;
    };

    struct Glide
    {
        juce::RangedAudioParameter* parameter;
        float start;
        float target;
        std::uint64_t startedAt;
        std::uint64_t duration;
    };

    void timerCallback() override { tick(); }

    MemberRecord currentRecord() const;

    juce::RangedAudioParameter* parameterById (std::string_view id) const;
    float plainValue (std::string_view id) const;
    TouchEntry* findTouch (const juce::RangedAudioParameter& parameter);
    bool hasGlide (const juce::RangedAudioParameter& parameter) const;
    void removeGlide (const juce::RangedAudioParameter& parameter);
    void applyFindings (std::uint64_t now);
    void advanceGlides (std::uint64_t now);
    void closeIdleTouches (std::uint64_t now);
    bool followSettledSplit (const StageRecords& stage, const StageRecords::Row& own, std::uint64_t now);

    MemberHost& host;
    StageTransport& transport;
    const MemberClock& clock;
    const bool standalone;
    const std::uint64_t id;
    const std::uint64_t createdAt;
    const std::uint32_t ownProcessId;
    std::array<juce::RangedAudioParameter*, 18> parametersByRow {};

    // Guards the inbox, the current record, the analysis results and the hub's findings.
    mutable std::mutex lock;
    MemberRecord current;
    std::vector<peers::Command> inbox, workList;
    std::array<float, MemberRecord::kNumBands> bandLevels {};
    float level = MemberRecord::kLevelFloorDb;
    std::uint32_t lastAnalysedSequence = 0;
    bool analysedOnce = false;
    bool cloneFound = false;
    Uuid cloneUuid;
    std::optional<Uuid> stageToAdopt;
    std::uint32_t peerRevision = 0;
    std::optional<Uuid> otherStage;
    std::uint32_t globalsRevision = 0;
    std::uint32_t lastStamp = 0;
    bool settingsSetByMember = false;
    std::uint64_t settingsChangedAt = 0;

    AnalysisHistory history;

    // Written by the hub without the lock, read anywhere.
    std::atomic<std::int32_t> seen { 1 };
    std::atomic<std::int32_t> mostSeen { 1 };

    // Set by a state restore, possibly from a host thread.
    std::atomic<bool> autoPlacePending { true };
    std::atomic<bool> joinSyncPending { true };
    std::atomic<bool> restored { false };
    std::atomic<std::uint64_t> restoreHoldUntil { 0 };

    // Message thread only.
    bool reidentified = false;
    std::uint64_t firstPublish = 0;
    std::uint64_t otherStageSince = 0;
    PeerGlobalsList peerList, nextPeerList;
    std::vector<TouchEntry> touches;
    std::vector<Glide> glides;
    std::array<std::array<std::uint8_t, textBufferSize>, 2> textBuffers {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageMember)
};
} // namespace sennwick::stage
