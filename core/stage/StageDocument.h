#pragma once
#include "core/stage/TrackRoles.h"
#include "core/stage/Uuid.h"
#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <memory>

namespace sennwick::stage
{
/** Where a track name came from. The numbers are stored and published. */
enum class NameSource : std::uint8_t
{
    none = 0,
    host = 1,
    user = 2
};

/** "host" gives host, "user" gives user, anything else (empty included) none; exact match. */
NameSource parseNameSource (const juce::String& text);

/** "host", "user", or "none" for anything else. */
juce::String nameSourceText (NameSource source);

/** One of the four scene slots A to D of a document. */
struct Scene
{
    bool present = false;   ///< the slot holds a stored scene
    float x = 0.0f;         ///< position, -1 (left) .. 1 (right)
    float z = 0.1f;         ///< depth, 0 (front) .. 1 (back)
    float width = 100.0f;   ///< width in percent, 0 .. 100
    float aim = 0.0f;       ///< aim in percent, 0 .. 100
    bool levelLock = false; ///< level lock on

    friend bool operator== (const Scene&, const Scene&) = default;
};

/** An instance's persistent identity on the shared stage and its four scenes, saved in the
    plug-in state as the element "DOCUMENT".

    A plain value with no lock of its own: every reader and writer runs under the processor's
    recursive document lock, held by the caller. */
class StageDocument
{
public:
    static constexpr int numScenes = 4;
    /** The largest lastStageSize that a saved state can bring back. */
    static constexpr std::int32_t maxStageSize = 4096;

    /** The defaults, with a fresh random uuid. */
    StageDocument();

    Uuid uuid;                              ///< this instance's identity
    Uuid clonedFrom;                        ///< the identity it had before it was found to be a copy; nil when never
    Uuid stageId;                           ///< the stage it belongs to; nil while on no stage
    juce::String role { "other" };          ///< one of the 18 role ids
    bool roleConfirmed = false;             ///< the user, not the classifier, chose the role
    juce::String name;                      ///< the track name
    NameSource nameSource = NameSource::none;
    std::uint32_t colour = noColour;        ///< ARGB track colour; noColour means none of its own
    std::uint64_t group = 0;                ///< group identifier; 0 = in no group
    juce::String groupName;                 ///< name of the group
    std::array<Scene, numScenes> scenes {}; ///< slots A, B, C, D
    std::int32_t lastStageSize = 0;         ///< sources of the stage recorded in the saved state
    juce::String globalsStamp;              ///< "<revision>:<stamp in lower-case hex>" of the settings last published

    /** clonedFrom := uuid, then uuid := a fresh random uuid. */
    void markCloned();

    /** The document as a new element "DOCUMENT" with its "SCENES" child. */
    std::unique_ptr<juce::XmlElement> writeXml() const;

    /** Replaces the whole document from element. Returns false and leaves the document
        untouched when the tag is not "DOCUMENT" or documentVersion is not 1; otherwise every
        missing or malformed value falls back to its default and the result is true. */
    bool readXml (const juce::XmlElement& element, int documentVersion);

    friend bool operator== (const StageDocument&, const StageDocument&) = default;
};
} // namespace sennwick::stage
