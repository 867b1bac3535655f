/*
 * Reads a room folder's files within fixed limits and turns anything unusable into an empty
 * result. JSON passes through three stages: a size check with a bounded text read, a scan of the
 * raw characters, then the framework's parser. Image checks compare the byte count first and then
 * read the declared width and height from the header, trying PNG before JPEG, without decoding
 * pixels. The functions share no state, so their order matters only inside the chains they form.
 */
#include "ui/stage/art/StageAssetFiles.h"

#include "platform/FileStatus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sennwick::ui
{
namespace
{
    /** True when the framework's JSON parser can read the text safely: arrays and objects
        nest no deeper than the limit (the parser recurses per level and could exhaust the
        stack), and no number has more than 18 digits before its point or 6 in its exponent
        (the parser gathers those in fixed-size integers, which would overflow). */
    bool safeToParse (const juce::String& text)
    {
        // run counts the digits of the current run and runLimit is fixed at its first digit. depth
        // is held at zero or above, so stray closing brackets cannot earn extra nesting later.
        int depth = 0, run = 0, runLimit = 0;
        bool inString = false, escaped = false;
        juce::juce_wchar before = 0, beforeThat = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (inString)
            {
                // An escaped character is skipped whole, so \" does not end the string. Brackets
                // and digits inside strings count for nothing.
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            }
            else if (c >= '0' && c <= '9')
            {
                // The characters before the first digit tell which part of a number starts. In
                // 12.5e-30 the run 12 gets 18, the 5 after the point is unlimited, and 30 gets 6
                // because '-' follows 'e'.
                if (run == 0)
                {
                    const bool exponent = before == 'e' || before == 'E'
                                       || ((before == '+' || before == '-') && (beforeThat == 'e' || beforeThat == 'E'));
                    runLimit = before == '.' ? std::numeric_limits<int>::max() : exponent ? 6 : 18;
                }
                if (++run > runLimit)
                    return false;
            }
            else if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxStageJsonDepth)
                    return false;
            }
            else if (c == ']' || c == '}')
                depth = std::max (0, depth - 1);

            if (c < '0' || c > '9')
                run = 0;
            beforeThat = before;
            before = c;
        }
        return true;
    }

    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        // The casts come before the shifts because a byte would otherwise be promoted to a signed
        // int, which a top byte of 0x80 or more overflows. The bytes 00 00 02 00 give 512.
        return (std::uint32_t) p[0] << 24 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | p[3];
    }

    /** The size a JPEG stream declares in its first start-of-frame segment. */
    std::optional<std::array<int, 2>> jpegFrameSize (juce::InputStream& in)
    {
        std::uint8_t b[2] {};
        if (in.read (b, 2) != 2 || b[0] != 0xff || b[1] != 0xd8)
            return std::nullopt;

        // Walks the segments by their declared lengths until a frame header turns up. Each round
        // consumes at least a marker, so the walk ends on any finite stream.
        for (;;)
        {
            int marker = 0;
            // Skip to a marker: 0xff followed by anything but 0xff fill bytes.
            do
            {
                const auto byte = in.readByte();
                // readByte returns 0 at the end of the stream, which looks like data, so
                // exhaustion is tested after each read.
                if (in.isExhausted())
                    return std::nullopt;
                if ((std::uint8_t) byte != 0xff)
                    return std::nullopt;
                do
                {
                    marker = (std::uint8_t) in.readByte();
                    if (in.isExhausted())
                        return std::nullopt;
                } while (marker == 0xff);
            } while (marker == 0);

            // These markers stand alone with no length field; reading one would take the next
            // marker for a length.
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                continue;
            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt; // image data or its end before any frame header

            std::uint8_t lengthBytes[2] {};
            if (in.read (lengthBytes, 2) != 2)
                return std::nullopt;
            // The length counts its own two bytes, hence the minimum of 2 here and the "- 2" in
            // the skip below.
            const int length = lengthBytes[0] << 8 | lengthBytes[1];
            if (length < 2)
                return std::nullopt;

            // 0xc4, 0xc8 and 0xcc lie within the frame range but are not frame headers: they mark
            // Huffman tables, a reserved extension and arithmetic coding conditions.
            const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (frame)
            {
                // One precision byte, then height before width, both big-endian: 02 d0 05 00 means
                // 720 high and 1280 wide. The result swaps them to width first.
                std::uint8_t header[5] {};
                if (length < 7 || in.read (header, 5) != 5)
                    return std::nullopt;
                const int height = header[1] << 8 | header[2];
                const int width = header[3] << 8 | header[4];
                return std::array<int, 2> { width, height };
            }

            if (! in.setPosition (in.getPosition() + length - 2))
                return std::nullopt;
        }
    }

    /** The size in a PNG's IHDR chunk, which must come first. */
    std::optional<std::array<int, 2>> pngHeaderSize (juce::InputStream& in)
    {
        static constexpr std::uint8_t signature[8] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        // 24 bytes cover the signature (8), the chunk's length (4) and type (4), then width and
        // height (4 each).
        std::uint8_t head[24] {};
        if (in.read (head, 24) != 24 || ! std::equal (signature, signature + 8, head)
            || std::string_view ((const char*) head + 12, 4) != "IHDR")
            return std::nullopt;

        // A side above the int range is capped rather than cast, since a cast could turn it
        // negative. The cap still exceeds any practical side limit, so the caller reports it as
        // too large.
        const auto width = bigEndian32 (head + 16), height = bigEndian32 (head + 20);
        constexpr auto largest = (std::uint32_t) std::numeric_limits<int>::max();
        return std::array<int, 2> { (int) std::min (width, largest), (int) std::min (height, largest) };
    }
} // namespace

juce::String stageArtVersion()
{
    return SENNWICK_VERSION_TEXT;
}

bool isPresentFile (const juce::File& file)
{
    return file != juce::File() && platform::isRegularFile (file.getFullPathName().toStdString());
}

// The size is checked before the file is opened, so an oversized file is never pulled into memory.
// An empty file and a refused one look the same to the caller.
juce::String readStageText (const juce::File& file)
{
    const auto size = platform::regularFileSize (file.getFullPathName().toStdString());
    if (! size || *size > (std::uint64_t) maxStageTextBytes)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    return in.readEntireStreamAsString();
}

bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

juce::var readStageJson (const juce::File& file)
{
    const auto text = readStageText (file);
    if (text.isEmpty() || ! safeToParse (text))
        return {};

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return {};
    return parsed;
}

// "." and ".." would resolve to the folder itself or its parent, and a separator of either kind
// could lead to another folder.
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/')
        && ! name.containsChar ('\\') && ! name.containsChar (0);
}

// The fallback is returned unchecked, so a caller can pass NaN to find out whether a usable value
// was there, as the style loading does.
double stageNumber (const juce::var& object, const juce::Identifier& key, double fallback)
{
    const auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr || ! dynamic->hasProperty (key))
        return fallback;

    const double number = dynamic->getProperty (key);
    return std::isfinite (number) ? number : fallback;
}

// Stricter than stageNumber: text and booleans are refused instead of converted.
std::optional<std::array<float, 2>> stagePair (const juce::var& value)
{
    const auto* array = value.getArray();
    if (array == nullptr || array->size() != 2)
        return std::nullopt;

    const auto& a = (*array)[0];
    const auto& b = (*array)[1];
    if (! (a.isInt() || a.isInt64() || a.isDouble()) || ! (b.isInt() || b.isInt64() || b.isDouble()))
        return std::nullopt;

    // Finiteness is tested after narrowing, because a valid double such as 1e300 becomes infinite
    // as a float.
    const auto x = (float) (double) a, y = (float) (double) b;
    if (! std::isfinite (x) || ! std::isfinite (y))
        return std::nullopt;
    return std::array<float, 2> { x, y };
}

std::optional<std::array<int, 2>> stageImageStreamSize (juce::InputStream& in)
{
    // The PNG attempt consumes bytes even when it fails, so the stream goes back to where the
    // caller had it, which need not be 0.
    const auto start = in.getPosition();
    if (auto size = pngHeaderSize (in))
        return size;
    in.setPosition (start);
    return jpegFrameSize (in);
}

std::optional<std::array<int, 2>> stageImageFileSize (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    return stageImageStreamSize (in);
}

namespace
{
    // An empty string means accepted. With a limit of 8192, a 9000 x 100 image is refused for its
    // width alone.
    juce::String sizeRefusal (const std::optional<std::array<int, 2>>& size, int sideLimit)
    {
        if (! size)
            return "not a PNG or JPEG file";
        if ((*size)[0] <= 0 || (*size)[1] <= 0 || (*size)[0] > sideLimit || (*size)[1] > sideLimit)
            return "declares " + juce::String ((*size)[0]) + " x " + juce::String ((*size)[1]) + " pixels (at most "
                 + juce::String (sideLimit) + " a side)";
        return {};
    }

    juce::String tooManyBytes (const StageImageLimits& limits)
    {
        return "larger than " + juce::String (limits.fileBytes / (1024 * 1024)) + " MiB";
    }
} // namespace

juce::String refusedImageReason (const juce::File& file, const StageImageLimits& limits)
{
    const auto bytes = platform::regularFileSize (file.getFullPathName().toStdString());
    if (! bytes)
        return "not a readable file";
    if (*bytes > (std::uint64_t) limits.fileBytes)
        return tooManyBytes (limits);
    return sizeRefusal (stageImageFileSize (file), limits.side);
}

juce::String refusedImageReason (const juce::MemoryBlock& bytes, const StageImageLimits& limits)
{
    if (bytes.getSize() > (size_t) limits.fileBytes)
        return tooManyBytes (limits);
    // The stream reads the block in place without copying it; both live until the function
    // returns.
    juce::MemoryInputStream in (bytes, false);
    return sizeRefusal (stageImageStreamSize (in), limits.side);
}

void addStageNote (juce::StringArray* notes, const juce::String& note)
{
    if (notes != nullptr)
        notes->add (note);
}
} // namespace sennwick::ui
