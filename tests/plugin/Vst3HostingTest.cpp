// Loads the built Sennwick.vst3 through JUCE's VST3 hosting, as a host would, and checks what
// the host sees: the parameters in the host's own form (normalised values, VST3 ids, texts
// from the plug-in) and audio through both input layouts.
#include "core/params/ParameterLayout.h"

#include "plugin/HostedSennwick.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

using namespace sennwick::params;

using sennwick::testsupport::loadSennwick;

namespace
{
const juce::String minus = juce::String::charToString (0x2212);

/** The VST3 parameter id the plug-in's wrapper gives a parameter id: its string hash with the
    top bit cleared (the wrapper's default, compatible with hosts that reject negative ids). */
juce::String vst3Id (const char* id)
{
    return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
}

class Vst3Hosting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = loadSennwick (48000.0, 512);
        ASSERT_NE (instance, nullptr);
    }

    juce::AudioProcessorParameter& hosted (const char* id)
    {
        const int index = parameterIndex (id);
        EXPECT_GE (index, 0) << id;
        return *instance->getParameters()[index];
    }

    /** Renders `blocks` blocks of a sine on input channel 0 and `right` on channel 1. */
    juce::AudioBuffer<float> render (const juce::AudioChannelSet& input, float right, int blocks = 4)
    {
        juce::AudioPluginInstance::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (instance->setBusesLayout (layout)) << input.getDescription();
        instance->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, 0.5f * std::sin ((float) (b * 512 + i) * 0.05f));
                buffer.setSample (1, i, right);
            }
            instance->processBlock (buffer, midi);
        }
        instance->releaseResources();
        return buffer;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

float normalisedPlain (const char* id, float plain) { return normalise (*findParameterSpec (id), plain); }
} // namespace

TEST (Vst3HostingBundle, LoadsAsSpatialEffect)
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
    EXPECT_FALSE (found[0]->isInstrument);
}

TEST_F (Vst3Hosting, ExposesTheEighteenParameters)
{
    const juce::String rangeEnds[kNumParameters][2] = {
        { "L 100 %", "R 100 %" },   { "0 %", "100 %" },          { "0 %", "100 %" },     { "0 %", "100 %" },
        { "Off", "On" },            { "0 %", "200 %" },          { "OFF", "6.0 dB" },    { "OFF", "6.0 dB" },
        { minus + "24.0 dB", "12.0 dB" }, { "Full", "Full" },    { "Normal", "Normal" }, { "Tracking Room", "Tracking Room" },
        { "70 %", "140 %" },        { minus + "100 %", "100 %" }, { "0 %", "100 %" },    { "0 %", "100 %" },
        { "ORTF", "ORTF" },         { "Off", "On" },
    };

    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), kNumParameters);
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& spec = kParameterSpecs[(size_t) i];
        SCOPED_TRACE (spec.id);
        auto* p = params[i];
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), vst3Id (spec.id));
        EXPECT_EQ (p->getName (1024), spec.name);
        EXPECT_EQ (p->isAutomatable(), spec.automatable != 0);
        EXPECT_NEAR (p->getDefaultValue(), normalise (spec, spec.defaultValue), 1e-6);

        // The range's two ends, as the plug-in names them.
        EXPECT_EQ (p->getText (0.0f, 1024), rangeEnds[i][0]);
        EXPECT_EQ (p->getText (1.0f, 1024), rangeEnds[i][1]);
    }
    // The plug-in's own bypass is the host's bypass.
    EXPECT_EQ (instance->getBypassParameter(), params[parameterIndex ("bypass")]);
}

// JUCE's host lists programs only through a program-change parameter, which a
// single-program plug-in does not have; the unit info's program list is what
// hosts and validators read, so ask it directly.
TEST_F (Vst3Hosting, EveryProgramInTheProgramListHasAName)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    int programsSeen = 0;
    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), Steinberg::kResultOk);
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};
            ASSERT_EQ (units->getProgramName (info.id, program, name), Steinberg::kResultOk);
            const auto text = juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name));
            EXPECT_FALSE (text.trim().isEmpty()) << "list " << list << ", program " << program;
            ++programsSeen;
        }
    }
    units->release();
    EXPECT_GE (programsSeen, 1);
}

TEST_F (Vst3Hosting, ValueTextsAndTypedTexts)
{
    const struct { const char* id; float plain; juce::String text; } shown[] = {
        { "x", -0.35f, "L 35 %" },         { "x", 0.0f, "C" },                  { "z", 0.25f, "25 %" },
        { "erTrim", -30.0f, "OFF" },       { "erTrim", -12.0f, minus + "12.0 dB" }, { "output", 6.0f, "6.0 dB" },
        { "bright", -50.0f, minus + "50 %" }, { "size", 120.0f, "120 %" },     { "room", 5.0f, "Concert Hall" },
        { "room", 9.0f, "Tracking Room" }, { "array", 1.0f, "Spaced Pair" },    { "monitor", 2.0f, "Room Only" },
        { "tailMode", 1.0f, "Eco" },
    };
    for (const auto& c : shown)
        EXPECT_EQ (hosted (c.id).getText (normalisedPlain (c.id, c.plain), 1024), c.text) << c.id << " " << c.plain;

    const struct { const char* id; juce::String text; float plain; } typed[] = {
        { "x", "L 35 %", -0.35f },  { "x", "35", 0.35f },        { "x", "C", 0.0f },          { "z", "40", 0.4f },
        { "tailTrim", "OFF", -30.0f }, { "output", minus + "6 dB", -6.0f }, { "width", "50 %", 50.0f },
        { "room", "concert hall", 5.0f }, { "room", "12", 12.0f }, { "room", "12a", 0.0f },  { "tailMode", "ECO", 1.0f },
        { "monitor", "mute", 4.0f }, { "array", "xy", 2.0f },
    };
    for (const auto& c : typed)
        EXPECT_NEAR (hosted (c.id).getValueForText (c.text), normalisedPlain (c.id, c.plain), 1e-5) << c.id << " '" << c.text << "'";
}

TEST_F (Vst3Hosting, ProcessesStereoAndMonoInput)
{
    const auto stereo = render (juce::AudioChannelSet::stereo(), 0.25f);
    EXPECT_GT (stereo.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_GT (stereo.getMagnitude (1, 0, 512), 0.0f);

    // Mono: the second buffer channel is not an input, so what it held changes nothing. A new
    // instance places itself once on the stage, from the plug-in's own message thread, so a
    // pair of renders between which the source moved is rendered again.
    const auto values = [this]
    {
        std::vector<float> v;
        for (auto* p : instance->getParameters())
            v.push_back (p->getValue());
        return v;
    };
    juce::AudioBuffer<float> a, b;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = values();
        a = render (juce::AudioChannelSet::mono(), 0.0f);
        b = render (juce::AudioChannelSet::mono(), 0.9f);
        if (values() == before)
            break;
    }
    EXPECT_GT (a.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_GT (a.getMagnitude (1, 0, 512), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_TRUE (std::isfinite (a.getSample (ch, i)));
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
        }
}
