/*
 * Finds embedded files by symbol name or original file name and decodes images from them. Two hash
 * maps, each built on first use, turn a name into a position in the generated table, and the
 * symbol name at that position fetches the bytes. Whole names are compared before the generated
 * lookup is called.
 */
#include "ui/kit/EmbeddedResources.h"

#include <ArtData.h>

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace sennwick::ui::art
{
namespace
{
using Index = std::unordered_map<std::string_view, int>;

// The keys are views of the strings in names, not copies, so those strings must outlive the index.
// With a duplicate name, emplace keeps the first position.
Index makeIndex (const char* const* names)
{
    Index index;
    for (int i = 0; i < ArtData::namedResourceListSize; ++i)
        index.emplace (names[i], i);
    return index;
}

// Built once under the thread-safe initialisation of statics, then only read.
const Index& symbolIndex()
{
    static const Index index = makeIndex (ArtData::namedResourceList);
    return index;
}

const Index& fileIndex()
{
    static const Index index = makeIndex (ArtData::originalFilenames);
    return index;
}

const char* resourceAt (int index, int& outSize) noexcept
{
    // The generated switch selects by hash alone; the name was matched by the caller.
    return ArtData::getNamedResource (ArtData::namedResourceList[index], outSize);
}
} // namespace

int embeddedResourceCount() noexcept
{
    return ArtData::namedResourceListSize;
}

const char* embeddedFileName (int index) noexcept
{
    return juce::isPositiveAndBelow (index, ArtData::namedResourceListSize) ? ArtData::originalFilenames[index]
                                                                             : nullptr;
}

const char* embeddedResourceName (int index) noexcept
{
    return juce::isPositiveAndBelow (index, ArtData::namedResourceListSize) ? ArtData::namedResourceList[index]
                                                                             : nullptr;
}

const char* namedResource (const char* symbolName, int& outSize) noexcept
{
    outSize = 0;
    if (symbolName == nullptr)
        return nullptr;
    const auto& index = symbolIndex();
    auto found = index.find (std::string_view (symbolName));
    return found == index.end() ? nullptr : resourceAt (found->second, outSize);
}

const char* findEmbeddedResource (const char* fileName, int& outSize) noexcept
{
    // Cleared first, so that each null return below goes with a size of zero.
    outSize = 0;
    if (fileName == nullptr)
        return nullptr;
    const auto& index = fileIndex();
    auto found = index.find (std::string_view (fileName));
    return found == index.end() ? nullptr : resourceAt (found->second, outSize);
}

juce::Image decodeEmbeddedImage (const juce::String& fileName)
{
    int size = 0;
    const char* bytes = findEmbeddedResource (fileName.toRawUTF8(), size);
    if (bytes == nullptr || size < 5)
        return {};

    // The stream reads the embedded bytes in place; false means no copy is made.
    juce::MemoryInputStream stream (bytes, (size_t) size, false);
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    juce::ImageFileFormat* formats[] = { &png, &jpeg, &gif };
    juce::Image decoded;
    for (auto* format : formats)
    {
        const bool understood = format->canUnderstand (stream);
        // The format test reads from the stream, so it is rewound both for decoding and for the
        // next format's test.
        stream.setPosition (0);
        if (understood)
        {
            decoded = format->decodeImage (stream);
            break;
        }
    }
    if (! decoded.isValid())
        return {};

    // Redrawing into a cleared image gives each result the same pixel format, whichever decoder
    // ran; a JPEG, for example, has no alpha of its own.
    juce::Image image (juce::Image::ARGB, decoded.getWidth(), decoded.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.drawImageAt (decoded, 0, 0);
    return image;
}
} // namespace sennwick::ui::art
