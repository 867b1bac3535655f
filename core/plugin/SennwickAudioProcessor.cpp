/*
 * Connects the plugin framework to the audio engine, the stage member and the saved state. For
 * each block, processBlock() gathers the raw parameter values, converts them, chooses a sample
 * time, shows the input to the member, and then renders in place or writes silence. State calls go
 * to PluginState, and their outcome is kept under a mutex of its own. Track names and colours from
 * the host are stored in the stage document, from which the member publishes them later.
 */
#include "core/plugin/SennwickAudioProcessor.h"

#include "core/plugin/PluginState.h"
#include "core/stage/TrackRoles.h"

#include <cmath>

namespace sennwick
{
namespace
{
    constexpr int kX = params::parameterIndex ("x");
    constexpr int kZ = params::parameterIndex ("z");
    constexpr int kWidth = params::parameterIndex ("width");
    constexpr int kAim = params::parameterIndex ("aim");
    constexpr int kLevelLock = params::parameterIndex ("levelLock");
    constexpr int kAir = params::parameterIndex ("air");
    constexpr int kErTrim = params::parameterIndex ("erTrim");
    constexpr int kTailTrim = params::parameterIndex ("tailTrim");
    constexpr int kOutput = params::parameterIndex ("output");
    constexpr int kTailMode = params::parameterIndex ("tailMode");
    constexpr int kMonitor = params::parameterIndex ("monitor");
    constexpr int kRoom = params::parameterIndex ("room");
    constexpr int kSize = params::parameterIndex ("size");
    constexpr int kBright = params::parameterIndex ("bright");
    constexpr int kAmount = params::parameterIndex ("amount");
    constexpr int kSeat = params::parameterIndex ("seat");
    constexpr int kArray = params::parameterIndex ("array");
    constexpr int kBypass = params::parameterIndex ("bypass");
    // The indexes are resolved at compile time, so a name that yields a negative index stops the
    // build instead of reading outside the value array at run time.
    static_assert (kX >= 0 && kZ >= 0 && kWidth >= 0 && kAim >= 0 && kLevelLock >= 0 && kAir >= 0 && kErTrim >= 0
                   && kTailTrim >= 0 && kOutput >= 0 && kTailMode >= 0 && kMonitor >= 0 && kRoom >= 0 && kSize >= 0
                   && kBright >= 0 && kAmount >= 0 && kSeat >= 0 && kArray >= 0 && kBypass >= 0);

    constexpr int kHostNameLength = 31;

    // Halves away from zero; the value is already clamped to its row, so it is finite.
    int nearest (float v) noexcept { return (int) std::lround (v); }
} // namespace

SennwickAudioProcessor::SennwickAudioProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      tree (*this, nullptr, "PARAMETERS", params::createLayout())
{
    // The pointers are looked up once, in kParameterSpecs order. processBlock() can then load
    // values by index without a search by name, and engineParamsFrom() relies on the same order.
    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        rawValues[i] = tree.getRawParameterValue (params::kParameterSpecs[i].id);
        jassert (rawValues[i] != nullptr);
    }
    tailBound = engine::maxRoomDecay();
    hostDescription = juce::PluginHostType().getHostDescription();
    // Called directly to give stereoInput its first value before the member exists. The member is
    // created last because it is handed this object, whose tree, value pointers and host
    // description are ready by then.
    processorLayoutsChanged();
    member = std::make_unique<stage::StageMember> (*this, wrapperType == wrapperType_Standalone);
}

SennwickAudioProcessor::~SennwickAudioProcessor()
{
    // First: it stops its timer and leaves the hub before anything it reaches goes away.
    member.reset();
}

const juce::String SennwickAudioProcessor::getName() const { return "Sennwick"; }

void SennwickAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    setLatencySamples (0);
    engine.prepare (sampleRate, maximumBlockSize);
    member->analysisHistory().prepare (sampleRate);
    sampleCounter = 0;
    silence.prepare (sampleRate);
}

void SennwickAudioProcessor::releaseResources() {}

// Takes plain values in table order, not normalised ones. Percentages become fractions (50 gives
// 0.5), while erTrim, tailTrim and output pass through unscaled. The levelLock and bypass switches
// are on from 0.5 upwards. For tailMode the rounded value counts: 0.7 rounds to 1 and sets eco.
engine::EngineParams SennwickAudioProcessor::engineParamsFrom (const std::array<float, params::kNumParameters>& plain) noexcept
{
    // Limited first, so the whole-number conversions below always see a finite value.
    std::array<float, params::kNumParameters> v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = params::clampToRow (params::kParameterSpecs[i], plain[i]);

    engine::EngineParams p;
    p.x = v[kX];
    p.z = v[kZ];
    p.width = v[kWidth] * 0.01f;
    p.aim = v[kAim] * 0.01f;
    p.levelLock = v[kLevelLock] >= 0.5f ? 1 : 0;
    p.air = v[kAir] * 0.01f;
    p.erTrim = v[kErTrim];
    p.tailTrim = v[kTailTrim];
    p.output = v[kOutput];
    p.eco = nearest (v[kTailMode]) == 1 ? 1 : 0;
    p.monitor = nearest (v[kMonitor]);
    p.room = nearest (v[kRoom]);
    p.size = v[kSize] * 0.01f;
    p.bright = v[kBright] * 0.01f;
    p.amount = v[kAmount] * 0.01f;
    p.seat = v[kSeat] * 0.01f;
    p.array = nearest (v[kArray]);
    p.preDelayMs = 0.0f;
    p.bypass = v[kBypass] >= 0.5f ? 1 : 0;
    return p;
}

void SennwickAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int outputs = std::min (buffer.getNumChannels(), getMainBusNumOutputChannels());
    // Leaves the buffer and sampleCounter as they are, since there is nothing to render or no
    // second channel to write to.
    if (outputs < 2 || n < 1)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    // With a mono input, channel 1 is for output only. The calls below then get null for the right
    // input, so its old contents are not taken for signal.
    const bool stereo = getMainBusNumInputChannels() >= 2;

    std::array<float, params::kNumParameters> plain {};
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = rawValues[i]->load (std::memory_order_relaxed);
    engine.params = engineParamsFrom (plain);

    // The host's position is used only while it plays; otherwise the count runs on from the last
    // block. After a playing block at 48000 with 512 samples, a stopped transport continues at
    // 48512.
    std::int64_t t = sampleCounter;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (position->getIsPlaying())
                if (const auto samples = position->getTimeInSamples())
                    t = *samples;

    // Has to come before the render, because the engine writes its output over the same two
    // channels and the member is meant to get the input.
    member->pushAnalysis (left, stereo ? right : nullptr, n);

    // Also measured before the render, because afterRender() needs this figure when the input has
    // already been overwritten.
    const int lastInput = SilenceSleep::lastNonZeroInput (left, stereo ? right : nullptr, n);
    if (! silence.shouldRender (lastInput))
    {
        // The engine does not run on this path, so both channels have to be written here: the left
        // still holds input, and with a mono input the right may hold anything.
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
    else
    {
        engine.process (left, stereo ? right : nullptr, left, right, n, t);
        if (silence.afterRender (left, right, n, lastInput))
            engine.reset();
    }

    sampleCounter = t + n;
}

// Set once in the constructor from engine::maxRoomDecay(), so the reported tail does not follow
// the room or size parameters.
double SennwickAudioProcessor::getTailLengthSeconds() const { return tailBound; }

bool SennwickAudioProcessor::acceptsMidi() const { return false; }
bool SennwickAudioProcessor::producesMidi() const { return false; }
bool SennwickAudioProcessor::isMidiEffect() const { return false; }

// Returning a parameter leaves bypassing to the plugin: the framework keeps calling
// processBlock(), and the engine receives the setting as p.bypass.
juce::AudioProcessorParameter* SennwickAudioProcessor::getBypassParameter() const
{
    return tree.getParameter ("bypass");
}

namespace
{
    // One factory serves every instance in the process, and it is atomic so that setting and
    // reading it may happen on different threads. While it is null, createEditor() falls back to
    // the framework's generic editor.
    std::atomic<SennwickAudioProcessor::EditorFactory> editorFactory { nullptr };
}

void SennwickAudioProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* SennwickAudioProcessor::createEditor()
{
    if (const auto factory = editorFactory.load())
        return factory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

bool SennwickAudioProcessor::hasEditor() const { return true; }

int SennwickAudioProcessor::getNumPrograms() { return 1; }
int SennwickAudioProcessor::getCurrentProgram() { return 0; }
void SennwickAudioProcessor::setCurrentProgram (int) {}
// Hosts and validators list the one program by name; an empty name reads as a fault.
const juce::String SennwickAudioProcessor::getProgramName (int) { return "Default"; }
void SennwickAudioProcessor::changeProgramName (int, const juce::String&) {}

void SennwickAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    stage::PluginState::write (destData, *this, member.get());
}

void SennwickAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    {
        // Cleared first, so the reason for an earlier refusal is not reported while the new block
        // is read. The lock is dropped before read(), so stateStatus() need not wait for a whole
        // restore.
        std::lock_guard lock (stateStatusMutex);
        lastStateStatus = {};
    }
    // The reader takes the tree's lock and the document lock in turn, never both at once.
    auto status = stage::PluginState::read (data, sizeInBytes, *this, member.get());
    std::lock_guard lock (stateStatusMutex);
    lastStateStatus = std::move (status);
}

juce::String SennwickAudioProcessor::stateStatus() const
{
    std::lock_guard lock (stateStatusMutex);
    return lastStateStatus;
}

void SennwickAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // This framework's track properties mark an unknown name as empty and an unknown colour
    // as transparent black.
    applyTrackProperties (properties.name.isNotEmpty() ? std::optional (properties.name) : std::nullopt,
                          properties.colour.getARGB() != 0 ? std::optional (properties.colour) : std::nullopt);
}

void SennwickAudioProcessor::applyTrackProperties (const std::optional<juce::String>& name,
                                                   const std::optional<juce::Colour>& colour)
{
    withDocument ([&] (stage::StageDocument& document)
    {
        // A name set by the user outranks the host's, and then the role is left alone too. The
        // role is classified from the full name, though only the first 31 characters are stored. A
        // confirmed role stays even when the name changes.
        if (name.has_value() && document.nameSource != stage::NameSource::user)
        {
            document.name = name->substring (0, kHostNameLength);
            document.nameSource = stage::NameSource::host;
            if (! document.roleConfirmed)
                document.role = stage::classifyTrackName (*name).role;
        }
        // The stored colour is made opaque: 0x80336699 becomes 0xff336699. Without a colour from
        // the host, the old one stays.
        if (colour.has_value())
            document.colour = colour->getARGB() | 0xff000000u;
    });
    // The stage member publishes the change on its next tick.
}

// Exactly one bus each way, with stereo out and mono or stereo in. Mono in is the case where
// processBlock() passes null for the right input.
bool SennwickAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.size() != 1 || layout.outputBuses.size() != 1)
        return false;
    const auto& in = layout.inputBuses.getReference (0);
    return layout.outputBuses.getReference (0) == juce::AudioChannelSet::stereo()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

//==============================================================================================
juce::AudioProcessorValueTreeState& SennwickAudioProcessor::parameters() { return tree; }

// Hands out the document without locking, so the caller needs to hold documentMutex() for as long
// as it uses the reference.
stage::StageDocument& SennwickAudioProcessor::document() { return stageDocument; }

std::int32_t SennwickAudioProcessor::hostFormat() const
{
    switch (wrapperType)
    {
        case wrapperType_VST3:       return 1;
        case wrapperType_AudioUnit:  return 2;
        case wrapperType_AAX:        return 3;
        case wrapperType_Standalone: return 4;
        default:                     return 0;
    }
}

juce::String SennwickAudioProcessor::hostName() const { return hostDescription; }

bool SennwickAudioProcessor::isStereoInput() const
{
    return stereoInput.load (std::memory_order_relaxed);
}

// Keeps the answer in an atomic, so isStereoInput() can be asked from another thread without
// reading the bus layout. The bus count is tested first because bus 0 may not exist.
void SennwickAudioProcessor::processorLayoutsChanged()
{
    stereoInput.store (getBusCount (true) > 0 && getChannelCountOfBus (true, 0) >= 2, std::memory_order_relaxed);
}

std::mutex& SennwickAudioProcessor::documentMutex() { return stageDocumentMutex; }
} // namespace sennwick
