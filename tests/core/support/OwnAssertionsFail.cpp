// Linked into every test of core/: a failed jassert of our own code fails the running test.
// The build reports every jassert through juce::Logger (JUCE_LOG_ASSERTIONS); JUCE's own,
// which some tests provoke on purpose with hostile input, are only printed.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
class AssertionLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        const juce::String prefix ("JUCE Assertion failure in ");
        // The message names the file by its base name; every file of JUCE's starts with juce_.
        if (message.startsWith (prefix) && ! message.substring (prefix.length()).startsWith ("juce_"))
            ADD_FAILURE() << message;
    }
};

class AssertionsFail final : public ::testing::Environment
{
public:
    void SetUp() override { juce::Logger::setCurrentLogger (&logger); }
    void TearDown() override { juce::Logger::setCurrentLogger (nullptr); }

private:
    AssertionLogger logger;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment (new AssertionsFail);
} // namespace
