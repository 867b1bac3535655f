// StageMember's tick, its parameters, touches and glides, publishing, and what the hub calls.
// StageMember is one class in four files, one for each duty its tick drives (the tick, publishing
// and the hub's side in StageMember.cpp; commands in StageMemberCommands.cpp; the stage-wide
// settings in StageMemberSettingsSync.cpp; placement in StageMemberPlacement.cpp): together they
// come to over a thousand lines.
#include "core/member/StageMember.h"
#include "core/params/ParameterTable.h"
#include "platform/ProcessInfo.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sennwick::stage
{
namespace
{
// Puts the bytes together with bytes[0] lowest, so the result does not depend on the machine's
// byte order.
std::uint64_t randomId64()
{
    std::array<std::uint8_t, 8> bytes {};
    platform::randomBytes (bytes.data(), bytes.size());
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | bytes[(std::size_t) i];
    return v;
}

// Each row's parameter key, so that a lookup by id compares numbers and then one id, not the
// ids of the rows before it: a publish reads nineteen values by id, on every member's tick.
constexpr auto rowKeys = [] {
    std::array<std::uint32_t, params::kNumParameters> keys {};
    for (std::size_t row = 0; row < keys.size(); ++row)
        keys[row] = params::parameterKey (params::kParameterSpecs[row].id);
    return keys;
}();

// An edit to one of these ids through setParameter counts as the member's own, so the next publish
// does not report it as a change from outside.
bool isStageWideId (const juce::String& id)
{
    return id == "room" || id == "size" || id == "bright" || id == "amount" || id == "seat" || id == "array";
}
} // namespace

//==============================================================================
StageMember::StageMember (MemberHost& h, bool isStandaloneMember)
    : StageMember (h, isStandaloneMember, Environment { &processStageTransport(), &MemberClock::system(), true })
{
}

// The order matters: publish() reads values through parametersByRow, so the rows are resolved
// first, and the transport receives the member only once its first record exists. The timer starts
// last, and not at all when the environment drives tick() itself. The environment's transport must
// not be null; a null clock means the system clocks.
StageMember::StageMember (MemberHost& h, bool isStandaloneMember, const Environment& environment)
    : host (h),
      transport (*environment.transport),
      clock (environment.clock != nullptr ? *environment.clock : MemberClock::system()),
      standalone (isStandaloneMember),
      id (randomId64()),
      createdAt (clock.wallClockMillis()),
      ownProcessId (platform::currentProcessId())
{
    auto& tree = host.parameters();
    for (std::size_t row = 0; row < parametersByRow.size(); ++row)
        parametersByRow[row] = tree.getParameter (params::kParameterSpecs[row].id);

    inbox.reserve (32);
    workList.reserve (32);
    touches.reserve (16);
    glides.reserve (16);

    publish();
    transport.addMember (*this);
    if (environment.runTimer)
        startTimer (tickMillis);
}

StageMember::~StageMember()
{
    // Ticks stop before the member leaves the transport, so no timer tick runs on a member that is
    // being taken down.
    stopTimer();
    transport.removeMember (*this);
}

//==============================================================================
juce::RangedAudioParameter* StageMember::parameterById (std::string_view parameterId) const
{
    // The first row whose id is this one, as params::parameterIndex finds it.
    const auto key = params::parameterKey (parameterId);
    for (std::size_t row = 0; row < rowKeys.size(); ++row)
        if (rowKeys[row] == key && params::kParameterSpecs[row].id == parameterId)
            return parametersByRow[row];
    return nullptr;
}

float StageMember::plainValue (std::string_view parameterId) const
{
    if (auto* p = parameterById (parameterId))
        return p->convertFrom0to1 (p->getValue());
    return 0.0f;
}

juce::RangedAudioParameter* StageMember::parameterForKey (std::uint32_t key) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    for (std::size_t row = 0; row < rowKeys.size(); ++row)
        if (rowKeys[row] == key)
            return parametersByRow[row];
    if (key == params::parameterKey ("bypass"))
        return parameterById ("bypass");
    return nullptr;
}

//==============================================================================
void StageMember::setParameter (juce::RangedAudioParameter& parameter, float normalised, bool insideGesture)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! std::isfinite (normalised))
        return;

    // Marked before the value moves, and after the finite check, so a rejected value leaves no
    // mark. The next publish consumes it.
    if (isStageWideId (parameter.paramID))
    {
        std::lock_guard<std::mutex> guard (lock);
        settingsSetByMember = true;
    }

    const auto value = juce::jlimit (0.0f, 1.0f, normalised);

    // A remote edit holds its gesture open while it lasts; a second begin would nest inside it.
    if (insideGesture || findTouch (parameter) != nullptr)
    {
        parameter.setValueNotifyingHost (value);
        return;
    }
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

StageMember::TouchEntry* StageMember::findTouch (const juce::RangedAudioParameter& parameter)
{
    for (auto& t : touches)
        if (t.parameter == &parameter)
            return &t;
    return nullptr;
}

void StageMember::beginTouch (juce::RangedAudioParameter& parameter)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto now = clock.monotonicMillis();
    // A repeated touch only renews the idle time, so a parameter has one entry and one open
    // gesture however often it is touched.
    if (auto* t = findTouch (parameter))
    {
        t->lastTouched = now;
        return;
    }
    parameter.beginChangeGesture();
    touches.push_back ({ &parameter, now });
}

void StageMember::endTouch (juce::RangedAudioParameter& parameter)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto it = std::find_if (touches.begin(), touches.end(), [&] (const TouchEntry& t) { return t.parameter == &parameter; });
    // Without an open touch there is no gesture to end, so a second call does nothing and begins
    // and ends stay paired.
    if (it == touches.end())
        return;
    touches.erase (it);
    parameter.endChangeGesture();
}

bool StageMember::hasGlide (const juce::RangedAudioParameter& parameter) const
{
    return std::any_of (glides.begin(), glides.end(), [&] (const Glide& g) { return g.parameter == &parameter; });
}

void StageMember::removeGlide (const juce::RangedAudioParameter& parameter)
{
    glides.erase (std::remove_if (glides.begin(), glides.end(), [&] (const Glide& g) { return g.parameter == &parameter; }),
                  glides.end());
}

//==============================================================================
void StageMember::tick()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    {
        std::lock_guard<std::mutex> guard (lock);
        std::swap (inbox, workList);
    }
    // Commands run after the lock is released, because setParameter takes the same mutex for
    // stage-wide ids and the document's lock may not be taken after it. Commands queued meanwhile
    // land in the other vector and wait for the next tick.
    for (const auto& command : workList)
        applyCommand (command);
    // The next swap hands this vector to the inbox, so it must be empty or the same commands would
    // run again.
    workList.clear();

    const auto now = clock.monotonicMillis();
    // Findings and glides come before publish(), so a new identity, stage or glide value is in the
    // record of this same tick.
    applyFindings (now);
    advanceGlides (now);
    closeIdleTouches (now);
    publish();

    const auto due = firstPublish != 0 && now - firstPublish >= dueMillis;

    // A restored member that moved to another stage syncs too, but not while the project that
    // restored it may still be restoring its peers.
    if (joinSyncPending.load() && due && now >= restoreHoldUntil.load())
    {
        // A standalone member drops the pending sync here without performing it.
        joinSyncPending = false;
        if (standalone)
            return;
        syncGlobals();
    }

    if (standalone)
        return;

    followPeerGlobals();

    if (autoPlacePending.load() && due)
        autoPlace();
}

void StageMember::applyFindings (std::uint64_t now)
{
    bool clone = false;
    Uuid cloneOf;
    std::optional<Uuid> adopt, other;
    {
        // Findings are copied out and this lock released before the document is locked, since the
        // document's lock comes first in the order.
        std::lock_guard<std::mutex> guard (lock);
        clone = cloneFound;
        cloneOf = cloneUuid;
        adopt = stageToAdopt;
        other = otherStage;
        // The clone and the stage to adopt are events, consumed once. otherStage is left in place
        // because the wait on it spans many ticks; the next notePeerEvents replaces it.
        cloneFound = false;
        stageToAdopt.reset();
    }

    host.withDocument ([&] (StageDocument& document)
    {
        // A finding judged on a record from before the last re-identification is stale: acting
        // on it would draw a second uuid and lose the one this instance was copied from.
        if (clone && document.uuid == cloneOf)
        {
            document.markCloned();
            reidentified = true;
        }

        // Only a document without a stage adopts one this way, so an existing stage is not
        // overwritten. The pending sync then waits for the due time in tick().
        if (adopt.has_value() && document.stageId.isNil() && ! adopt->isNil())
        {
            document.stageId = *adopt;
            joinSyncPending = true;
        }

        // A restored member moves to the other stage only after seeing no peer on its own for
        // otherStageMillis without a break. One tick with a peer in sight, or without another
        // stage reported, restarts the wait from zero.
        if (other.has_value() && restored.load() && ! document.stageId.isNil())
        {
            if (seen.load() > 1)
            {
                otherStageSince = 0;
            }
            else if (otherStageSince == 0)
            {
                otherStageSince = now;
            }
            else if (now - otherStageSince >= otherStageMillis)
            {
                document.stageId = *other;
                otherStageSince = 0;
                joinSyncPending = true;
            }
        }
        else
        {
            otherStageSince = 0;
        }
    });
}

void StageMember::advanceGlides (std::uint64_t now)
{
    for (std::size_t i = 0; i < glides.size();)
    {
        // A copy, since the entry is erased below while its parameter is still needed.
        const auto g = glides[i];
        // The subtraction is unsigned, so a start later than now would wrap to a huge elapsed time
        // and end the glide at once; it counts as not yet begun.
        const auto elapsed = now >= g.startedAt ? (double) (now - g.startedAt) : 0.0;
        // A duration of 0 is treated as 1 ms, which avoids a division by zero.
        const auto t = juce::jlimit (0.0, 1.0, elapsed / (double) std::max<std::uint64_t> (g.duration, 1));
        // Eases in and out. From 0.2 to 0.6 over 100 ms, 25 ms in: t is 0.25, shaped is 0.0625 *
        // 2.5 = 0.15625, and the value is 0.2625.
        const auto shaped = (float) (t * t * (3.0 - 2.0 * t));
        setParameter (*g.parameter, g.start + (g.target - g.start) * shaped, true);

        if (t >= 1.0)
        {
            // The index stays put because the next glide moves into this place. Ending the touch
            // closes the gesture that the steps above relied on when they passed insideGesture as
            // true.
            glides.erase (glides.begin() + (std::ptrdiff_t) i);
            endTouch (*g.parameter);
        }
        else
        {
            ++i;
        }
    }
}

void StageMember::closeIdleTouches (std::uint64_t now)
{
    for (std::size_t i = 0; i < touches.size();)
    {
        const auto t = touches[i];
        // A gliding parameter keeps its gesture however old its last touch is, as advanceGlides
        // ends it. The first comparison keeps the unsigned difference from wrapping.
        if (! hasGlide (*t.parameter) && now >= t.lastTouched && now - t.lastTouched >= touchIdleMillis)
        {
            // The entry goes before the gesture ends, as in endTouch, so a listener called from
            // there finds the touch already closed.
            touches.erase (touches.begin() + (std::ptrdiff_t) i);
            t.parameter->endChangeGesture();
        }
        else
        {
            ++i;
        }
    }
}

//==============================================================================
void StageMember::publish()
{
    const auto now = clock.monotonicMillis();

    // The record is built from these inputs and the document, and the member's mutex is taken
    // inside the document's lock, which is the required order.
    PublishInputs inputs;
    inputs.processId = ownProcessId;
    inputs.memberId = id;
    inputs.startTime = createdAt;
    inputs.hostFormat = host.hostFormat();
    inputs.hostName = host.hostName();
    inputs.reidentified = reidentified;
    inputs.standalone = standalone;
    inputs.stereoInput = host.isStereoInput();
    inputs.membersSeen = seen.load();

    host.withDocument ([&] (StageDocument& document)
    {
        auto record = buildPublishedRecord (document, inputs, [this] (std::string_view parameterId) { return plainValue (parameterId); });
        const auto stamp = record.globalsStamp();
        const auto holdUntil = restoreHoldUntil.load();

        std::uint32_t revision = 0;
        {
            std::lock_guard<std::mutex> guard (lock);
            if (stamp != lastStamp)
            {
                // Settings that moved without setParameter count as changed from outside, for
                // example by host automation. The first publish, with lastStamp still 0, and
                // changes within the restore hold do not.
                if (! settingsSetByMember && lastStamp != 0 && now >= holdUntil)
                    settingsChangedAt = now;
                // The new revision exceeds both this member's and the highest reported by the hub:
                // with 4 here and 9 from the peers it becomes 10, so this change reads as the
                // newest.
                globalsRevision = std::max (globalsRevision, peerRevision) + 1;
                lastStamp = stamp;
            }
            // Cleared even when the stamp stayed the same; otherwise an edit that changed nothing
            // would hide a later change from outside.
            settingsSetByMember = false;

            auto flags = record.flags();
            if (settingsChangedAt != 0 && now - settingsChangedAt < outsideChangeMillis)
                flags |= MemberRecord::Flag::globalsChangedOutside;
            if (now < holdUntil)
                flags |= MemberRecord::Flag::restored;
            record.setFlags (flags);

            record.setGlobalsRevision (globalsRevision);
            // The record is built anew each time, so the count carries on from the one it
            // replaces, and the levels are filled in from what analyse() last stored.
            record.setPublishCount (current.publishCount() + 1);
            record.setLevel (level);
            for (int b = 0; b < MemberRecord::kNumBands; ++b)
                record.setBandLevel (b, bandLevels[(std::size_t) b]);
            current = record;
            revision = globalsRevision;
        }

        document.globalsStamp = globalsStampText (revision, stamp);
    });

    // Zero stands for "not yet published", so a clock that reads 0 is stored as 1.
    if (firstPublish == 0)
        firstPublish = std::max<std::uint64_t> (now, 1);
    // The highest count is kept, so isolationMessage() stays silent once a peer has been seen,
    // even if it leaves later.
    const auto s = seen.load();
    if (s > mostSeen.load())
        mostSeen = s;
}

//==============================================================================
void StageMember::noteStateRestored()
{
    // A restored state brings its own place and settings, so neither automatic placement nor a
    // sync may overwrite them. Until the hold ends, publish() sets the restored flag and tick()
    // delays a sync requested afterwards.
    autoPlacePending = false;
    joinSyncPending = false;
    restored = true;
    restoreHoldUntil = clock.monotonicMillis() + restoreHoldMillis;
}

bool StageMember::queueCommand (const peers::Command& command)
{
    std::lock_guard<std::mutex> guard (lock);
    // A full inbox refuses the command and tells the caller. Commands the tick has already swapped
    // out do not count towards the limit.
    if ((int) inbox.size() >= maxWaitingCommands)
        return false;
    inbox.push_back (command);
    return true;
}

int StageMember::inboxRoom()
{
    std::lock_guard<std::mutex> guard (lock);
    // Only a snapshot: another caller may fill the room before a command arrives, so the result of
    // queueCommand decides.
    return std::max (0, maxWaitingCommands - (int) inbox.size());
}

void StageMember::notePeerEvents (const PeerFindings& findings)
{
    // The member counts itself, so the number is at least 1 and a value above 1 means a peer is in
    // sight.
    seen = std::max<std::int32_t> (1, findings.membersSeen);

    std::lock_guard<std::mutex> guard (lock);
    // A clone or a stage to adopt stays noted until a tick takes it; later findings without one do
    // not erase it. The peer revision and the other stage are overwritten each time, even with
    // nothing.
    if (findings.cloneFound)
    {
        cloneFound = true;
        cloneUuid = findings.cloneOf;
    }
    if (findings.stageToAdopt.has_value())
        stageToAdopt = findings.stageToAdopt;
    peerRevision = findings.peerRevision;
    otherStage = findings.otherStage;
}

MemberRecord StageMember::currentRecord() const
{
    std::lock_guard<std::mutex> guard (lock);
    auto record = current;
    // analyse() may have stored newer levels since the last publish, so they replace those in the
    // copied record.
    record.setLevel (level);
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        record.setBandLevel (b, bandLevels[(std::size_t) b]);
    return record;
}

MemberRecord StageMember::copyRecord() const
{
    auto record = currentRecord();
    // The transport is asked after currentRecord() has released the member's mutex, so no call
    // into the hub is made under it.
    record.setHostProcessId (transport.hostProcessId());
    record.setHostProcessStartTime (transport.hostProcessStartTime());
    return record;
}

Uuid StageMember::uuid() const
{
    std::lock_guard<std::mutex> guard (lock);
    // Read from the last published record, which spares the document's lock; a uuid drawn for a
    // clone shows here from the next publish on.
    return current.uuid();
}

void StageMember::analyse (peers::BandSpectrum& spectrum)
{
    std::array<float, MemberRecord::kNumBands> bands {};
    bool fresh = false;
    const std::span<float, AnalysisHistory::frameSize> frame (spectrum.analysisBuffer(), AnalysisHistory::frameSize);

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto sequence = history.sequenceNumber();
        if ((sequence & 1u) != 0)
            continue;
        if (sequence == 0)
            break; // no frame complete yet
        // The second look ties the copy to the number read first: a swap between that read and the
        // copy would otherwise file a newer frame under the old number. After prepare() the number
        // is even but no frame is ready, so the attempts run out and the old band levels stay.
        if (! history.copyNewestFrame (frame) || history.sequenceNumber() != sequence)
            continue;

        bool isNew = false;
        {
            std::lock_guard<std::mutex> guard (lock);
            // An unchanged sequence means the same frame, whose bands are already stored, so the
            // spectrum is not computed again.
            isNew = ! analysedOnce || sequence != lastAnalysedSequence;
            lastAnalysedSequence = sequence;
            analysedOnce = true;
        }
        if (isNew)
        {
            // Computed without the lock, so a publish or a queued command does not wait for it.
            spectrum.compute (frame.data(), history.analysisRate(), bands.data());
            fresh = true;
        }
        break;
    }

    // The small addend keeps the logarithm finite in silence, giving -120 dB before the floor
    // applies; a mean square of 0.01 gives -20 dB.
    const auto dB = juce::jmax (MemberRecord::kLevelFloorDb,
                                (float) (10.0 * std::log10 ((double) history.level() + 1e-12)));

    std::lock_guard<std::mutex> guard (lock);
    // The level is refreshed on every call, the bands only when a new frame was analysed.
    if (fresh)
        bandLevels = bands;
    level = std::isfinite (dB) ? dB : MemberRecord::kLevelFloorDb;
}

//==============================================================================
juce::String StageMember::isolationMessage() const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto stageSize = host.withDocument ([] (const StageDocument& document) { return document.lastStageSize; });
    const auto now = clock.monotonicMillis();

    // An empty string means there is nothing to report. The message needs a document that
    // remembers two or more members, no peer seen now or earlier, and enough time since the first
    // publish for peers to appear.
    if (stageSize < 2 || seen.load() > 1 || mostSeen.load() > 1 || firstPublish == 0 || now - firstPublish < isolationMillis)
        return {};

    // The host's description also carries its version, so the names are searched for inside it, in
    // lower case to match any spelling.
    const auto hostName = host.hostName().toLowerCase();
    juce::String advice;
    if (hostName.contains ("bitwig"))
        advice = "Bitwig is hosting Sennwick in separate plug-in processes. Host all Sennwick instances together "
                 "(the plug-in hosting mode), then reload the project.";
    else if (hostName.contains ("reaper"))
        advice = "REAPER is running this instance in a separate or dedicated process. Run every Sennwick instance "
                 "in the same process, then reload the project.";
    else if (hostName.contains ("fl studio"))
        advice = "FL Studio has bridged this instance. Turn off \"Make bridged\" in the plug-in wrapper for every "
                 "Sennwick instance, then reload.";
    else
        advice = "Your host may be running plug-ins in separate processes. Load every Sennwick instance in the "
                 "same process, then reload the project.";

    return "This instance was on a stage of " + juce::String (stageSize) + " sources and now sees none. " + advice
           + " Its sound is unaffected: every instance renders its own track.";
}
} // namespace sennwick::stage
