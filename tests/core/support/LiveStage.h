#pragma once
// Helpers for tests that run real processors on the process's peers hub, driven by the
// message loop as a host would drive them.
#include "core/plugin/SennwickAudioProcessor.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace sennwick::testsupport
{
/** Runs the message loop until done () holds or the time is up; returns whether it held. */
inline bool pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds (5000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

/** A processor made the way a VST3 host makes one, prepared at 48 kHz. */
inline std::unique_ptr<SennwickAudioProcessor> createAsAHostWould()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto p = std::make_unique<SennwickAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (48000.0, 512);
    return p;
}

/** A parameter's plain value. */
inline float plain (SennwickAudioProcessor& p, const char* id)
{
    auto* parameter = p.parameters().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace sennwick::testsupport
