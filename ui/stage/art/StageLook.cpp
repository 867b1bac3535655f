/*
 * Builds the look a room is drawn with from fixed values, the factors its style.json sets, and one
 * common gain. roomLook fills both views in that order, so the gain reaches file values and fixed
 * values alike. poolRadius turns the two radius fields into metres for a given input width.
 */
#include "ui/stage/art/StageLook.h"

#include "ui/stage/art/StageAssets.h"

#include <cmath>

namespace sennwick::ui
{
float StageLook::poolRadius (float widthFactor) const noexcept
{
    // The fields add up to a diameter, hence the half: with roomLook's 1.1 and 0.7 a mono input
    // (factor 0) gets 0.55 m and a stereo one at width 100 gets 0.9 m.
    return 0.5f * (poolRadiusPerWidth * widthFactor + poolRadiusBase);
}

StageLook roomLook (const StageAssets* assets)
{
    StageLook look;
    look.keyColour = 0xffaba3ddu;
    look.raysInSourceColour = false;
    look.rayCoreWidth = 0.9f;
    look.rayHaloWidth = 3.0f;
    look.rayOpacity = 0.8f;
    look.poolRadiusBase = 1.1f;
    look.poolRadiusPerWidth = 0.7f;
    look.hideCeilingReflections = true;
    look.flattenReflections = false;
    look.showReadouts = true;
    look.views[STAGE] = { 0.718f, 2.528f, 0.458f, 0.08f, 1.2f };
    look.views[PLAN] = { 1.088f, 2.952f, 0.603f, 0.02f, 0.3f };

    for (int view = 0; view < stageViewCount; ++view)
    {
        auto& style = look.views[(size_t) view];
        if (assets != nullptr)
        {
            const auto& row = assets->style[(size_t) view];
            // The "beam" factor of style.json has no light of its own in the look.
            const std::pair<float*, StageStyleFactor> fields[] = { { &style.pool, styleFactorPool },
                                                                   { &style.emit, styleFactorEmit },
                                                                   { &style.reflect, styleFactorReflect },
                                                                   { &style.whiteFrom, styleFactorWhiteFrom },
                                                                   { &style.whiteFull, styleFactorWhiteFull } };
            // NaN marks a factor to leave at its fixed value; 0 could not, as it is a real value
            // that switches a light off.
            for (const auto& [field, factor] : fields)
                if (! std::isnan (row[(size_t) factor]))
                    *field = row[(size_t) factor];
        }

        style.pool *= roomLookGain;
        style.emit *= roomLookGain;
        style.reflect *= roomLookGain;
        // Both thresholds take the same gain, so their order, and with it whitens(), is unchanged.
        style.whiteFrom *= roomLookGain;
        style.whiteFull *= roomLookGain;
    }
    return look;
}
} // namespace sennwick::ui
