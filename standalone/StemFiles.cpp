#include "standalone/StemFiles.h"

#include "platform/FileStatus.h"

namespace sennwick::standalone
{
namespace
{
/** The length of the UTF-8 sequence that starts at bytes[0], or 0 when none does: overlong
    forms (which the framework would read as other characters, "/" among them), surrogates and
    values past U+10FFFF are not UTF-8. */
size_t sequenceLength (const unsigned char* bytes, size_t available)
{
    const auto lead = bytes[0];
    if (lead < 0x80)
        return 1;
    const size_t length = (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || length > available)
        return 0;
    std::uint32_t value = lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (bytes[i] & 0x3f);
    }
    static constexpr std::uint32_t smallest[] { 0, 0, 0x80, 0x800, 0x10000 };
    if (value < smallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return length;
}

/** The name as text: the name itself when it is UTF-8, else its characters with U+FFFD for
    each byte that is not part of one (a juce::String must not hold bytes that are not UTF-8). */
juce::String nameOf (const std::string& raw)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (raw.data());
    juce::String shown;
    for (size_t i = 0; i < raw.size();)
    {
        if (const auto length = sequenceLength (bytes + i, raw.size() - i); length > 0)
        {
            shown += juce::String::fromUTF8 (raw.data() + i, (int) length);
            i += length;
        }
        else
        {
            shown += juce::String::charToString (kUnreadableNameByte);
            ++i;
        }
    }
    return shown;
}
} // namespace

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
    // Listed here rather than through the framework, which drops names that are not UTF-8
    // without a word; its wildcards would also compare case-sensitively, and "c.FLAC" is a stem.
    const auto base = folder.getFullPathName().toStdString();
    juce::Array<juce::File> files;
    for (const auto& raw : platform::folderEntryNames (base))
    {
        const auto file = folder.getChildFile (nameOf (raw));
        if (file.hasFileExtension (kStemExtensions) && ! platform::isDirectory (base + "/" + raw))
            files.add (file);
    }
    sortByPathIgnoringCase (files);
    return files;
}

std::unique_ptr<juce::FileInputStream> openRegularFile (const juce::File& file)
{
    if (! platform::isRegularFile (file.getFullPathName().toStdString()))
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    return stream->openedOk() ? std::move (stream) : nullptr;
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
