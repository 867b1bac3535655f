/*
 * Loads one room's art and serves its plates on demand. Loading copies the cameras and plate
 * lists, indexes sprites.json, loads the sprites through that index, and finally reads the style
 * factors; the index must be filled before the first sprite is requested. Plates are decoded
 * later, when pickPlate first needs them, and are cached under a lock. Sprites and plates draw on
 * the same allowance of decoded bytes, so what the sprites use is no longer there for plates.
 */
#include "ui/stage/art/StageAssets.h"

#include "ui/stage/art/SpritePreparation.h"
#include "ui/stage/art/StageImageCodecs.h"
#include "ui/stage/art/StageLog.h"

#include <algorithm>
#include <cmath>

namespace sennwick::ui
{
namespace
{
    // pickPlate returns a reference, so its "no image" answer needs an object that outlives the
    // call.
    const juce::Image& sharedEmptyImage()
    {
        static const juce::Image empty;
        return empty;
    }

    // When two entries name the same file, the later one wins. A list that is not an array leaves
    // the index as it was.
    void readSpriteIndex (const juce::var& list, SpriteIndex& index)
    {
        if (const auto* entries = list.getArray())
            for (const auto& entry : *entries)
                // Only a plain file name can match a sprite's file; anything else is dropped.
                if (isJsonObject (entry) && entry.hasProperty ("file") && isPlainFileName (entry["file"].toString()))
                    index[entry["file"].toString()] = entry;
    }
} // namespace

StageAssets::StageAssets (StageAssets&& other) noexcept
{
    *this = std::move (other);
}

// The public members move without a lock, so no other thread may be using either object.
// References that pickPlate gave out from this object's previous cache end here.
StageAssets& StageAssets::operator= (StageAssets&& other) noexcept
{
    // Without this test a self-move would lock the same mutex twice below.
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

// Takes the lock because pickPlate hands this count to the decoder while holding it.
std::int64_t StageAssets::decodedBytesLeft() const
{
    std::lock_guard lock (plateCacheLock);
    return bytesLeft;
}

// Counts listed plates, not decoded ones: a plate whose body later fails to decode still makes
// this true.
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

    // Relies on the plates being sorted by width. With widths 1280, 2560 and 3840, a wish for 2000
    // picks 2560 and a wish for 5000 falls back to 3840.
    auto chosen = std::find_if (plates.begin(), plates.end(), [wantedWidth] (const PlateEntry& p) { return p.width >= wantedWidth; });
    if (chosen == plates.end())
        chosen = std::prev (plates.end());

    width = chosen->width;
    height = chosen->height;

    // Decoding under the lock: a second caller for the same plate waits and gets the cached
    // image instead of decoding it again. Entries are never removed, so the reference lasts.
    std::lock_guard lock (plateCacheLock);
    // The key is the full path, so views that list the same file share one decoded image.
    const auto key = chosen->path.getFullPathName();
    auto found = plateCache.find (key);
    if (found == plateCache.end())
    {
        juce::String failure;
        // An invalid image is stored too, which is what prevents a retry and a second note. The
        // note is reported with the lock still held, so reporting must not call back into
        // pickPlate or decodedBytesLeft on these assets.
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
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    StageAssets assets;
    // Without readable cameras nothing else in the folder is read, and the caller gets default art
    // with no plates.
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
    // Two layouts are accepted: a bare array of entries, or an object with the entries under
    // "sprites" and an optional "surfaceZ". The bare array leaves surfaceZ at 0.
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

    // Every sprite load gets the same byte allowance, so the order of the calls below decides
    // which sprites come first when it runs short.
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

    // Must follow the loading of sourceOff, whose image it measures.
    stage.contactHeight = measureContact (stage.sourceOff, stage.contactOffset.data());

    // The order of both word lists is fixed by the arrays they index: views as STAGE, PLAN, and
    // listenerArrays as ORTF, spaced, XY. View 1 with array 2 gives "listener_plan_xy". The view
    // words also name the blocks in style.json.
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
        // Must stay in the order of StageStyleFactor, since k indexes both.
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
                // Tested after narrowing to float, so a value such as 1e300 also counts as not set
                // and the NaN default stays.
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
