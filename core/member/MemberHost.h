#pragma once
#include "core/stage/StageDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <mutex>
#include <utility>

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

    /** Calls fn (StageDocument&) with the instance's stage document and returns what fn
        returns, holding the document's lock for that call and no longer. Any thread but the
        audio thread. The lock is taken before a member's own mutex, never after it, and is
        not recursive: fn must not reach the document again. */
    template <typename Fn>
    decltype (auto) withDocument (Fn&& fn)
    {
        const std::lock_guard<std::mutex> guard (documentMutex());
        return std::forward<Fn> (fn) (document());
    }

    /** The plug-in format the instance runs in: VST3 1, Audio Unit 2, AAX 3, standalone 4,
        any other 0. */
    virtual std::int32_t hostFormat() const = 0;

    /** The host's name and version as the framework describes it. */
    virtual juce::String hostName() const = 0;

    /** True when the first input bus carries two or more channels. */
    virtual bool isStereoInput() const = 0;

private:
    // The document and the lock that guards it, reached only through withDocument.
    virtual StageDocument& document() = 0;
    virtual std::mutex& documentMutex() = 0;
};
} // namespace sennwick::stage
