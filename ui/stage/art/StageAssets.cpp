#include "ui/stage/art/StageAssets.h"

#include "ui/stage/art/SpritePreparation.h"
#include "ui/stage/art/StageImageCodecs.h"
#include "ui/stage/art/StageLog.h"

#include "platform/FileStatus.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace sennwick::ui
{
namespace
{
    const juce::Image& sharedEmptyImage()
    {
        static const juce::Image empty;
        return empty;
    }

    bool isJpeg (const juce::MemoryBlock& bytes)
    {
        const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
        return bytes.getSize() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
    }

    bool isPng (const juce::MemoryBlock& bytes)
    {
        static constexpr std::uint8_t signature[8] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        return bytes.getSize() >= 8 && std::equal (signature, signature + 8, static_cast<const std::uint8_t*> (bytes.getData()));
    }

    void readSpriteIndex (const juce::var& list, SpriteIndex& index)
    {
        if (const auto* entries = list.getArray())
            for (const auto& entry : *entries)
                // Only a plain file name can match a sprite's file; anything else is dropped.
                if (isJsonObject (entry) && entry.hasProperty ("file") && isPlainFileName (entry["file"].toString()))
                    index[entry["file"].toString()] = entry;
    }
} // namespace

juce::Image decodeStageImage (const juce::File& file, const StageImageLimits& limits, std::int64_t* bytesLeft, juce::String* failure)
{
    const auto fail = [failure] (const juce::String& why) {
        if (failure != nullptr)
            *failure = why;
        return juce::Image();
    };

    // Opened only after asking what the path is (a pipe would block the open), and read once.
    const auto fileBytes = file == juce::File() ? std::nullopt : platform::regularFileSize (file.getFullPathName().toStdString());
    if (! fileBytes)
        return fail ("not a readable file");
    if (*fileBytes > (std::uint64_t) limits.fileBytes)
        return fail (refusedImageReason (file, limits));
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return fail ("not a readable file");
    juce::MemoryBlock bytes;
    try
    {
        in.readIntoMemoryBlock (bytes, limits.fileBytes + 1);
    }
    catch (const std::bad_alloc&)
    {
        return fail ("not enough memory to read it");
    }

    // The size its header declares, from the bytes read, before any pixel memory is taken.
    if (const auto reason = refusedImageReason (bytes, limits); reason.isNotEmpty())
        return fail (reason);
    juce::MemoryInputStream header (bytes, false);
    const auto size = *stageImageStreamSize (header);
    const auto pixelBytes = (std::int64_t) size[0] * size[1] * 4;
    if (bytesLeft != nullptr && pixelBytes > *bytesLeft)
        return fail ("its " + juce::String (size[0]) + " x " + juce::String (size[1]) + " pixels would take the room's images past "
                     + juce::String (maxStageDecodedBytes / (1024 * 1024)) + " MiB");

    // Both decoders give premultiplied ARGB software images, the one format of the room art.
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    bool outOfMemory = false;
    auto image = isJpeg (bytes) ? decodeStageJpeg (data, bytes.getSize(), limits.side, &outOfMemory)
               : isPng (bytes)  ? decodeStagePng (data, bytes.getSize(), limits.side, &outOfMemory)
                                : juce::Image();
    if (! image.isValid())
        return fail (outOfMemory ? "not enough memory to decode it" : "does not decode");
    if (bytesLeft != nullptr)
        *bytesLeft -= pixelBytes;
    return image;
}

StageAssets::StageAssets (StageAssets&& other) noexcept
{
    *this = std::move (other);
}

StageAssets& StageAssets::operator= (StageAssets&& other) noexcept
{
    if (this == &other)
        return *this;

    views = std::move (other.views);
    pool = std::move (other.pool);
    poolWide = std::move (other.poolWide);
    style = other.style;
    room = other.room;
    surfaceZ = other.surfaceZ;

    // Each object keeps its own lock; the cache and what it may still take move under both.
    std::scoped_lock both (plateCacheLock, other.plateCacheLock);
    plateCache = std::move (other.plateCache);
    bytesLeft = other.bytesLeft;
    return *this;
}

std::int64_t StageAssets::decodedBytesLeft() const
{
    std::lock_guard lock (plateCacheLock);
    return bytesLeft;
}

bool StageAssets::hasAnyPlate() const noexcept
{
    return std::any_of (views.begin(), views.end(), [] (const StageAssetView& v) { return ! v.plates.empty(); });
}

const juce::Image& StageAssets::pickPlate (int view, int wantedWidth, int& width, int& height) const
{
    if (view < 0 || view >= stageViewCount)
        return sharedEmptyImage();

    const auto& plates = views[(size_t) view].plates;
    if (plates.empty())
        return sharedEmptyImage();

    auto chosen = std::find_if (plates.begin(), plates.end(), [wantedWidth] (const PlateEntry& p) { return p.width >= wantedWidth; });
    if (chosen == plates.end())
        chosen = std::prev (plates.end());

    width = chosen->width;
    height = chosen->height;

    // Decoding under the lock: a second caller for the same plate waits and gets the cached
    // image instead of decoding it again. Entries are never removed, so the reference lasts.
    std::lock_guard lock (plateCacheLock);
    const auto key = chosen->path.getFullPathName();
    auto found = plateCache.find (key);
    if (found == plateCache.end())
    {
        juce::String failure;
        found = plateCache.emplace (key, decodeStageImage (chosen->path, stagePlateLimits, &bytesLeft, &failure)).first;
        // Its header passed at load time; only now does a cut or damaged body show.
        if (! found->second.isValid())
            reportStageNotes ({ stageLogPrefix (room) + key + ": " + failure + "; the view is drawn without it" });
    }
    return found->second;
}

StageAssets loadStageAssets (const juce::File& roomFolder, juce::StringArray* notes)
{
    return loadStageAssets (roomFolder, readStageRoomCameras (roomFolder, notes), notes);
}

StageAssets loadStageAssets (const juce::File& roomFolder, const StageRoomCameras& cameras, juce::StringArray* notes)
{
    StageAssets assets;
    if (! cameras.readable)
        return assets;

    assets.room = cameras.room;
    for (int view = 0; view < stageViewCount; ++view)
    {
        auto& out = assets.views[(size_t) view];
        const auto& in = cameras.views[(size_t) view];
        out.camera = in.camera;
        out.hasCamera = in.hasCamera;
        out.plates = in.plates;
    }

    SpriteIndex index;
    const auto spritesFile = roomFolder.getChildFile ("sprites.json");
    const auto sprites = readStageJson (spritesFile);
    if (sprites.isArray())
        readSpriteIndex (sprites, index);
    else if (isJsonObject (sprites))
    {
        readSpriteIndex (sprites["sprites"], index);
        assets.surfaceZ = stageNumber (sprites, "surfaceZ", 0.0);
    }
    else if (isPresentFile (spritesFile))
        addStageNote (notes, "sprites.json: not valid JSON (or nested too deeply); no sprite has metadata");

    const auto sprite = [&] (const juce::String& name, bool emissive) {
        return loadStageSprite (roomFolder, index, name, emissive, notes, &assets.bytesLeft);
    };

    auto& stage = assets.views[STAGE];
    auto& plan = assets.views[PLAN];
    stage.sourceOff = sprite ("source_stage_off", false);
    stage.sourceEmit = sprite ("source_stage_emit", true);
    stage.listener = sprite ("listener_stage", false);
    plan.sourceOff = sprite ("source_plan_off", false);
    plan.sourceEmit = sprite ("source_plan_emit", true);
    plan.listener = sprite ("listener_plan", false);
    assets.pool = sprite ("pool", true);
    assets.poolWide = sprite ("pool_wide", true);

    stage.contactHeight = measureContact (stage.sourceOff, stage.contactOffset.data());

    static constexpr const char* viewWords[] = { "stage", "plan" };
    static constexpr const char* arrayWords[] = { "ortf", "spaced", "xy" };
    for (int view = 0; view < stageViewCount; ++view)
    {
        auto& out = assets.views[(size_t) view];
        const juce::String word (viewWords[view]);
        out.sourceReflect = sprite ("source_" + word + "_reflect", true);
        for (size_t a = 0; a < 3; ++a)
            out.listenerArrays[a] = sprite ("listener_" + word + "_" + arrayWords[a], false);
    }

    const auto styleFile = roomFolder.getChildFile ("style.json");
    const auto style = readStageJson (styleFile);
    if (isJsonObject (style))
    {
        static constexpr const char* keys[styleFactorCount] = { "pool", "emit", "beam", "reflect", "whiteFrom", "whiteFull" };
        for (int view = 0; view < stageViewCount; ++view)
        {
            const auto block = style[viewWords[view]];
            if (! isJsonObject (block))
                continue;
            for (int k = 0; k < styleFactorCount; ++k)
            {
                // NaN stands for "not set", so a non-finite value in the file counts as absent.
                const auto value = (float) stageNumber (block, keys[k], std::numeric_limits<double>::quiet_NaN());
                if (std::isfinite (value))
                    assets.style[(size_t) view][(size_t) k] = value;
            }
        }
    }
    else if (isPresentFile (styleFile))
        addStageNote (notes, "style.json: not a JSON object; the look's own factors are used");

    return assets;
}
} // namespace sennwick::ui
