// Loads the built Sennwick.vst3 through JUCE's VST3 hosting, as a host would.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadSennwick (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, SENNWICK_VST3_BUNDLE);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}
} // namespace

TEST (Vst3Hosting, BundleLoadsAsSpatialEffect)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, SENNWICK_VST3_BUNDLE);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Sennwick");
    EXPECT_EQ (found[0]->manufacturerName, "Orvane Audio");
    EXPECT_EQ (found[0]->version, "1.0.9");
    EXPECT_TRUE (found[0]->category.contains ("Spatial"));
    auto instance = loadSennwick (48000.0, 256);
    ASSERT_NE (instance, nullptr);
}
