#pragma once

#include "ui/stage/art/StageCamera.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// A room folder's cameras.json: the camera of each view and the plates rendered through it.
namespace sennwick::ui
{
/** One rendered plate of a view: its declared size (used for projection, whatever the file
    measures) and the image file found for it. */
struct PlateEntry
{
    int width = 0;
    int height = 0;
    juce::File path;
};

/** What cameras.json of a room folder gives. */
struct StageRoomCameras
{
    /** cameras.json is a JSON object; when false, everything else keeps its default. */
    bool readable = false;
    /** The "room" key; 0 when absent. */
    int room = 0;
    struct View
    {
        StageCameraSpec camera;
        /** The view's camera object was present and can project. */
        bool hasCamera = false;
        /** The resolutions whose plate file was found, sorted by width, smallest first. */
        std::vector<PlateEntry> plates;
    };
    /** Indexed by StageViewKind. */
    std::array<View, 2> views;
};

/** Reads roomFolder/cameras.json and looks for each resolution's plate file (name.jpg, else
    name.png). Only the first maxStageResolutionsPerView entries of a view are read, and each
    plate file's header once. Resolutions with a bad name, a declared size outside
    1..maxStageDeclaredSide, no file, or a file beyond stagePlateLimits are dropped; a camera
    that cannot project is dropped. Each refusal adds a line to notes. */
StageRoomCameras readStageRoomCameras (const juce::File& roomFolder, juce::StringArray* notes = nullptr);
} // namespace sennwick::ui
