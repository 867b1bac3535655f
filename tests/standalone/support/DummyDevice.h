#pragma once
// An audio device type for tests: one stereo output that renders its callback on a thread of
// its own at the pace of real time and throws the samples away, so the player plays through
// the device manager on a machine without any sound card.
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace sennwick::standalone::testkit
{
class DummyDevice : public juce::AudioIODevice, private juce::Thread
{
public:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;

    DummyDevice() : juce::AudioIODevice ("Dummy Output", "Dummy"), juce::Thread ("dummy audio") {}
    ~DummyDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { kRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { kBlock }; }
    int getDefaultBufferSize() override { return kBlock; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        stop();
        if (newCallback == nullptr)
            return;
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
        startThread();
    }
    void stop() override
    {
        stopThread (2000);
        if (auto* old = callback.exchange (nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr && ! stalled; }

    /** Stops rendering and reports that it no longer plays, telling no one: a device whose
        thread ended on an error. */
    void stall()
    {
        stalled = true;
        stopThread (2000);
    }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return kBlock; }
    double getCurrentSampleRate() override { return kRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Blocks rendered since the device started. */
    std::atomic<int> blocks { 0 };
    /** The loudest sample of any block so far. */
    std::atomic<float> peak { 0.0f };

private:
    void run() override
    {
        juce::AudioBuffer<float> out (2, kBlock);
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            if (auto* c = callback.load())
                c->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, kBlock, {});
            peak = juce::jmax (peak.load(), out.getMagnitude (0, kBlock));
            ++blocks;
            next += 1000.0 * kBlock / kRate;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }

    bool opened = false;
    std::atomic<bool> stalled { false };
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
};

class DummyDeviceType : public juce::AudioIODeviceType
{
public:
    DummyDeviceType() : juce::AudioIODeviceType ("Dummy") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Dummy Output");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Dummy Output" || outputName.isEmpty() ? new DummyDevice() : nullptr;
    }
};
} // namespace sennwick::standalone::testkit
