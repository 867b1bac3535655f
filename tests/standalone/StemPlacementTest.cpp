/*
 * Loads five short tones as stems, sets a marker value on each output, runs the placement, then
 * checks that the outputs kept it while the x values spread.
 */
#include "standalone/StemParameters.h"
#include "standalone/StemPlacement.h"
#include "support/StemTestKit.h"

#include <gtest/gtest.h>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
// The id must name an existing parameter, since JUCE returns a null pointer for an unknown one.
float plainValue (SennwickAudioProcessor& processor, const char* id)
{
    return processor.parameters().getRawParameterValue (id)->load();
}
} // namespace

TEST_F (SessionTest, PlotPlacementSpreadsTheStemsAndLeavesTheirOutputs)
{
    // Declared before the session, so it is destroyed after it and the files outlive the session.
    ScratchFolder folder;
    StemSession session (standalone::makeStandaloneProcessor, DemoSong::disabled());
    juce::Array<juce::File> files;
    for (const char* name : { "Lead Vocal.wav", "Kick.wav", "Bass.wav", "Guitar L.wav", "Guitar R.wav" })
    {
        writeTone (folder / name, 48000, 1, 2400);
        files.add (folder / name);
    }
    ASSERT_EQ (session.loadFolder (files, 48000, true).stemCount, 5);
    for (auto& stem : session.getStems())
        setPlainParameter (*stem->processor, "output", 3.0f);

    placeStems (session);

    juce::Array<float> xs;
    for (auto& stem : session.getStems())
    {
        EXPECT_FLOAT_EQ (plainValue (*stem->processor, "output"), 3.0f) << stem->name;
        // Keeps distinct values only: five stems at x positions a, a, b, c, c would give a size of
        // 3 and still pass.
        xs.addIfNotAlreadyThere (plainValue (*stem->processor, "x"));
    }
    EXPECT_GE (xs.size(), 3) << "the stems stand in different places";
    EXPECT_TRUE (session.getStems()[0]->processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone);
}
