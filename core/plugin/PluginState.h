#pragma once
#include "core/member/MemberHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

namespace sennwick::stage
{
class StageMember;

/** The state a host saves with its project: the parameters and the stage document in one XML
    document "SENNWICK", wrapped as the framework's binary XML block ("VC2!", the length of the
    text, the text, a zero byte).

    Reading treats the block as outside input: it is bounded in size and nesting before any
    parser sees it, and a block that is refused changes nothing. Runs on whatever thread the
    host uses for state, never the audio thread; it takes the parameter tree's lock and the
    document lock one after the other, never both. */
class PluginState
{
public:
    static constexpr int stateVersion = 1;
    static constexpr int documentVersion = 1;
    static constexpr std::uint32_t magic = 0x21324356; ///< "VC2!" little-endian

    /** Larger XML texts are refused unread; a real state is a few kilobytes. */
    static constexpr std::size_t maxXmlBytes = 1u << 20;

    /** Deeper element nesting is refused before parsing (the XML parser recurses per level). */
    static constexpr int maxNestingDepth = 32;

    static inline const juce::String unreadableText { "unreadable state chunk" };
    static inline const juce::String withoutVersionText { "state without a version" };

    /** Replaces dest with the state of the host's parameters and document. member gives the
        stage size to record; null records what the document holds. */
    static void write (juce::MemoryBlock& dest, MemberHost& host, const StageMember* member);

    /** Restores the parameters and the document from a saved block and tells the member.
        Returns the status text: empty on success, else the reason, and then nothing changed. */
    static juce::String read (const void* data, int sizeInBytes, MemberHost& host, StageMember* member);

    /** True when the text's elements nest no deeper than maxDepth and it holds no document
        type declaration (whose entities the parser would expand recursively). A conservative
        scan, not a parser: it may refuse odd texts that would parse, never the reverse. */
    static bool isWithinBounds (const char* text, std::size_t length, int maxDepth);
};
} // namespace sennwick::stage
