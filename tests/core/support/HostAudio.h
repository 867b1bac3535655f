#pragma once
// A host's audio thread for tests: renders each processor in turn, block after block, until
// it is destroyed.
#include "support/Deadline.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace sennwick::testsupport
{
/** Plays a sine into every processor, each at its own phase step per sample (the same step
    gives two tracks one tone). The processors must outlive it. */
class HostAudio
{
public:
    HostAudio (std::vector<juce::AudioProcessor*> processorsToPlay, std::vector<double> phaseSteps)
        : processors (std::move (processorsToPlay)), steps (std::move (phaseSteps)), thread ([this] { run(); })
    {
    }

    ~HostAudio()
    {
        stop = true;
        sennwick::test::joinWithin (thread, "the host's audio thread");
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (! stop)
        {
            for (size_t p = 0; p < processors.size(); ++p)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, 0.3f * (float) std::sin ((phase + i) * steps[p % steps.size()]));
                processors[p]->processBlock (buffer, midi);
            }
            phase += buffer.getNumSamples();
            std::this_thread::sleep_for (std::chrono::milliseconds (8));
        }
    }

    std::vector<juce::AudioProcessor*> processors;
    std::vector<double> steps;
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace sennwick::testsupport
