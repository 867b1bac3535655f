#pragma once

namespace sennwick::ui
{
/** Which of the two cameras the stage is drawn through; indexes the views of StageAssets and
    the per-view blocks of StageLook. */
enum StageViewKind : int
{
    STAGE = 0, ///< the three-quarter camera
    PLAN = 1   ///< the camera from above
};

/** The number of view kinds. */
inline constexpr int stageViewCount = 2;
} // namespace sennwick::ui
