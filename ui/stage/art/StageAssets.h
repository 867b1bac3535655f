#pragma once

#include "ui/stage/art/StageAssetFiles.h"
#include "ui/stage/art/StageCamera.h"
#include "ui/stage/art/StageRoomCameras.h"
#include "ui/stage/art/StageSprite.h"
#include "ui/stage/art/StageViewKind.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace sennwick::ui
{
/** What one view of the room art holds. */
struct StageAssetView
{
    /** The view's camera; the default (all-zero matrix) when the view has none. */
    StageCameraSpec camera;
    /** True when cameras.json gave this view a camera that can project. */
    bool hasCamera = false;
    /** Sorted by width, smallest first. */
    std::vector<PlateEntry> plates;
    StageSprite sourceOff;
    StageSprite sourceEmit;
    StageSprite sourceReflect;
    StageSprite listener;
    /** Contact data of the source sprite (STAGE view only; 0 in PLAN). */
    float contactHeight = 0.0f;
    std::array<float, 2> contactOffset {};
    /** ORTF, spaced pair, XY. */
    std::array<StageSprite, 3> listenerArrays;
};

/** The per-view style factors in the order style.json names them. */
enum StageStyleFactor : int
{
    styleFactorPool = 0,
    styleFactorEmit,
    styleFactorBeam,
    styleFactorReflect,
    styleFactorWhiteFrom,
    styleFactorWhiteFull,
    styleFactorCount
};

/** The loaded room art of one room. Read-only once loaded and shared between the message
    thread, the stage view's pool thread and the renderer's workers; only the plate cache
    changes afterwards, under its own lock. Movable (the moved-to object gets a lock of its
    own), not copyable. */
class StageAssets
{
public:
    StageAssets() = default;
    StageAssets (StageAssets&& other) noexcept;
    StageAssets& operator= (StageAssets&& other) noexcept;
    StageAssets (const StageAssets&) = delete;
    StageAssets& operator= (const StageAssets&) = delete;

    /** Indexed by StageViewKind. */
    std::array<StageAssetView, 2> views;
    StageSprite pool;
    StageSprite poolWide;
    /** Rows STAGE, PLAN of pool, emit, beam, reflect, whiteFrom, whiteFull; NaN = not set. */
    std::array<std::array<float, styleFactorCount>, 2> style {
        { { nan(), nan(), nan(), nan(), nan(), nan() }, { nan(), nan(), nan(), nan(), nan(), nan() } }
    };
    /** The room that cameras.json names; 0 when it names none. */
    int room = 0;
    /** Height of the surface the sources stand on, metres. */
    double surfaceZ = 0.0;

    /** True when either view has at least one plate: art that can draw something. */
    bool hasAnyPlate() const noexcept;

    /** The decoded plate of view for a picture about wantedWidth pixels wide (the first at
        least that wide, else the widest), with its declared size in width and height. With no
        plates, the shared empty image, and width and height untouched. Each plate is decoded
        once (a failure is remembered as a null image, with one note). A plate whose pixels would
        take these assets' decoded images past maxStageDecodedBytes is not decoded. Any thread;
        the reference stays valid while these assets live. */
    const juce::Image& pickPlate (int view, int wantedWidth, int& width, int& height) const;

    /** What the decoded images of this art may still take, in bytes: the sprites took theirs as
        the art loaded, each plate takes its own when first picked. */
    std::int64_t decodedBytesLeft() const;

private:
    friend StageAssets loadStageAssets (const juce::File&, const StageRoomCameras&, juce::StringArray*);

    static constexpr float nan() noexcept { return std::numeric_limits<float>::quiet_NaN(); }

    mutable std::map<juce::String, juce::Image> plateCache;
    /** Guarded by plateCacheLock once the art is shared. */
    mutable std::int64_t bytesLeft = maxStageDecodedBytes;
    mutable std::mutex plateCacheLock;
};

/** Loads the room folder. Never fails: whatever is missing or malformed keeps its default.
    When notes is given, one line is added to it for each file that was refused or read as
    absent because it is malformed (a missing optional file adds nothing). Message thread. */
StageAssets loadStageAssets (const juce::File& roomFolder, juce::StringArray* notes = nullptr);

/** The same from a cameras.json already read from that folder. */
StageAssets loadStageAssets (const juce::File& roomFolder, const StageRoomCameras& cameras,
                             juce::StringArray* notes = nullptr);
} // namespace sennwick::ui
