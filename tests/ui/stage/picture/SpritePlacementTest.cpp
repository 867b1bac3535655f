/*
 * Checks where sprites land in the picture and when placing one must fail. The lower steps,
 * mapThreePoints(), placeSprite() and rasteriseSprite(), are called directly with chosen points
 * and pixels. The listener, hit and pool tests go through a whole renderer made from the test
 * room: they set its inputs, render once and then read sprites, hits or floor light.
 */
#include "ui/stage/support/TestRoom.h"

#include "ui/stage/picture/SpritePlacement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sennwick::ui;
using namespace sennwick::ui::testing;

namespace
{
using Triple = std::array<std::array<double, 2>, 3>;

// An image with the same alpha in each pixel, so the coverage inside a sprite does not depend on
// where it is sampled.
juce::Image uniform (int w, int h, juce::uint8 alpha)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour::fromRGBA (200, 200, 200, alpha));
    return image;
}
} // namespace

TEST (SpritePlacement, ThreePointMapsOfPointsOnOneLineFail)
{
    // Three points that span a plane. Each bad triple is tried as source and as target, because a
    // flat source cannot be inverted and a flat target would squash the sprite to a line.
    const Triple good { { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
    const Triple bad[] = {
        { { { 0, 0 }, { 1, 1 }, { 2, 2 } } },  // on one line
        { { { 5, 5 }, { 5, 5 }, { 0, 1 } } },  // two points in one place
        { { { 3, 3 }, { 3, 3 }, { 3, 3 } } },
        { { { 0, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 }, { 0, 1 } } },
    };
    for (const auto& b : bad)
    {
        EXPECT_FALSE (mapThreePoints (good, b).has_value());
        EXPECT_FALSE (mapThreePoints (b, good).has_value());
    }
    const auto map = mapThreePoints (good, { { { 10, 20 }, { 12, 20 }, { 10, 23 } } });
    ASSERT_TRUE (map.has_value());
    // The targets mean x' = 10 + 2x and y' = 20 + 3y, so (1, 1), which is none of the three given
    // points, has to land on (12, 23). transformPoint() changes x and y in place.
    float x = 1, y = 1;
    map->transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 12.0f);
    EXPECT_FLOAT_EQ (y, 23.0f);
}

TEST (SpritePlacement, StandingSpritesFailForPointsThatCannotBeDrawn)
{
    const auto assets = makeTestRoom();
    const auto stageCamera = StageCamera::build (assets->views[STAGE].camera, 720, 422, 360, 211, 1.0f);
    const PlacementContext stage { stageCamera, true, 0.0f, {}, 0.0, { 360, 211, 2, 180, 106 } };
    // A copy, so the anchor can be changed below without touching the room.
    auto sprite = assets->views[STAGE].sourceOff;
    // The same call with good values has to succeed first. The failures below can then be put down
    // to the one value each of them changes.
    EXPECT_TRUE (placeSprite (stage, sprite, { 0.0, 2.0, 0.0 }, 1.5).has_value());

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE (placeSprite (stage, sprite, { nan, 2.0, 0.0 }, 1.5).has_value());
    EXPECT_FALSE (placeSprite (stage, sprite, { 0.0, inf, 0.0 }, 1.5).has_value());
    EXPECT_FALSE (placeSprite (stage, sprite, { 0.0, 2.0, 0.0 }, nan).has_value());
    EXPECT_FALSE (placeSprite (stage, sprite, { 0.0, -40.0, 0.0 }, 1.5).has_value()) << "behind the camera";

    // A top anchor level with the anchor puts the three sprite points on one line.
    sprite.anchorTop = { 5.0f, sprite.anchor[1] };
    EXPECT_FALSE (placeSprite (stage, sprite, { 0.0, 2.0, 0.0 }, 1.5).has_value());
    // A source whose top projects onto the line through its foot: the picture points are on one line.
    sprite = assets->views[STAGE].sourceOff;
    // With height 0 the top is the same point as the foot.
    EXPECT_FALSE (placeSprite (stage, sprite, { 0.0, 2.0, 0.0 }, 0.0).has_value());
}

TEST (SpritePlacement, ListenerArraysFallBackToThePlainListener)
{
    // Renders a room without sources for one kind of listener array and returns the listener's
    // rectangle.
    auto rectFor = [] (int arrayKind) {
        auto r = makeTestRenderer (makeTestRoom(), STAGE, 360, 211, 1.0f, {}, 0, arrayKind);
        r->render ({});
        return r->getListenerSprite().rect;
    };
    // 7 is past the last kind and has to act like 2. Kinds 0 and 1 give one rectangle and differ
    // from 2, which shows that the fallback is not simply the same sprite for all kinds.
    EXPECT_EQ (rectFor (7), rectFor (2)) << "clamped to XY";
    EXPECT_NE (rectFor (0), rectFor (2)) << "no ORTF sprite: the plain listener";
    EXPECT_EQ (rectFor (0), rectFor (1));
}

TEST (SpritePlacement, CoverageThresholdsForSolidBoundsAndHits)
{
    SpriteInstance instance;
    // The rectangle is set before rasterising; the sprite's two pixels then land on (3, 1) and (4,
    // 1).
    instance.rect = { 0, 0, 8, 3 };
    juce::Image sprite (juce::Image::ARGB, 2, 1, true, juce::SoftwareImageType());
    sprite.setPixelAt (0, 0, juce::Colour::fromRGBA (255, 255, 255, 15));
    sprite.setPixelAt (1, 0, juce::Colour::fromRGBA (255, 255, 255, 16));
    rasteriseSprite (sprite, juce::AffineTransform::translation (3, 1), instance);
    EXPECT_EQ (instance.alphaAt (3, 1), 15);
    // Alpha 15 is stored as coverage but does not count as solid; 16 is the lowest value that
    // does.
    EXPECT_EQ (instance.solidBounds, juce::Rectangle<int> (4, 1, 1, 1));

    // A hit needs more coverage than a solid pixel: 47 lets the click through to nothing, 48 hits
    // the source.
    for (const auto& [alpha, hit] : { std::pair { 47, false }, std::pair { 48, true } })
    {
        auto room = std::make_shared<StageAssets>();
        const auto base = makeTestRoom();
        // The camera and plates come from the test room, while the source sprite is replaced by an
        // even square with its anchor in the middle.
        room->views[PLAN].camera = base->views[PLAN].camera;
        room->views[PLAN].plates = base->views[PLAN].plates;
        room->views[PLAN].sourceOff.image = uniform (20, 20, (juce::uint8) alpha);
        room->views[PLAN].sourceOff.anchor = { 10, 10 };
        room->views[PLAN].sourceOff.pixelsPerMetre = 20;
        RenderSource source;
        source.y = 2.0;
        auto r = makeTestRenderer (room, PLAN, 360, 211, 1.0f, { source }, 0);
        r->render ({ 0.0f });
        const auto rect = r->getSprites()[0].rect;
        ASSERT_FALSE (rect.isEmpty());
        EXPECT_EQ (r->hitTest (rect.getCentreX(), rect.getCentreY()).kind, hit ? StageHit::source : StageHit::nothing)
            << alpha;
    }
}

TEST (SpritePlacement, PoolsFollowTheSourceWidth)
{
    // Floor light only from the pools: no reflection.
    auto lightOf = [] (bool poolWide, float width) {
        RenderSource source;
        source.y = 2.0;
        source.widthFactor = width;
        auto r = makeTestRenderer (makeTestRoom (poolWide), PLAN, 360, 211, 1.0f, { source }, 0);
        // Inputs are changed on a copy and handed back before rendering, so the render already
        // works without reflection.
        auto inputs = r->getInputs();
        inputs.look.views[PLAN].reflect = 0.0f;
        r->setInputs (std::move (inputs));
        r->render ({ 1.0f });
        return r->getLayers()[0].floorLight;
    };
    // The three maps separate two effects: mono against wide shows the radius, and wide against
    // noWide, at equal width, shows the strength of the pool's image.
    const auto mono = lightOf (true, 0.0f), wide = lightOf (true, 1.0f), noWide = lightOf (false, 1.0f);
    EXPECT_LT (mono.rect.getWidth(), wide.rect.getWidth()) << "the radius grows with the width";
    EXPECT_EQ (wide.rect, noWide.rect);
    const auto peak = [] (const LightMap& m) { return *std::max_element (m.light.begin(), m.light.end()); };
    EXPECT_LT (peak (wide), peak (noWide)) << "the wide pool is dimmer than the narrow one at full strength";
    // Guards the comparison above: some light must really have been drawn.
    EXPECT_GT (peak (noWide), 0.0f);
}
