/*
 * Pins the numbers of the stage's look. A plain StageLook has neutral factors, while roomLook
 * starts from its own set, replaces what the assets' style gives and multiplies the result by a
 * common gain of 1.72. The derived answers, whitens and poolRadius, are checked on the finished
 * values.
 */
#include "ui/stage/art/StageAssets.h"
#include "ui/stage/art/StageLook.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

TEST (StageLook, ConstructionDefaults)
{
    const StageLook look;
    EXPECT_EQ (look.keyColour, 0xffe6e1ffu);
    EXPECT_TRUE (look.raysInSourceColour);
    EXPECT_FLOAT_EQ (look.rayHaloWidth, 5.0f);
    for (const auto& style : look.views)
    {
        EXPECT_EQ (style.pool, 1.0f);
        EXPECT_EQ (style.reflect, 1.0f);
        EXPECT_FALSE (style.whitens());
    }
}

TEST (StageLook, RoomLookTakesStyleValuesThenTheCommonGain)
{
    const auto none = roomLook (nullptr);
    // Having no assets is not an error: the result is a complete look, with a key colour and ray
    // setting that differ from the constructed defaults.
    EXPECT_EQ (none.keyColour, 0xffaba3ddu);
    EXPECT_FALSE (none.raysInSourceColour);
    EXPECT_TRUE (none.hideCeilingReflections);
    EXPECT_FLOAT_EQ (none.views[STAGE].pool, 1.23496f); // 0.718 x 1.72
    EXPECT_FLOAT_EQ (none.views[PLAN].whiteFull, 0.3f * 1.72f);

    StageAssets assets;
    assets.style[PLAN][styleFactorWhiteFrom] = 0.05f;
    assets.style[STAGE][styleFactorEmit] = 0.0f;       // switches the light off
    assets.style[STAGE][styleFactorBeam] = 9.0f;       // has no light of its own
    const auto look = roomLook (&assets);
    // The gain also scales the whitening thresholds: 0.05 becomes 0.086 and 0.3 becomes 0.516.
    // Only whiteFrom was set for this view, so the other factors keep their built-in values.
    EXPECT_FLOAT_EQ (look.views[PLAN].whiteFrom, 0.05f * 1.72f);
    EXPECT_FLOAT_EQ (look.views[PLAN].whiteFull, 0.3f * 1.72f);
    EXPECT_FLOAT_EQ (look.views[PLAN].pool, 1.088f * 1.72f);
    EXPECT_EQ (look.views[STAGE].emit, 0.0f);
    EXPECT_FLOAT_EQ (look.views[STAGE].reflect, 0.458f * 1.72f);

    // Calling again does not compound the gain.
    EXPECT_FLOAT_EQ (roomLook (&assets).views[PLAN].pool, look.views[PLAN].pool);

    struct Whitening
    {
        float from, full;
        bool on;
    };
    // Whitening needs a start above zero and below the full value. Equal or reversed bounds and a
    // start of zero or less turn it off.
    for (const auto& w : { Whitening { 0.1f, 0.2f, true }, Whitening { 0.2f, 0.2f, false }, Whitening { 0.3f, 0.2f, false },
                           Whitening { 0.0f, 0.2f, false }, Whitening { -0.1f, 0.2f, false } })
        EXPECT_EQ ((StageStyle { 1, 1, 1, w.from, w.full }.whitens()), w.on) << w.from << " " << w.full;
}

TEST (StageLook, PoolRadius)
{
    struct Case
    {
        StageLook look;
        float widthFactor, radius;
    };
    // At factor 0 both looks share the radius 0.55; at factor 1 the room look stays narrower, 0.9
    // against 1.05.
    const Case cases[] = {
        { roomLook (nullptr), 0.0f, 0.55f },
        { StageLook(), 0.0f, 0.55f },
        { roomLook (nullptr), 1.0f, 0.9f },
        { StageLook(), 1.0f, 1.05f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.look.poolRadius (c.widthFactor), c.radius);
}
