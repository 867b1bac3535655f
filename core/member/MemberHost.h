#pragma once
#include "core/stage/StageDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <mutex>

namespace sennwick::stage
{
/** What a stage member may reach of the processor that owns it. Implemented by the audio
    processor; the member calls it from the message thread. */
class MemberHost
{
public:
    /** Deleting the processor through this base destroys the whole processor. */
    virtual ~MemberHost() = default;

    /** The parameter tree. */
    virtual juce::AudioProcessorValueTreeState& parameters() = 0;

    /** The instance's stage document. The caller holds documentLock(). */
    virtual StageDocument& document() = 0;

    /** The plug-in format the instance runs in: VST3 1, Audio Unit 2, AAX 3, standalone 4,
        any other 0. */
    virtual std::int32_t hostFormat() const = 0;

    /** The host's name and version as the framework describes it. */
    virtual juce::String hostName() const = 0;

    /** True when the first input bus carries two or more channels. */
    virtual bool isStereoInput() const = 0;

    /** The recursive lock every reader and writer of the document holds. Taken before a
        member's own mutex, never after it. */
    virtual std::recursive_mutex& documentLock() = 0;
};
} // namespace sennwick::stage
