#include "standalone/StemFiles.h"

namespace sennwick::standalone
{
bool isStemFile (const juce::File& file)
{
    return ! file.isDirectory() && file.hasFileExtension (kStemExtensions);
}

bool isDroppableStem (const juce::File& file)
{
    return file.isDirectory() || isStemFile (file);
}

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
}

juce::Array<juce::File> stemFilesInFolder (const juce::File& folder)
{
    // The framework's wildcards compare case-sensitively on Linux, and "c.FLAC" is a stem.
    juce::Array<juce::File> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes))
        if (isStemFile (f))
            files.add (f);
    sortByPathIgnoringCase (files);
    return files;
}

DroppedStems droppedStems (const juce::StringArray& paths)
{
    DroppedStems drop;
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            if (const juce::File file (path); isDroppableStem (file))
                drop.files.add (file);

    if (drop.files.size() == 1 && drop.files.getFirst().isDirectory())
        drop.title = drop.files.getFirst().getFileName();
    else if (! drop.files.isEmpty())
        drop.title = drop.files.getFirst().getParentDirectory().getFileName();
    return drop;
}
} // namespace sennwick::standalone
