#include "ui/stage/view/RaysPicture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sennwick::ui;

namespace
{
/** A camera straight above the room: 50 component pixels per metre, world (0, 0) at the centre
    of a 1000 x 600 view, shown at a scale of picture pixels per component pixel. */
StageCamera cameraFromAbove (float scale)
{
    StageCameraSpec spec;
    spec.ortho = true;
    spec.orthoScale = 20.0;
    spec.worldToCamera = { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, -10 }, { 0, 0, 0, 1 } } };
    return StageCamera::build (spec, 1000, 600, 1000, 600, scale);
}

/** A picture with detail everywhere, so that a ray blended twice, or not at all, shows. */
juce::Image busyPicture (int w, int h, int seed)
{
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((x * 7 + seed) % 256), (juce::uint8) ((y * 5 + x) % 256),
                                                  (juce::uint8) ((x ^ y) + seed)));
    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int most = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            for (int c = 0; c < 3; ++c)
                most = std::max (most, std::abs ((int) da.getPixelPointer (x, y)[c] - (int) db.getPixelPointer (x, y)[c]));
    return most;
}

class RaysPictureTest : public ::testing::TestWithParam<float>
{
protected:
    RaysPictureTest()
    {
        scene.geometry.camera = &camera;
        scene.geometry.pictureScale = scale;
        scene.look = roomLook (nullptr);
        scene.listener = { 0.0, -4.0, 1.5 };
        scene.roomHeight = 4.0;
        scene.textScale = 1000.0f / 1440.0f;
        for (int i = 0; i < 2; ++i)
        {
            OverlayMark m;
            m.x = i == 0 ? 2.0 : -5.0;
            m.y = i == 0 ? 2.0 : 1.0;
            m.height = 1.5;
            m.colour = i == 0 ? 0xffffb38a : 0xff8ad0ff;
            m.glow = 1.0f;
            m.reflectionCount = 3;
            m.reflections[0] = { -3.0, 0.0, 1.5, -6.0 };
            m.reflections[1] = { 4.0, -3.0, 0.5, -12.0 };
            m.reflections[2] = { 1.0, 5.0, 3.0, -20.0 };
            marks.push_back (m);
        }
        marks[0].selected = true;
    }

    std::vector<RaysShape> shapes() const
    {
        std::vector<RaysShape> all;
        for (const auto& m : marks)
            all.push_back (raysShape (m, scene));
        return all;
    }

    juce::RectangleList<int> area() const
    {
        juce::RectangleList<int> all;
        for (const auto& m : marks)
            all.add (raysArea (m, scene));
        return all;
    }

    RaysPicture::RaysPainter painter() const
    {
        return [marks = marks, scene = scene] (juce::Graphics& g) { paintRaysAndRings (g, marks, scene); };
    }

    /** The copy as it would be made anew from the picture and the marks as they are now. */
    juce::Image remade (const juce::Image& picture) const
    {
        RaysPicture fresh;
        fresh.remake (picture, scale, shapes(), painter());
        return fresh.getImage().createCopy();
    }

    const float scale = GetParam();
    const int width = (int) std::lround (1000 * scale), height = (int) std::lround (600 * scale);
    StageCamera camera = cameraFromAbove (scale);
    OverlayScene scene;
    std::vector<OverlayMark> marks;
};
} // namespace

TEST_P (RaysPictureTest, TheCopyIsThePictureWithTheRaysLaidOverIt)
{
    const auto picture = busyPicture (width, height, 3);
    RaysPicture rays;
    rays.remake (picture, scale, shapes(), painter());
    ASSERT_TRUE (rays.isMadeFrom (picture));
    EXPECT_FALSE (rays.isMadeFrom (picture.createCopy())) << "another picture, however equal";

    // The rays stroked onto a clear layer of their own, blended over every pixel of the
    // picture: the copy blends only near the rays, and must miss none of them, made anew or
    // after the whole picture changed under them.
    juce::Image layer (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (layer);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintRaysAndRings (g, marks, scene);
    }
    auto laid = picture.createCopy();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* to = reinterpret_cast<juce::PixelRGB*> (juce::Image::BitmapData (laid, x, y, 1, 1, juce::Image::BitmapData::readWrite).data);
            to->blend (*reinterpret_cast<const juce::PixelARGB*> (juce::Image::BitmapData (layer, x, y, 1, 1).data));
        }
    EXPECT_EQ (largestDifference (rays.getImage(), laid), 0);
    rays.update (juce::RectangleList<int> (picture.getBounds()), {}, shapes(), painter());
    EXPECT_EQ (largestDifference (rays.getImage(), laid), 0);
    EXPECT_GT (largestDifference (rays.getImage(), picture), 60) << "the rays are there";

    // The rays stroked straight onto the picture, as the view strokes them while a picture
    // fades: layered first and blended once, they round a level or so apart where strokes stack.
    auto stroked = picture.createCopy();
    {
        juce::Graphics g (stroked);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintRaysAndRings (g, marks, scene);
    }
    EXPECT_LE (largestDifference (rays.getImage(), stroked), 4);
}

TEST_P (RaysPictureTest, AfterEveryUpdateTheCopyIsWhatMakingItAnewWouldGive)
{
    auto picture = busyPicture (width, height, 3);
    RaysPicture rays;
    rays.remake (picture, scale, shapes(), painter());

    // Each step changes the picture somewhere, the rays, or both, as frames do.
    struct Step
    {
        const char* what;
        std::function<void (std::vector<OverlayMark>&)> change;
        juce::Rectangle<int> pictureChange;
    };
    const std::vector<Step> steps {
        { "the picture only", [] (auto&) {}, { 100, 50, 300, 200 } },
        { "a glow eases", [] (auto& m) { m[0].glow = 0.35f; }, { 500, 300, 200, 100 } },
        { "the picture changes under rays that stand still", [] (auto&) {}, { 300, 150, 400, 400 } },
        { "the source moves", [] (auto& m) { m[0].x = 3.5; m[0].reflections[1].x = 4.5; }, {} },
        { "a second source comes into focus", [] (auto& m) { m[1].hovered = true; }, { 0, 0, 80, 600 } },
        { "the first leaves it", [] (auto& m) { m[0].selected = false; }, {} },
        { "it comes back and moves while the picture changes under both", [] (auto& m) {
              m[0].selected = true;
              m[0].y = -1.0;
          },
          { 300, 100, 500, 400 } },
    };
    for (const auto& step : steps)
    {
        const auto before = area();
        step.change (marks);
        juce::RectangleList<int> raysChanged (before);
        raysChanged.add (area());

        juce::RectangleList<int> pictureChanged;
        if (! step.pictureChange.isEmpty())
        {
            const auto where = (step.pictureChange.toFloat() * scale).getSmallestIntegerContainer();
            juce::Graphics g (picture);
            g.setColour (juce::Colour (0xff204060));
            g.fillRect (where);
            pictureChanged.add (where);
        }
        rays.update (pictureChanged, raysChanged, shapes(), painter());
        // The layer drawn again within a part of it rounds a level apart on that part's edges.
        EXPECT_LE (largestDifference (rays.getImage(), remade (picture)), 2) << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, RaysPictureTest, ::testing::Values (1.0f, 2.0f));
