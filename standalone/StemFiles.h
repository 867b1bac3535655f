#pragma once
#include <juce_core/juce_core.h>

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

/** The stem files directly inside a folder (not its subfolders), sorted without case. */
juce::Array<juce::File> stemFilesInFolder (const juce::File& folder);

/** What a drop loads: the droppable paths in the order given, and the song's title (the
    folder's name when the one path is a folder, else the first path's parent folder's name). */
struct DroppedStems
{
    juce::Array<juce::File> files;
    juce::String title;
};
DroppedStems droppedStems (const juce::StringArray& paths);
} // namespace sennwick::standalone
