#pragma once
#include <juce_core/juce_core.h>

#include <memory>

namespace sennwick::standalone
{
/** The extensions the player takes as stems, for juce::File::hasFileExtension. */
inline constexpr const char* kStemExtensions = "wav;aif;aiff;flac";

/** A path that is not a folder and carries one of the stem extensions (any case). */
bool isStemFile (const juce::File& file);

/** A path the player takes from a drop: an existing folder or a stem file. */
bool isDroppableStem (const juce::File& file);

/** Sorts by full path, compared without case. */
void sortByPathIgnoringCase (juce::Array<juce::File>& files);

/** What a folder gives a load: the stem files directly inside it (not its subfolders), sorted
    without case, pipes and devices under a stem's name included so that the load can name what
    it skips. A name that is not valid UTF-8 cannot be held by a juce::File: it is listed with
    U+FFFD in place of its bad bytes, a path that does not exist, which the load names. */
juce::Array<juce::File> stemFilesInFolder (const juce::File& folder);

/** The character that stands for the bytes of a name that are not valid UTF-8. */
inline constexpr juce::juce_wchar kUnreadableNameByte = 0xfffd;

/** A stream on the file only when it is a regular file (after following links): opening a
    named pipe waits for a writer for good, and a device may never end. Null otherwise, or when
    it cannot be opened. */
std::unique_ptr<juce::FileInputStream> openRegularFile (const juce::File& file);

/** What a drop loads: the droppable paths in the order given, and the song's title (the
    folder's name when the one path is a folder, else the first path's parent folder's name). */
struct DroppedStems
{
    juce::Array<juce::File> files;
    juce::String title;
};
DroppedStems droppedStems (const juce::StringArray& paths);
} // namespace sennwick::standalone
