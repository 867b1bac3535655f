// Linked into the tests of ui/ that start no JUCE of their own: JUCE runs for the whole
// program with its main thread as the message thread, as the editor's and the player's is,
// so the room art loads where it does in use, and what JUCE keeps until its shutdown (the
// typeface cache any juce::Graphics makes) is deleted at the end rather than left over.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
class JuceProgram final : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceProgram);
} // namespace
