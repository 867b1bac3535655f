// Several processors in one process meeting on one stage through the real peers hub, driven by
// the message loop as a host would drive them, with an audio thread rendering all the while.
#include "core/plugin/SennwickAudioProcessor.h"
#include "core/support/HostAudio.h"
#include "core/support/LiveStage.h"
#include "core/peers/PeerHub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace sennwick;
using namespace sennwick::testsupport;
using namespace std::chrono_literals;

namespace
{
using Processors = std::vector<std::unique_ptr<SennwickAudioProcessor>>;

void pumpFor (std::chrono::milliseconds time)
{
    pumpUntil ([] { return false; }, time);
}

stage::StageDocument documentOf (SennwickAudioProcessor& p)
{
    return p.withDocument ([] (const stage::StageDocument& d) { return d; });
}

bool allOnOneStage (const Processors& processors, int count)
{
    const auto stage = documentOf (*processors.front()).stageId;
    for (auto& p : processors)
        if (p->stageMember().membersSeen() != count || documentOf (*p).stageId != stage || stage.isNil())
            return false;
    return true;
}

// A 440 Hz tone at 48 kHz for every track.
constexpr double kTone = 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;

class StageMultiProcessorTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

TEST_F (StageMultiProcessorTest, ProcessorsMeetSyncCommandAndReidentifyOnOneStage)
{
    Processors processors;
    for (int i = 0; i < 3; ++i)
        processors.push_back (createAsAHostWould());
    testsupport::HostAudio audio ({ processors[0].get(), processors[1].get(), processors[2].get() }, { kTone });

    ASSERT_TRUE (pumpUntil ([&] { return allOnOneStage (processors, 3); }, 5s));
    pumpFor (1s); // past the join sync and the placement

    // The hub analyses what the audio thread rendered into each member's ring.
    for (auto& p : processors)
        EXPECT_GT (p->stageMember().readRecord().level(), -60.0f);

    // Host automation of "room" on one reaches the others within a second.
    auto& first = *processors[0];
    auto* room = first.parameters().getParameter ("room");
    room->setValueNotifyingHost (room->convertTo0to1 (3.0f));
    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE (pumpUntil ([&] { return plain (*processors[1], "room") == 3.0f && plain (*processors[2], "room") == 3.0f; }, 3s));
    EXPECT_LT (std::chrono::steady_clock::now() - changed, 1s);

    // A set-parameter command posted to another instance changes its value.
    auto& second = *processors[1];
    const auto command = peers::Command::make (1, (std::int32_t) params::parameterKey ("aim"), 0.25f);
    EXPECT_EQ (peers::PeerHub::instance().send (second.stageMember().uuid(), command, first.stageMember().memberId()),
               peers::PostResult::delivered);
    EXPECT_TRUE (pumpUntil ([&] { return plain (second, "aim") == 25.0f; }, 2s));

    // One's saved state loaded into a new processor: the newcomer re-identifies, the original
    // keeps its uuid.
    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    const auto originalUuid = documentOf (first).uuid;
    auto copy = createAsAHostWould();
    copy->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (copy->stateStatus(), "");
    EXPECT_EQ (documentOf (*copy).uuid, originalUuid);
    ASSERT_TRUE (pumpUntil ([&] { return documentOf (*copy).clonedFrom == originalUuid; }, 3s));
    EXPECT_NE (documentOf (*copy).uuid, originalUuid);
    EXPECT_EQ (documentOf (first).uuid, originalUuid);
    EXPECT_TRUE (pumpUntil ([&] { return first.stageMember().membersSeen() == 4; }, 3s));

    // Deleting one drops the count.
    copy.reset();
    EXPECT_TRUE (pumpUntil ([&] { return allOnOneStage (processors, 3); }, 3s));
}

TEST_F (StageMultiProcessorTest, ThreeFreshProcessorsEndUpApart)
{
    Processors processors;
    for (int i = 0; i < 3; ++i)
        processors.push_back (createAsAHostWould());
    testsupport::HostAudio audio ({ processors[0].get(), processors[1].get(), processors[2].get() }, { kTone });

    ASSERT_TRUE (pumpUntil ([&] { return allOnOneStage (processors, 3); }, 5s));
    pumpFor (1500ms);

    for (std::size_t i = 0; i < processors.size(); ++i)
        for (std::size_t j = i + 1; j < processors.size(); ++j)
        {
            const auto dx = plain (*processors[i], "x") - plain (*processors[j], "x");
            const auto dz = plain (*processors[i], "z") - plain (*processors[j], "z");
            EXPECT_GE (std::hypot (dx, 1.5f * dz), 0.16f - 1.0e-5f) << i << " " << j;
        }
}

TEST_F (StageMultiProcessorTest, StandaloneProcessorsShareOneStageWithoutPlacement)
{
    Processors processors;
    for (int i = 0; i < 2; ++i)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processors.push_back (std::make_unique<SennwickAudioProcessor>());
    }
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_EQ (processors[0]->hostFormat(), 4);
    ASSERT_TRUE (pumpUntil ([&] { return allOnOneStage (processors, 2); }, 5s));
    pumpFor (1s);
    for (auto& p : processors)
    {
        EXPECT_TRUE (p->stageMember().isStandalone());
        EXPECT_FLOAT_EQ (plain (*p, "x"), 0.0f); // the player places its stems itself
        EXPECT_FLOAT_EQ (plain (*p, "z"), 0.1f);
        EXPECT_TRUE (p->stageMember().readRecord().hasFlag (stage::MemberRecord::Flag::standalone));
    }
}
