#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// Reading the files of a room folder: what counts as present, how JSON and numbers are read,
// which names may be used as file names and what sizes are accepted. Every rule here turns bad
// input into "absent" rather than an error.
namespace sennwick::ui
{
/** Largest plate side a resolution entry may declare, in pixels (the size used for projection). */
inline constexpr int maxStageDeclaredSide = 16384;

/** What one kind of art image may be, checked before any of its pixels are decoded. */
struct StageImageLimits
{
    /** Largest side, in pixels. */
    int side;
    /** Largest file, in bytes. */
    std::int64_t fileBytes;
};
/** Plates: the widest picture is 2560 logical pixels, 7680 device pixels at a display scale of 3. */
inline constexpr StageImageLimits stagePlateLimits { 8192, 64LL * 1024 * 1024 };
/** Sprites: the art's are 512 pixels. Twice that side keeps the sixteen sprites of a room within
    about a second of decoding, and a sprite that size is never near its file limit. */
inline constexpr StageImageLimits stageSpriteLimits { 1024, 16LL * 1024 * 1024 };
/** The decoded images one room's art may hold in all, sprites and plates, in bytes. */
inline constexpr std::int64_t maxStageDecodedBytes = 512LL * 1024 * 1024;
/** Resolution entries read per view: the art has three, and each one costs a header read. */
inline constexpr int maxStageResolutionsPerView = 16;
/** Largest JSON or text file read, in bytes: the art's are a few kilobytes, and a megabyte of
    the densest JSON takes some 40 ms to parse. */
inline constexpr std::int64_t maxStageTextBytes = 1024 * 1024;
/** Deepest nesting of arrays and objects a JSON file may have. */
inline constexpr int maxStageJsonDepth = 64;

/** The system's version, which bundled art must carry in stage-version.txt and the log line
    names. */
juce::String stageArtVersion();

/** A file counts as present when it is a regular file (so a folder, or a pipe that would
    block the reader, is not). */
bool isPresentFile (const juce::File& file);

/** True for a JSON object (not an array, which the framework also counts as an object). */
bool isJsonObject (const juce::var& value);

/** The parsed JSON of a file; a void var when it is missing, too large, nested too deeply,
    holds a number with more digits than any real one (over 18 before the point or 6 in the
    exponent) or is not valid JSON. */
juce::var readStageJson (const juce::File& file);

/** The whole text of a file, empty when it is missing, unreadable or too large. */
juce::String readStageText (const juce::File& file);

/** True for a name that may be joined to the room folder: not empty, no path separator, not
    "." or "..", no NUL. */
bool isPlainFileName (const juce::String& name);

/** The number under key of an object: fallback when the key is absent or the value is not
    finite; text that is not a number reads as 0. */
double stageNumber (const juce::var& object, const juce::Identifier& key, double fallback = 0.0);

/** An array of exactly two finite numbers. */
std::optional<std::array<float, 2>> stagePair (const juce::var& value);

/** The pixel size a PNG or JPEG file declares in its header; nothing for another format or a
    header that cannot be read. */
std::optional<std::array<int, 2>> stageImageFileSize (const juce::File& file);

/** The same for a stream positioned at the start of the image. */
std::optional<std::array<int, 2>> stageImageStreamSize (juce::InputStream& in);

/** Why an image file is refused before decoding (not a regular file, a file or a side above
    the limits, not PNG or JPEG); empty when it may be decoded. */
juce::String refusedImageReason (const juce::File& file, const StageImageLimits& limits);

/** The same for an image's bytes already read. */
juce::String refusedImageReason (const juce::MemoryBlock& bytes, const StageImageLimits& limits);

/** Adds a line to notes when notes is given. */
void addStageNote (juce::StringArray* notes, const juce::String& note);
} // namespace sennwick::ui
