// StemSession's loading: turning a list of audio files into the session's stems, within the
// player's limits and memory budgets. It is most of the session's code, so it has a file of
// its own beside StemSession.cpp.
#include "standalone/StemSession.h"

#include "core/stage/TrackRoles.h"
#include "platform/FileStatus.h"
#include "standalone/StemBudget.h"
#include "standalone/StemFiles.h"
#include "standalone/StemResampler.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sennwick::standalone
{
namespace
{
constexpr int kMaxStems = 64;
constexpr double kMaxSeconds = 720.0;
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 192000.0;
constexpr std::int64_t kMaxLengthUsed = 138'240'000;     // 12 minutes at 192 kHz
constexpr int kDecodePad = (int) StemBudget::kDecodePad;
constexpr std::int64_t kMaxQueuedBytes = 268'435'455;

/** One accepted file between its probe and its decode. */
struct StemProbe
{
    juce::File file;
    std::int64_t fileLength = 0;       // as its header declares
    std::int64_t lengthHeld = 0;       // what the file really holds, at most fileLength
    std::int64_t lengthUsed = 0;
    std::int64_t lengthResampled = 0;
    double rate = 0;
    int channels = 0;
    int usedChannels = 0;
    juce::MemoryBlock bytes;
    juce::String digest;
    std::unique_ptr<juce::AudioFormatReader> reader;
    bool needsResampling = false;
};

void registerFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
}

/** A file stream that notes where it was last moved to: an uncompressed format's reader moves
    to the start of its sample data to read sample 0. */
class SeekNotingStream final : public juce::InputStream
{
public:
    explicit SeekNotingStream (std::unique_ptr<juce::FileInputStream> file) : in (std::move (file)) {}

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    bool isExhausted() override { return in->isExhausted(); }
    int read (void* destination, int bytes) override { return in->read (destination, bytes); }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition (juce::int64 position) override
    {
        lastSeek = position;
        return in->setPosition (position);
    }

    juce::int64 lastSeek = -1;

private:
    std::unique_ptr<juce::FileInputStream> in;
};

/** A reader for the file from the formats that take its extension, as the format manager would
    choose, but opened only when the file is a regular one (see openRegularFile). When stream is
    given it receives the reader's stream, which the reader owns. */
std::unique_ptr<juce::AudioFormatReader> readerFor (juce::AudioFormatManager& formats, const juce::File& file,
                                                    SeekNotingStream** stream = nullptr)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        auto in = openRegularFile (file);
        if (in == nullptr)
            return nullptr;
        auto noting = std::make_unique<SeekNotingStream> (std::move (in));
        auto* raw = noting.get();
        // The format deletes the stream when it cannot read it, and the reader owns it otherwise.
        if (auto* reader = format->createReaderFor (noting.release(), true))
        {
            if (stream != nullptr)
                *stream = raw;
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> readerFromMemory (juce::AudioFormatManager& formats, const juce::MemoryBlock& bytes)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        // The format deletes the stream when it cannot read it, and the reader owns it otherwise.
        if (auto* reader = formats.getKnownFormat (i)->createReaderFor (new juce::MemoryInputStream (bytes, false), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}

/** Why a path cannot be opened as a stem at all, before any reader sees it; empty when it can
    be tried. Nothing here opens the path. */
juce::String notAFileReason (const juce::File& file)
{
    switch (platform::fileKind (file.getFullPathName().toStdString()))
    {
        case platform::FileKind::pipe: return "a named pipe, not an audio file";
        case platform::FileKind::socket: return "a socket, not an audio file";
        case platform::FileKind::device: return "a device, not an audio file";
        case platform::FileKind::missing:
            // The folder listing could not carry the name's bytes into a path (see stemFilesInFolder).
            if (file.getFileName().containsChar (kUnreadableNameByte))
                return "its name is not valid UTF-8, so it cannot be opened; rename the file to load it";
            return {};
        case platform::FileKind::regular:
        case platform::FileKind::directory: return {};
    }
    return {};
}

bool rateOk (double rate)
{
    return std::isfinite (rate) && rate >= kLowestRate && rate <= kHighestRate;
}

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    return format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName();
}

bool metadataReadable (const juce::AudioFormatReader* reader)
{
    if (reader == nullptr || reader->lengthInSamples < 1 || ! std::isfinite (reader->sampleRate) || reader->sampleRate <= 0
        || reader->numChannels < 1 || reader->numChannels > 8)
        return false;
    // The WAV and AIFF readers decode these sample sizes only; with another they read nothing,
    // and with frames wider than their read buffer they would loop for good.
    const auto bits = reader->bitsPerSample;
    return ! isUncompressed (*reader) || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/** "44.1 kHz", "768 kHz". */
juce::String kilohertz (double rate)
{
    auto text = juce::String (rate / 1000.0, 3);
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text + " kHz";
}

/** The whole frames an uncompressed (WAV or AIFF) file holds after the start of its sample
    data, at most what its header declares: a file cut short, or a header that lies, declares
    more than is there. A compressed file cannot tell without decoding: its declared length. */
std::int64_t framesHeld (juce::AudioFormatReader& reader, SeekNotingStream* stream, std::uint64_t fileBytes)
{
    const auto declared = reader.lengthInSamples;
    if (stream == nullptr || ! isUncompressed (reader))
        return declared;
    // The readers step over their sample data by this many bytes per frame.
    const auto frameBytes = (std::int64_t) reader.numChannels * (std::int64_t) reader.bitsPerSample / 8;
    if (frameBytes <= 0)
        return declared;

    float sample = 0;
    float* channels[] = { &sample };
    stream->lastSeek = -1;
    reader.read (channels, 1, 0, 1);
    const auto dataStart = stream->lastSeek;
    if (dataStart < 0 || (std::uint64_t) dataStart >= fileBytes)
        return 0;
    return std::min<std::int64_t> (declared, (std::int64_t) ((fileBytes - (std::uint64_t) dataStart) / (std::uint64_t) frameBytes));
}
} // namespace

StemLoadResult StemSession::fail (StemLoadResult result, const juce::String& message)
{
    clear();
    result.stemCount = 0;
    result.message = message;
    result.length = 0;
    return result;
}

StemLoadResult StemSession::loadFolder (const juce::Array<juce::File>& list, double deviceRate, bool sortByName)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    clear();
    sampleRate = deviceRate;

    StemLoadResult result;
    result.sampleRate = deviceRate;

    if (! rateOk (deviceRate))
        return fail (result, "The audio device sample rate is outside Sennwick's supported 8-192 kHz range.");

    // A folder on its own stands for the stem files in it, and says so when it holds none, so
    // that the user hears why nothing opened.
    auto files = list;
    if (files.size() == 1 && files.getFirst().isDirectory())
    {
        files = stemFilesInFolder (files.getFirst());
        if (files.isEmpty())
            return fail (result, "This folder has no audio files. Sennwick opens the WAV, AIFF and FLAC files directly "
                                 "inside a folder, not those in its subfolders.");
    }

    if (files.size() > kMaxStems)
        return fail (result, "This folder has " + juce::String (files.size()) + " audio files. Sennwick supports up to "
                                 + juce::String (kMaxStems) + " stems in one session.");
    if (files.isEmpty())
        return result;

    juce::AudioFormatManager formats;
    registerFormats (formats);

    if (sortByName && files.size() >= 2)
        sortByPathIgnoringCase (files);

    // Probe: every file's metadata against the limits, and the whole load against the budgets,
    // before any sample is decoded.
    std::vector<StemProbe> probes;
    StemBudget budget;
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        const auto unreadable = name + ": unsupported or unreadable audio metadata";
        if (const auto reason = notAFileReason (file); reason.isNotEmpty())
        {
            result.warnings.add (name + ": " + reason);
            continue;
        }

        SeekNotingStream* stream = nullptr;
        const auto reader = readerFor (formats, file, &stream);
        if (! metadataReadable (reader.get()))
        {
            result.warnings.add (unreadable);
            continue;
        }
        if (! rateOk (reader->sampleRate))
        {
            result.warnings.add (name + ": its sample rate of " + kilohertz (reader->sampleRate)
                                 + " is outside Sennwick's supported 8-192 kHz range");
            continue;
        }

        StemProbe probe;
        probe.file = file;
        probe.rate = reader->sampleRate;
        probe.channels = (int) reader->numChannels;
        probe.fileLength = reader->lengthInSamples;
        const auto fileBytes = platform::regularFileSize (file.getFullPathName().toStdString()).value_or (0);
        probe.lengthHeld = framesHeld (*reader, stream, fileBytes);
        probe.lengthUsed = std::min ((std::int64_t) (probe.rate * kMaxSeconds), probe.lengthHeld);
        if (probe.lengthUsed < 1 || probe.lengthUsed > kMaxLengthUsed)
        {
            result.warnings.add (unreadable);
            continue;
        }

        probe.lengthResampled = probe.lengthUsed;
        probe.needsResampling = std::abs (probe.rate - deviceRate) > 0.5;
        if (probe.needsResampling)
        {
            const double n = std::floor ((double) probe.lengthUsed / (probe.rate / deviceRate));
            if (! std::isfinite (n) || n <= 0 || n > (double) std::numeric_limits<std::int32_t>::max())
                return fail (result, name + ": resampled length is outside the supported range.");
            probe.lengthResampled = (std::int64_t) n;
        }

        probe.usedChannels = std::min (probe.channels, 2);
        if (budget.addFile (probe.usedChannels, probe.lengthUsed, probe.lengthResampled, probe.needsResampling)
            != StemBudget::Verdict::fits)
            return fail (result, "The decoded stems exceed Sennwick's 1 GB session memory budget.");
        if (probe.lengthHeld < probe.fileLength)
            result.warnings.add (name + ": shorter than its header says, using the part it holds");
        if (probe.lengthUsed < probe.lengthHeld)
            result.warnings.add (name + ": longer than 12 minutes, using the first 12");
        probes.push_back (std::move (probe));
    }

    const auto verdict = budget.total();
    if (verdict == StemBudget::Verdict::workingTooLarge)
        return fail (result, "The decoded and resampled stems exceed Sennwick's 1 GB working-memory budget.");
    if (verdict == StemBudget::Verdict::paddingTooLarge)
        return fail (result, "Padding the stems to one timeline would exceed Sennwick's 1 GB session memory budget.");

    // Verify: the file must still be what was probed. A file of a demo stem's exact size is
    // read whole, so that its digest and its samples come from the same bytes.
    for (auto& probe : probes)
    {
        const auto size = probe.file.getSize();
        const auto demoEntry = std::find_if (demo.stems.begin(), demo.stems.end(),
                                             [&] (const DemoStem& d) { return d.byteSize == size; });
        auto whole = demoEntry != demo.stems.end() && size > 0 ? openRegularFile (probe.file) : nullptr;
        if (whole != nullptr && whole->readIntoMemoryBlock (probe.bytes) == (size_t) size
            && (std::int64_t) probe.bytes.getSize() == size)
        {
            probe.digest = juce::SHA256 (probe.bytes).toHexString().toLowerCase();
            probe.reader = readerFromMemory (formats, probe.bytes);
        }
        else
        {
            probe.bytes.reset();
            probe.reader = readerFor (formats, probe.file);
        }

        const auto* r = probe.reader.get();
        if (r == nullptr || r->lengthInSamples != probe.fileLength || r->sampleRate != probe.rate
            || (int) r->numChannels != probe.channels)
            return fail (result, probe.file.getFileName() + ": the file changed while Sennwick was opening the folder.");
    }

    // Decode, handing the channels that need another rate to the resampling threads, which
    // convert them while the next files decode.
    ResampleRunner resampler;
    int coloured = 0;
    for (auto& probe : probes)
    {
        const auto name = probe.file.getFileName();
        if (probe.channels > 2)
            result.warnings.add (name + ": " + juce::String (probe.channels) + " channels, using the first two");

        auto decodeBuffer = std::make_unique<juce::AudioBuffer<float>> (probe.usedChannels, (int) (probe.lengthUsed + kDecodePad));
        // The read writes every one of the first lengthUsed samples (silence where the file
        // holds none), so only the pad after them needs clearing first.
        decodeBuffer->clear ((int) probe.lengthUsed, kDecodePad);
        const bool read = probe.reader->read (decodeBuffer->getArrayOfWritePointers(), probe.usedChannels, 0,
                                              (int) probe.lengthUsed);
        probe.reader.reset();
        probe.bytes.reset();
        if (! read)
        {
            result.warnings.add (name + ": decode failed");
            continue;
        }

        auto stem = std::make_unique<Stem>();
        std::vector<ResampleJob> jobs;
        stem->name = probe.file.getFileNameWithoutExtension();
        stem->file = probe.file;
        stem->digest = probe.digest;
        if (probe.needsResampling)
        {
            stem->samples.setSize (probe.usedChannels, (int) probe.lengthResampled);
            for (int ch = 0; ch < probe.usedChannels; ++ch)
                jobs.push_back ({ decodeBuffer->getReadPointer (ch), (std::int32_t) probe.lengthUsed,
                                  stem->samples.getWritePointer (ch), (std::int32_t) probe.lengthResampled,
                                  probe.rate / deviceRate });
        }
        else
        {
            stem->samples = std::move (*decodeBuffer);
            stem->samples.setSize (probe.usedChannels, (int) probe.lengthUsed, true, false, true);
        }

        stem->processor = factory();
        juce::AudioProcessor::TrackProperties properties;
        properties.name = stem->name;
        if (stage::classifyTrackName (stem->name).role == "other")
            properties.colour = juce::Colour (stage::kRolePalette[(size_t) stage::kRoleHashOrder[(size_t) (coloured++ % 17)]]);
        stem->processor->updateTrackProperties (properties);

        addStem (std::move (stem));
        ++result.stemCount;

        // Only a stem the session owns is written by the threads, so nothing they write can go
        // away under them.
        if (! jobs.empty())
        {
            std::vector<std::unique_ptr<juce::AudioBuffer<float>>> buffers;
            buffers.push_back (std::move (decodeBuffer));
            resampler.add (std::move (jobs), std::move (buffers));
        }
        // Decode buffers that wait for their conversion are bounded.
        if (resampler.bytesWaiting() > kMaxQueuedBytes)
            resampler.runUntilWaiting (kMaxQueuedBytes);
    }
    resampler.finish();

    if (stems.empty())
        return fail (result, "None of the " + juce::String (files.size()) + " files could be loaded as a stem.");

    for (auto& stem : stems)
        if (stem->samples.getNumSamples() < length)
            stem->samples.setSize (stem->samples.getNumChannels(), (int) length, true, true, false);

    transport.rewind();

    // The demo song: as many stems as it lists, each matching a listed digest no earlier
    // stem took.
    if (! demo.stems.empty() && stems.size() == demo.stems.size())
    {
        std::vector<bool> taken (demo.stems.size(), false);
        bool all = true;
        for (auto& stem : stems)
        {
            const auto digest = stem->digest.toLowerCase();
            bool found = false;
            for (size_t i = 0; i < demo.stems.size() && ! found; ++i)
                if (! taken[i] && digest.isNotEmpty() && demo.stems[i].digest == digest)
                    taken[i] = found = true;
            all = all && found;
        }
        isDemo = all;
    }

    result.length = length;
    return result;
}
} // namespace sennwick::standalone
