// Several instances of the built Sennwick.vst3, hosted in one process through JUCE's VST3
// hosting, meet on one stage: each saved state names the same stage and the size it saw.
#include "plugin/HostedSennwick.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using sennwick::testsupport::loadSennwick;

namespace
{
/** The "DOCUMENT" element of the plug-in's own state, dug out of the host's state block. */
std::unique_ptr<juce::XmlElement> savedDocument (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (outer == nullptr)
        return nullptr;
    auto* component = outer->getChildByName ("IComponent");
    if (component == nullptr)
        return nullptr;
    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (component->getAllSubText());

    // The plug-in's block starts with a binary header (holding zero bytes): look past it.
    const auto* bytes = static_cast<const char*> (chunk.getData());
    const std::string raw (bytes, bytes + chunk.getSize());
    const auto at = raw.find ("<SENNWICK");
    if (at == std::string::npos)
        return nullptr;
    auto root = juce::parseXML (juce::String::fromUTF8 (raw.c_str() + at));
    if (root == nullptr || root->getChildByName ("DOCUMENT") == nullptr)
        return nullptr;
    return std::make_unique<juce::XmlElement> (*root->getChildByName ("DOCUMENT"));
}

bool metOnOneStage (std::vector<std::unique_ptr<juce::AudioPluginInstance>>& instances)
{
    juce::String stage;
    for (auto& instance : instances)
    {
        const auto doc = savedDocument (*instance);
        if (doc == nullptr || doc->getIntAttribute ("lastStageSize") != (int) instances.size())
            return false;
        const auto id = doc->getStringAttribute ("stageId");
        if (id.isEmpty() || (stage.isNotEmpty() && id != stage))
            return false;
        stage = id;
    }
    return true;
}
} // namespace

TEST (Vst3Stage, HostedInstancesMeetOnOneStage)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 3; ++i)
    {
        instances.push_back (loadSennwick());
        ASSERT_NE (instances.back(), nullptr);
        instances.back()->prepareToPlay (48000.0, 512);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    bool met = false;
    while (! met && std::chrono::steady_clock::now() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        met = metOnOneStage (instances);
    }
    EXPECT_TRUE (met);

    // One leaves: the others count two from then on.
    instances.pop_back();
    bool two = false;
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! two && std::chrono::steady_clock::now() < later)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        two = metOnOneStage (instances);
    }
    EXPECT_TRUE (two);

    for (auto& instance : instances)
        instance->releaseResources();
}
