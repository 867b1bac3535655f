/*
 * Drives one processor as a host would, through bus layouts, preparation, audio blocks, track
 * properties and editor creation, and checks the sound and state that result. The fixture owns the
 * processor and the MIDI buffer handed over with each block. Tests that render audio prepare
 * first, because preparation restarts the timeline and the silence count. The parameter conversion
 * tests need no processor: they pass an array in table order to a static function. A play head or
 * editor factory installed by a test is taken out again at its end.
 */
#include "core/plugin/SennwickAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using sennwick::SennwickAudioProcessor;
using namespace sennwick;

namespace
{
// A play head whose answers a test changes between blocks. The fixture's processor outlives a head
// declared inside a test, so such a test calls setPlayHead (nullptr) before it returns.
class PlayingHead : public juce::AudioPlayHead
{
public:
    // With hasTime false a position is still returned, but without a sample time. That is a
    // different case from having no play head at all.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (hasTime)
            info.setTimeInSamples (time);
        return info;
    }
    bool playing = true;
    bool hasTime = true;
    std::int64_t time = 123456;
};

class ProcessorTest : public ::testing::Test
{
protected:
    // Must stay the first member: JUCE is then initialised before the processor is constructed and
    // shut down after it is destroyed, as members go in reverse order.
    juce::ScopedJuceInitialiser_GUI gui;
    SennwickAudioProcessor processor;
    juce::MidiBuffer midi;

    // Varies the input bus only; the output is one stereo bus. A failed ASSERT returns from this
    // helper, not from the calling test, so a refused layout is reported while the test goes on.
    void setLayout (const juce::AudioChannelSet& input)
    {
        SennwickAudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    void render (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    /** Renders silent blocks until the processor sleeps; returns the samples it took. */
    std::int64_t samplesUntilSleep (int block)
    {
        juce::AudioBuffer<float> buffer (2, block);
        std::int64_t samples = 0;
        // The cap ends the loop if sleep never comes. With blocks of 512 the result is then
        // 1,000,448, which matches no expected hold. A processor already asleep gives 0.
        while (! processor.isSleeping() && samples < 1'000'000)
        {
            // Needed in every round: processBlock writes its output into this buffer, and a tail
            // left there would count as input to the next block.
            buffer.clear();
            render (buffer);
            samples += block;
        }
        return samples;
    }
};

// One value per row of the parameter table, at the row's index and in the table's own units, so
// percentages are not yet divided by 100.
std::array<float, params::kNumParameters> defaults()
{
    std::array<float, params::kNumParameters> v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = params::kParameterSpecs[i].defaultValue;
    return v;
}

// The id must be one from the table, since the index found for it is used as it comes.
void setPlain (std::array<float, params::kNumParameters>& v, const char* id, float value)
{
    v[(size_t) params::parameterIndex (id)] = value;
}
} // namespace

TEST_F (ProcessorTest, Identity)
{
    EXPECT_EQ (processor.getName(), "Sennwick");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), engine::maxRoomDecay());
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    // Compares pointers: the host's bypass and the parameter with the id "bypass" have to be one
    // object, or the two could disagree.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters().getParameter ("bypass"));
    EXPECT_EQ (processor.parameters().state.getType().toString(), "PARAMETERS");
    // A plain number instead of kNumParameters, so that adding or removing a parameter fails here.
    EXPECT_EQ (processor.getParameters().size(), 18);
    EXPECT_EQ (processor.hostFormat(), 0); // no plug-in wrapper in a test program
    EXPECT_FALSE (processor.hostName().isEmpty());
    EXPECT_TRUE (processor.isStereoInput());
    // The answer follows the layout at once, without a new prepareToPlay.
    setLayout (juce::AudioChannelSet::mono());
    EXPECT_FALSE (processor.isStereoInput());
}

TEST_F (ProcessorTest, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    // Of these, only a single mono or stereo input bus with a single stereo output bus is
    // accepted. A disabled input bus and no input bus at all are separate cases, both refused.
    const struct { std::vector<Set> in, out; bool supported; } cases[] = {
        { { Set::mono() }, { Set::stereo() }, true },
        { { Set::stereo() }, { Set::stereo() }, true },
        { { Set::stereo() }, { Set::mono() }, false },
        { { Set::createLCR() }, { Set::stereo() }, false },
        { { Set::disabled() }, { Set::stereo() }, false },
        { {}, { Set::stereo() }, false },
        { { Set::stereo(), Set::stereo() }, { Set::stereo() }, false },
        { { Set::stereo() }, { Set::stereo(), Set::stereo() }, false },
    };
    for (const auto& c : cases)
    {
        SennwickAudioProcessor::BusesLayout layout;
        for (const auto& s : c.in) layout.inputBuses.add (s);
        for (const auto& s : c.out) layout.outputBuses.add (s);
        // The message tells which row failed. The check for an empty list keeps it from reading
        // c.in[0] when a row has no input bus.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << layout.inputBuses.size() << " in, first " << (c.in.empty() ? "-" : c.in[0].getDescription()).toStdString();
    }
}

// The defaults exist twice, in the parameter table and in the initial values of EngineParams, and
// this test holds them together. Values that are scaled on the way, such as a width of 100 percent
// becoming 1, are compared with a few units of rounding allowed.
TEST (ProcessorEngineParams, DefaultsMatchTheEngine)
{
    const auto p = SennwickAudioProcessor::engineParamsFrom (defaults());
    const engine::EngineParams e;
    EXPECT_EQ (p.x, e.x);
    EXPECT_FLOAT_EQ (p.z, e.z);
    EXPECT_FLOAT_EQ (p.width, e.width);
    EXPECT_FLOAT_EQ (p.air, e.air);
    EXPECT_FLOAT_EQ (p.size, e.size);
    EXPECT_FLOAT_EQ (p.amount, e.amount);
    EXPECT_FLOAT_EQ (p.seat, e.seat);
    EXPECT_EQ (p.eco, 0);
    EXPECT_EQ (p.monitor, 0);
    EXPECT_EQ (p.room, 0);
    EXPECT_EQ (p.array, 0);
    EXPECT_EQ (p.preDelayMs, 0.0f);
    EXPECT_EQ (p.bypass, 0);
    EXPECT_EQ (p.levelLock, 0);
}

// Percentages are divided by 100 (45 becomes 0.45, -100 becomes -1), while x and erTrim pass
// unscaled. Switches turn on at one half: 0.5 gives 1 and 0.49 gives 0.
TEST (ProcessorEngineParams, ConversionsAndClamps)
{
    auto v = defaults();
    setPlain (v, "x", -0.25f);
    setPlain (v, "width", 45.0f);
    setPlain (v, "bright", -100.0f);
    setPlain (v, "erTrim", -12.5f);
    setPlain (v, "levelLock", 0.5f);
    setPlain (v, "bypass", 0.49f);
    setPlain (v, "tailMode", 1.0f);
    setPlain (v, "monitor", 6.0f);  // spare values pass on as they are
    setPlain (v, "room", 9.0f);
    setPlain (v, "array", 2.5f);    // halves away from zero
    auto p = SennwickAudioProcessor::engineParamsFrom (v);
    EXPECT_EQ (p.x, -0.25f);
    EXPECT_FLOAT_EQ (p.width, 0.45f);
    EXPECT_FLOAT_EQ (p.bright, -1.0f);
    EXPECT_EQ (p.erTrim, -12.5f);
    EXPECT_EQ (p.levelLock, 1);
    EXPECT_EQ (p.bypass, 0);
    EXPECT_EQ (p.eco, 1);
    EXPECT_EQ (p.monitor, 6);
    EXPECT_EQ (p.room, 9);
    EXPECT_EQ (p.array, 3);

    // eco is no threshold on tailMode: 1 sets it above, yet the higher values 2 and 3 clear it
    // just as 0 does.
    for (const float tailMode : { 0.0f, 2.0f, 3.0f })
    {
        setPlain (v, "tailMode", tailMode);
        EXPECT_EQ (SennwickAudioProcessor::engineParamsFrom (v).eco, 0) << tailMode;
    }

    // NaN takes each row's lower bound, infinities the nearer end.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::array<float, params::kNumParameters> bad {};
    bad.fill (nan);
    p = SennwickAudioProcessor::engineParamsFrom (bad);
    EXPECT_EQ (p.x, -1.0f);
    EXPECT_EQ (p.z, 0.0f);
    EXPECT_EQ (p.erTrim, -30.0f);
    EXPECT_EQ (p.output, -24.0f);
    EXPECT_FLOAT_EQ (p.size, 0.7f);
    EXPECT_FLOAT_EQ (p.bright, -1.0f);
    // Choices and switches become integers, and rounding a NaN to an integer has no defined
    // result, so the NaN has to be replaced before that step.
    EXPECT_EQ (p.room, 0);
    EXPECT_EQ (p.monitor, 0);
    EXPECT_EQ (p.levelLock, 0);
    EXPECT_EQ (p.bypass, 0);
    bad.fill (std::numeric_limits<float>::infinity());
    p = SennwickAudioProcessor::engineParamsFrom (bad);
    // 15 is the upper end for room, which is why the 9 used earlier came through unchanged.
    EXPECT_EQ (p.room, 15);
    EXPECT_EQ (p.output, 12.0f);
    EXPECT_FLOAT_EQ (p.air, 2.0f);
}

TEST_F (ProcessorTest, NaNParameterStillRendersFiniteAudio)
{
    processor.prepareToPlay (48000.0, 256);
    // setValue takes the normalised value and does not notify the host. Every parameter gets the
    // NaN, switches and choices included.
    for (auto* p : processor.getParameters())
        p->setValue (std::numeric_limits<float>::quiet_NaN());
    juce::AudioBuffer<float> buffer (2, 256);
    // Both channels carry signal, so the block cannot pass for silence and is really rendered.
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, std::sin (i * 0.1f)), buffer.setSample (1, i, 0.5f);
    render (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST_F (ProcessorTest, TimelineFollowsTheHostOnlyWhilePlaying)
{
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    // The position is read after the block, so it is the block's start plus 512. The single 0.5
    // sample keeps the input from being silent, which leaves sleep out of these first steps.
    const auto renderAt = [&] (std::int64_t expectedAfter) {
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        render (buffer);
        EXPECT_EQ (processor.timelinePosition(), expectedAfter);
    };

    renderAt (512); // no play head: the processor's own count
    PlayingHead head;
    processor.setPlayHead (&head);
    head.time = 100000;
    renderAt (100512); // playing: the host's position, and the count follows it
    head.time = 5;
    head.playing = false;
    // The own count goes on from where the host left it: 100512 + 512 = 101024. The next step adds
    // another 512 for the same reason.
    renderAt (101024); // stopped: the host's position is ignored
    head.playing = true;
    head.hasTime = false;
    renderAt (101536); // playing without a time in samples
    head.hasTime = true;
    head.time = 7;
    // The host may jump backwards: 7 + 512 = 519, although the count stood at 101536.
    renderAt (519);

    // Asleep, a silent block is not rendered but the timeline still moves on.
    head.playing = false;
    // The tail of the last impulse must fade before the quiet count can run, so the loop has a
    // generous limit rather than an exact count: 20000 blocks of 512 are about 213 seconds at 48
    // kHz.
    for (int block = 0; block < 20000 && ! processor.isSleeping(); ++block)
    {
        buffer.clear();
        render (buffer);
    }
    ASSERT_TRUE (processor.isSleeping()) << "minutes of silence never put the processor to sleep";
    // The head is stopped, so the next step depends on the processor's own count. If the sleeping
    // path skipped it, the timeline would fall behind by a block each time.
    const auto before = processor.timelinePosition();
    buffer.clear();
    render (buffer);
    EXPECT_EQ (processor.timelinePosition(), before + 512);

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.timelinePosition(), 0);
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorTest, MonoInputRendersFromChannelZeroOnly)
{
    setLayout (juce::AudioChannelSet::mono());
    processor.prepareToPlay (48000.0, 512);

    // Prepares again on each call so that both runs start from the same state. Only then can the
    // two outputs be compared bit for bit.
    auto run = [this] (float garbage) {
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, 0.5f * std::sin (i * 0.05f));
            // With a mono input, channel 1 is an output only and may hold anything on entry. If it
            // leaked into the rendering, the runs with 0 and 0.9 would differ.
            buffer.setSample (1, i, garbage);
        }
        render (buffer);
        return buffer;
    };
    const auto a = run (0.0f);
    const auto b = run (0.9f);
    bool anyOutput = false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
            anyOutput = anyOutput || a.getSample (ch, i) != 0.0f;
        }
    EXPECT_TRUE (anyOutput);
    // Both output channels are written, the right one from the left input.
    EXPECT_NE (a.getSample (1, 100), 0.0f);

    // The analysis sees channel 0 alone.
    EXPECT_GT (processor.analysisHistory().level(), 0.0f);
}

TEST_F (ProcessorTest, EmptyBlocksAndNarrowBuffersAreLeftUntouched)
{
    processor.prepareToPlay (48000.0, 512);
    // One channel cannot take the stereo output, so the block has to be left alone. The ramp gives
    // each sample its own value, all exact in a float, so a shifted or scaled copy would show as
    // well.
    juce::AudioBuffer<float> narrow (1, 512);
    for (int i = 0; i < 512; ++i)
        narrow.setSample (0, i, 0.25f + (float) i);
    render (narrow);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (narrow.getSample (0, i), 0.25f + (float) i);

    juce::AudioBuffer<float> empty (2, 0);
    render (empty);
    EXPECT_EQ (processor.analysisHistory().level(), 0.0f); // the analysis was not fed either
    EXPECT_FALSE (processor.isSleeping());
}

TEST_F (ProcessorTest, SilenceSleepAtEachRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        processor.prepareToPlay (rate, 512);
        // The holds are 11025, 12000 and 24000 samples. Rounded up to whole blocks of 512 they
        // give 11264, 12288 and 24064. This is exact only because the processor is freshly
        // prepared and has no tail to fade first.
        const auto hold = std::lround (rate * 0.25);
        // Sleep comes with the block in which the quiet count reaches the hold.
        EXPECT_EQ (samplesUntilSleep (512), (hold + 511) / 512 * 512);

        // Asleep, silent blocks come out as zeros.
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        render (buffer);
        EXPECT_TRUE (processor.isSleeping());
        // Exactly zero is required here, not merely a level below the quiet threshold.
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

        // One non-zero input sample wakes it, and the block is rendered in full.
        buffer.clear();
        // The signal starts in mid-block, so the whole input has to be scanned before the block
        // may be skipped.
        buffer.setSample (0, 300, 0.5f);
        render (buffer);
        EXPECT_FALSE (processor.isSleeping());
        EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f);

        // A new preparation wakes it and restarts the count.
        samplesUntilSleep (512);
        processor.prepareToPlay (rate, 512);
        EXPECT_FALSE (processor.isSleeping());
    }
}

TEST_F (ProcessorTest, RenderingAllocatesNothing)
{
    {
        // The counter sees this program's allocations at all.
        const testsupport::AllocationCount counted;
        int* volatile probe = new int (1); // volatile: the pair may not be elided
        delete probe;
        // An ASSERT, because the zero counts below would prove nothing if the counter saw no
        // allocations. The delete adds nothing to the count.
        ASSERT_EQ (counted.count(), 1);
    }

    PlayingHead head;
    processor.setPlayHead (&head);
    for (const auto& input : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        // The layout is set before preparing, so that the preparation already sees the channel
        // count the blocks will use.
        setLayout (input);
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random random (7);

        // Counting starts only now: changing the layout, preparing and creating the buffer may
        // allocate, the blocks may not.
        const testsupport::AllocationCount counted;
        for (int block = 0; block < 200; ++block)
        {
            // Every third block is stopped, so both the host's position and the processor's own
            // count are exercised.
            head.playing = block % 3 != 0;
            head.time += 512;
            // Blocks 20 to 150 are silent, 131 blocks or 67072 samples, against a hold of 12000.
            // The noise from block 151 on then covers the waking path.
            if (block < 20 || block > 150)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            else
                buffer.clear(); // long enough to fall asleep, then wake again
            processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (counted.count(), 0) << input.getDescription();
    }
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorTest, TrackPropertiesFromTheHost)
{
    // 40 characters; the only role word lies beyond the 31 that are kept.
    const juce::String longName = "Take 07 Comp Edit Final Print 2 Vocal 12";
    ASSERT_EQ (longName.length(), 40);
    juce::AudioProcessor::TrackProperties properties;
    properties.name = longName;
    properties.colour = juce::Colour (0x40336699u);
    // The inner lambda returns the document by value, so each call gives a snapshot and no
    // reference outlives withDocument.
    const auto document = [this] { return processor.withDocument ([] (const stage::StageDocument& d) { return d; }); };
    processor.updateTrackProperties (properties);
    {
        const auto doc = document();
        EXPECT_EQ (doc.name, longName.substring (0, 31));
        EXPECT_EQ (doc.nameSource, stage::NameSource::host);
        // "Vocal" starts at index 32, past the kept characters 0 to 30, so the role must be taken
        // from the full name and not from the shortened one.
        EXPECT_EQ (doc.role, "vocal");
        // The host's alpha of 0x40 is replaced by 0xff; only the red, green and blue parts are
        // kept.
        EXPECT_EQ (doc.colour, 0xff336699u);
    }

    // A name the user typed stays; an unknown colour (transparent black) changes nothing.
    processor.withDocument ([] (stage::StageDocument& d)
    {
        d.name = "Mine";
        d.nameSource = stage::NameSource::user;
    });
    processor.updateTrackProperties ({ "Kick In", juce::Colour() });
    EXPECT_EQ (document().name, "Mine");
    EXPECT_EQ (document().colour, 0xff336699u);

    // An empty name that the host does give is stored as such.
    processor.withDocument ([] (stage::StageDocument& d) { d.nameSource = stage::NameSource::none; });
    // With the source back at none the host may name the track again, so "Mine" gives way to the
    // empty text instead of being kept.
    processor.applyTrackProperties (juce::String(), std::nullopt);
    EXPECT_EQ (document().name, "");
    EXPECT_EQ (document().nameSource, stage::NameSource::host);
}

TEST (ProcessorEditor, ComesFromTheInstalledFactoryElseTheGenericOne)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SennwickAudioProcessor processor;
    {
        // The caller owns the editor. The inner scope destroys it before the processor it refers
        // to.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    }

    // A type local to this test, so the cast below can succeed only for an editor made by the
    // factory installed here.
    struct OwnEditor final : juce::AudioProcessorEditor
    {
        explicit OwnEditor (SennwickAudioProcessor& p) : juce::AudioProcessorEditor (p) {}
    };
    SennwickAudioProcessor::setEditorFactory ([] (SennwickAudioProcessor& p) -> juce::AudioProcessorEditor* { return new OwnEditor (p); });
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_NE (dynamic_cast<OwnEditor*> (editor.get()), nullptr);
        EXPECT_EQ (&editor->processor, &processor);
    }
    // The factory is static and shared by all processors of the program. Left in place, it would
    // give later tests this editor.
    SennwickAudioProcessor::setEditorFactory (nullptr);
}
