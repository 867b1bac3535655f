/*
 * Turns a room folder's cameras.json into the cameras and plate lists of the two views. A file
 * that is not a JSON object ends the reading at once; after that a bad camera or plate costs only
 * itself. Each plate entry is checked by name, declared size, file on disk and image header, in
 * that order, so an image is opened only when the rest holds. The survivors are sorted by width.
 */
#include "ui/stage/art/StageRoomCameras.h"

#include "ui/stage/art/StageAssetFiles.h"

#include <algorithm>
#include <map>

namespace sennwick::ui
{
StageRoomCameras readStageRoomCameras (const juce::File& roomFolder, juce::StringArray* notes)
{
    StageRoomCameras result;
    const auto file = roomFolder.getChildFile ("cameras.json");
    const auto json = readStageJson (file);
    if (! isJsonObject (json))
    {
        addStageNote (notes, "cameras.json: not a JSON object");
        return result;
    }

    result.readable = true;
    // Clamped as a double first, because converting one outside int's range is undefined.
    result.room = (int) std::clamp (stageNumber (json, "room"), -1.0e6, 1.0e6);

    // One header read per plate file, however many entries name it.
    std::map<juce::String, juce::String> refusals;
    // Same order as StageViewKind, since the loop index also picks the view in the result.
    static constexpr const char* viewWords[] = { "stage", "plan" };
    for (int view = 0; view < 2; ++view)
    {
        const auto camera = json["cameras"][viewWords[view]];
        if (! isJsonObject (camera))
            continue;

        auto& out = result.views[(size_t) view];
        const auto read = readStageCamera (camera);
        if (isUsableCamera (read))
        {
            out.camera = read;
            out.hasCamera = true;
        }
        else
        {
            // The plates below are still read, so a view can have plates while hasCamera is false.
            addStageNote (notes, juce::String ("cameras.json: the ") + viewWords[view]
                                     + " camera cannot project (singular or non-finite); the view has no camera");
        }

        const auto* resolutions = camera["resolutions"].getArray();
        if (resolutions != nullptr && resolutions->size() > maxStageResolutionsPerView)
            addStageNote (notes, juce::String ("cameras.json: the ") + viewWords[view] + " camera lists "
                                     + juce::String (resolutions->size()) + " resolutions; only the first "
                                     + juce::String (maxStageResolutionsPerView) + " are read");
        if (resolutions != nullptr)
            for (int i = 0; i < std::min (resolutions->size(), maxStageResolutionsPerView); ++i)
            {
                const auto& resolution = resolutions->getReference (i);
                if (! isJsonObject (resolution))
                    continue;
                const auto name = resolution["plate"].toString();
                const auto w = stageNumber (resolution, "w"), h = stageNumber (resolution, "h");
                const auto where = juce::String ("cameras.json: ") + viewWords[view] + " plate \"" + name + "\"";

                // Checked before the name is joined to the folder, as getChildFile also follows
                // ".." and absolute paths out of it.
                if (! isPlainFileName (name))
                {
                    addStageNote (notes, where + " is not a plain file name; dropped");
                    continue;
                }
                // Written as a negated range so that NaN, which fails each comparison, is refused
                // too and the casts to int below stay in range.
                if (! (w >= 1.0 && w <= maxStageDeclaredSide && h >= 1.0 && h <= maxStageDeclaredSide))
                {
                    addStageNote (notes, where + " declares a size outside 1.." + juce::String (maxStageDeclaredSide)
                                             + "; dropped");
                    continue;
                }

                auto path = roomFolder.getChildFile (name + ".jpg");
                if (! isPresentFile (path))
                    path = roomFolder.getChildFile (name + ".png");
                // A plate with neither file is skipped without a note.
                if (! isPresentFile (path))
                    continue;

                // fresh is true for the first entry that names this path. Later ones reuse the
                // stored reason, where an empty string means accepted, but each refused entry
                // still adds its own note.
                const auto [known, fresh] = refusals.try_emplace (path.getFullPathName());
                if (fresh)
                    known->second = refusedImageReason (path, stagePlateLimits);
                if (const auto& reason = known->second; reason.isNotEmpty())
                {
                    addStageNote (notes, path.getFileName() + ": " + reason + "; dropped");
                    continue;
                }

                out.plates.push_back ({ (int) w, (int) h, path });
            }

        // Stable, so plates of equal width keep their order in the file.
        std::stable_sort (out.plates.begin(), out.plates.end(),
                          [] (const PlateEntry& a, const PlateEntry& b) { return a.width < b.width; });
    }
    return result;
}
} // namespace sennwick::ui
