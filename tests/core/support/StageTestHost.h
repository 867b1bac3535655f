#pragma once
// A small processor that hosts a stage member on a stage of the test's own: a hand-driven
// clock, a transport whose snapshot the test writes, and a listener counting host gestures.
#include "core/member/MemberHost.h"
#include "core/support/QuietProcessor.h"
#include "core/params/ParameterLayout.h"
#include "core/member/StageMember.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace sennwick::stage::testing
{
/** Findings with only the count of members set. */
inline PeerFindings seenBy (int membersSeen)
{
    PeerFindings f;
    f.membersSeen = membersSeen;
    return f;
}

class ManualClock final : public MemberClock
{
public:
    std::uint64_t monotonicMillis() const override { return mono; }
    std::uint64_t wallClockMillis() const override { return wall; }
    void advance (std::uint64_t ms) { mono += ms; wall += ms; }

    std::uint64_t mono = 1'000'000;
    std::uint64_t wall = 1'700'000'000'000;
};

class FakeTransport final : public StageTransport
{
public:
    void addMember (StageMember& m) override { members.push_back (&m); }
    void removeMember (StageMember& m) override { std::erase (members, &m); }
    /** The records as the test last set them, one shared object for as long as they stay the
        same, as the process's hub hands its members one per snapshot. */
    std::shared_ptr<const StageRecords> stageRecords() override
    {
        if (shared == nullptr || records != sharedFrom)
        {
            sharedFrom = records;
            shared = std::make_shared<const StageRecords> (records);
        }
        return shared;
    }
    std::uint32_t hostProcessId() const override { return hostPid; }
    std::uint64_t hostProcessStartTime() const override { return hostStart; }

    /** The members' own records, as a hub would put them in the snapshot. */
    void snapshotMembers()
    {
        records.clear();
        for (auto* m : members)
            records.push_back (m->copyRecord());
    }

    std::vector<StageMember*> members;
    std::vector<MemberRecord> records;
    std::vector<MemberRecord> sharedFrom;
    std::shared_ptr<const StageRecords> shared;
    std::uint32_t hostPid = 4242;
    std::uint64_t hostStart = 77;
};

/** Counts what the host would see of each parameter: gesture begins and ends, value changes. */
class GestureCounter final : public juce::AudioProcessorListener
{
public:
    struct Counts
    {
        int begins = 0, ends = 0, values = 0, depth = 0, maxDepth = 0;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[index].values; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        auto& c = counts[index];
        ++c.begins;
        c.maxDepth = std::max (c.maxDepth, ++c.depth);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++counts[index].ends;
        --counts[index].depth;
    }

    Counts& of (std::string_view id) { return counts[params::parameterIndex (id)]; }
    void clear() { counts.clear(); }

    std::map<int, Counts> counts;
};

/** Makes the thread that builds it JUCE's message thread, as a host's is: the member and the
    model assert that they run on it. */
struct OnMessageThread
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// OnMessageThread comes first, so the message manager outlives the parameter tree's timer.
class TestProcessor final : private OnMessageThread, public sennwick::testsupport::QuietProcessor, public MemberHost
{
public:
    TestProcessor()
        : QuietProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          tree (*this, nullptr, "PARAMETERS", params::createLayout())
    {
        addListener (&gestures);
    }

    ~TestProcessor() override
    {
        member.reset();
        removeListener (&gestures);
    }

    /** Creates the member on the given stage; it ticks only when the test says so. */
    StageMember& join (FakeTransport& transport, ManualClock& clock, bool standalone = false)
    {
        member = std::make_unique<StageMember> (*this, standalone, StageMember::Environment { &transport, &clock, false });
        return *member;
    }

    // MemberHost
    juce::AudioProcessorValueTreeState& parameters() override { return tree; }
    std::int32_t hostFormat() const override { return 1; }
    juce::String hostName() const override { return host; }
    bool isStereoInput() const override { return true; }

    // Plain and normalised values by id.
    float plain (std::string_view id) { auto* p = param (id); return p->convertFrom0to1 (p->getValue()); }
    void setPlain (std::string_view id, float v) { auto* p = param (id); p->setValueNotifyingHost (p->convertTo0to1 (v)); }
    juce::RangedAudioParameter* param (std::string_view id) { return tree.getParameter (juce::String (std::string (id))); }


    juce::AudioProcessorValueTreeState tree;
    /** The document the member reaches through withDocument. The tests, which run the member
        by hand on their own thread, read and write it directly. */
    StageDocument doc;
    juce::String host { "Test Host" };
    GestureCounter gestures;
    std::unique_ptr<StageMember> member;

private:
    StageDocument& document() override { return doc; }
    std::mutex& documentMutex() override { return docMutex; }

    std::mutex docMutex;
};
} // namespace sennwick::stage::testing
