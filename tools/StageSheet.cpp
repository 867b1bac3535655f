// Writes one PNG of the room art: the six rooms in both views, each plate with a few sources
// (pool, body, light) and the listener placed through the room's own cameras, to look at.
//     sennwick_stagesheet <Stage folder> <output.png> [cell width, default 960]
#include "engine/RoomModel.h"
#include "ui/stage/art/StageAssets.h"
#include "ui/kit/LinearLightTables.h"
#include "ui/stage/art/StageLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace sennwick::ui;

// Sprite pixels to picture pixels by three point pairs.
juce::AffineTransform threePoint (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
                                  juce::Point<float> A, juce::Point<float> B, juce::Point<float> C)
{
    // JUCE takes each source point followed by its own target point, hence the interleaved order.
    // The three source points must not lie on one line, or no affine map is defined.
    return juce::AffineTransform::fromTargetPoints (a.x, a.y, A.x, A.y, b.x, b.y, B.x, B.y, c.x, c.y, C.x, C.y);
}

// One picture of the sheet: a room seen in one view. The placing methods turn a world position in
// metres into a sprite-to-picture transform and return false where nothing can be placed; the
// drawing methods then use that transform. The assets are borrowed, so they must outlive the cell.
struct Cell
{
    juce::Image image;
    StageCamera camera;
    int view = 0;
    const StageAssets* assets = nullptr;
    float surfaceZ = 0.0f;

    // On failure the output point keeps its old value, so callers must test the result before
    // using it.
    bool project (double x, double y, double z, juce::Point<float>& out) const
    {
        const double world[3] { x, y, z };
        float p[2];
        if (! camera.projectToPixels (world, p))
            return false;
        out = { p[0], p[1] };
        return true;
    }

    // Pixels per metre at a world point, as the sprites are scaled.
    float scaleAt (double x, double y, double z) const
    {
        const double world[3] { x, y, z };
        double plate[2], depth = 0.0;
        camera.project (world, plate, &depth);
        // An orthographic camera has the same scale at any distance; a perspective one divides by
        // the depth. With fx 1000 and depth 5 a metre is 200 plate pixels, and a plate scale of
        // 0.5 makes it 100. A depth of zero or less gives scale 0 instead of a division by zero.
        double k = camera.ortho ? camera.fx : (depth > 0.0 ? camera.fx / depth : 0.0);
        return (float) (k * camera.plateScale * camera.displayScale);
    }

    // Puts the sprite's anchor on the projected point (x, y, z). The height in top matters in view
    // 0 alone, and there only for sprites with a top anchor.
    bool placeSprite (const StageSprite& s, double x, double y, double z, double top, juce::AffineTransform& t) const
    {
        juce::Point<float> p;
        if (s.image.isNull() || s.pixelsPerMetre <= 0.0f || ! project (x, y, z, p))
            return false;
        const float k = scaleAt (x, y, z);
        juce::Point<float> topPoint;
        if (view == 0 && s.hasTop && project (x, y, top, topPoint))
        {
            // One metre to the right stays horizontal at the local scale, while the top anchor
            // goes to the projected top. The sprite can so lean and stretch with the perspective
            // without tilting its base line.
            t = threePoint ({ s.anchor[0], s.anchor[1] }, { s.anchor[0] + s.pixelsPerMetre, s.anchor[1] },
                            { s.anchorTop[0], s.anchorTop[1] }, p, { p.x + k, p.y }, topPoint);
            return true;
        }
        // Sprite pixels to picture pixels: 200 sprite pixels per metre at a scale of 100 give u =
        // 0.5. An anchor at (40, 60) then needs the shift (p.x - 20, p.y - 30) to land on p.
        const float u = k / s.pixelsPerMetre;
        t = juce::AffineTransform::scale (u).translated (p.x - u * s.anchor[0], p.y - u * s.anchor[1]);
        return true;
    }

    // Places a source by its contact height when the sprite has a top and the view gives such a
    // height; the height argument serves only the fallback, which stands the sprite on the
    // surface.
    bool placeSource (const StageSprite& s, double x, double y, double height, juce::AffineTransform& t) const
    {
        const auto& v = assets->views[(size_t) view];
        const double c = v.contactHeight, f = surfaceZ;
        if (! s.hasTop || c <= 0.0)
            return placeSprite (s, x, y, f, height, t);
        // The top goes to the contact height above the surface and the base lies topWorldZ below
        // it. With surface 0.1, contact height 1.2 and topWorldZ 0.5 the sprite spans 0.8 to 1.3.
        if (! placeSprite (s, x, y, c + f - s.topWorldZ, c + f, t))
            return false;
        juce::Point<float> foot;
        if (view == 0 && project (x, y, f + 0.02, foot))
        {
            // The contact point is stored as an offset from the top anchor in sprite pixels, so it
            // has to pass through t before it can be compared with the projected foot. The
            // remaining difference is taken out by a pure shift, which keeps size and slant.
            auto q = juce::Point<float> (s.anchorTop[0] + v.contactOffset[0], s.anchorTop[1] + v.contactOffset[1])
                         .transformedBy (t);
            t = t.translated (foot - q);
        }
        return true;
    }

    // Lays a sprite on the surface so that its pool radius covers r metres. Projecting a step
    // along x and one along y gives the foreshortening.
    bool placeFlat (const StageSprite& s, double x, double y, double r, juce::AffineTransform& t) const
    {
        juce::Point<float> p, px, py;
        const double z = surfaceZ;
        if (s.image.isNull() || ! project (x, y, z, p) || ! project (x + r, y, z, px) || ! project (x, y + r, z, py))
            return false;
        // The pool radius in sprite pixels: 1.5 m at 100 pixels per metre is 150. World y is
        // matched with minus e because image rows count downwards.
        const float e = s.poolRadius * s.pixelsPerMetre;
        t = threePoint ({ s.anchor[0], s.anchor[1] }, { s.anchor[0] + e, s.anchor[1] }, { s.anchor[0], s.anchor[1] - e },
                        p, px, py);
        return true;
    }

    void drawSolid (const StageSprite& s, const juce::AffineTransform& t)
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (s.image, t);
    }

    // Light added to the picture, tinted, in linear light.
    void drawLight (const StageSprite& s, const juce::AffineTransform& t, juce::Colour tint, float gain)
    {
        // The light is first drawn into a clear layer of the picture's size, since it must be
        // added to the picture and normal drawing would blend over it.
        juce::Image layer (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (layer);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (s.image, t);
        }
        const auto& tables = art::linearLightTables();
        const float tintLinear[3] { tables.toLinear[tint.getRed()], tables.toLinear[tint.getGreen()],
                                    tables.toLinear[tint.getBlue()] };
        const juce::Image::BitmapData src (layer, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // JUCE returns the colour with the alpha multiplication undone, so coverage and
                // brightness can be read apart. Pixels without coverage are left as they are.
                const auto c = src.getPixelColour (x, y);
                if (c.getAlpha() == 0)
                    continue;
                // The sprite's light: its coverage times its straight brightness.
                const auto straight = c.withAlpha ((juce::uint8) 255);
                const juce::uint8 brightest = juce::jmax (straight.getRed(), straight.getGreen(), straight.getBlue());
                // The sprite gives only the amount of light and the tint gives the colour. Half
                // coverage at a linear brightness of 1 and gain 0.8 adds 0.4 times the tint to
                // each channel.
                const float light = c.getFloatAlpha() * tables.toLinear[brightest] * gain;
                const auto d = dst.getPixelColour (x, y);
                const juce::uint8 bytes[3] { d.getRed(), d.getGreen(), d.getBlue() };
                juce::uint8 out[3];
                for (int k = 0; k < 3; ++k)
                    out[k] = art::linearToSrgbByte (tables, tables.toLinear[bytes[k]] + light * tintLinear[k]);
                dst.setPixelColour (x, y, juce::Colour (out[0], out[1], out[2]));
            }
    }
};

// Draws four fixed sources and the listener over the plate already in the cell. Within a source
// the order matters: pool and reflection light the surface first, the solid body covers them, and
// its own light is added last.
void drawRoom (Cell& cell, int room)
{
    sennwick::engine::RoomModel model;
    model.load ((std::uint32_t) room, 1.0, 0.0);
    const auto& lay = model.layout;
    const auto look = roomLook (cell.assets);
    const auto& style = look.views[(size_t) cell.view];
    const auto& v = cell.assets->views[(size_t) cell.view];

    // Here x counts in half stage widths from the centre and z is the depth from 0 to 1. With
    // centre 3 and half width 2, x = -0.75 stands at 1.5.
    struct Source { double x, z, width; juce::uint32 colour; };
    const Source sources[] { { -0.75, 0.9, 0.0, 0xffe0a060 }, { 0.0, 0.2, 1.0, 0xffaba3dd },
                             { 0.7, 0.55, 0.0, 0xff60c8c0 }, { -0.35, 0.0, 0.0, 0xffe07090 } };
    for (const auto& s : sources)
    {
        const double x = lay.centreX + s.x * lay.halfWidth, y = model.depthCoordinate (s.z);
        const juce::Colour colour (s.colour);
        juce::AffineTransform t;
        const double r = look.poolRadius ((float) s.width);
        // A source wider than 0.5 takes the wide pool if that image exists, otherwise the normal
        // one.
        const auto& pool = s.width > 0.5 && cell.assets->poolWide.image.isValid() ? cell.assets->poolWide : cell.assets->pool;
        if (cell.placeFlat (pool, x, y, r, t))
            cell.drawLight (pool, t, colour, style.pool);
        if (cell.placeSprite (v.sourceReflect, x, y, cell.surfaceZ, lay.sourceHeight, t))
            cell.drawLight (v.sourceReflect, t, colour, style.reflect);
        if (cell.placeSource (v.sourceOff, x, y, lay.sourceHeight, t))
            cell.drawSolid (v.sourceOff, t);
        if (cell.placeSource (v.sourceEmit, x, y, lay.sourceHeight, t))
            cell.drawLight (v.sourceEmit, t, colour, style.emit * 0.5f);
    }

    // Rooms 0 and 3 share the first array picture, 1 and 4 the second, 2 and 5 the third. The
    // plain listener stands in for an absent one.
    const auto& listener = v.listenerArrays[(size_t) (room % 3)].image.isValid() ? v.listenerArrays[(size_t) (room % 3)] : v.listener;
    juce::AffineTransform t;
    // Three tenths of the way from the front seat to the back: with 2 and 6 this is 3.2.
    const double ly = lay.seatFrontY + 0.3 * (lay.seatBackY - lay.seatFrontY);
    if (cell.placeSprite (listener, lay.centreX, ly, cell.surfaceZ, lay.earHeight, t))
        cell.drawSolid (listener, t);
}
} // namespace

// Returns 2 for too few arguments, 1 when a view or the output failed, and 0 otherwise.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: sennwick_stagesheet <Stage folder> <output.png> [cell width]\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File stage (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Text that is no number reads as 0 and so becomes the minimum of 160.
    const int cellW = argc > 3 ? juce::jmax (160, std::atoi (argv[3])) : 960;
    const int cellH = cellW * 9 / 16;
    const int gap = 8, label = 24;

    // Two columns by six rows with a gap around each: cells of 960 by 540 make a sheet of 1944 by
    // 3440.
    juce::Image sheet (juce::Image::RGB, 2 * cellW + 3 * gap, 6 * (cellH + label + gap) + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff06070a));
    int failures = 0;
    for (int room = 0; room < 6; ++room)
    {
        const auto folder = stage.getChildFile ("room" + juce::String (room));
        auto assets = loadStageAssets (folder);
        const int y = gap + room * (cellH + label + gap);
        g.setColour (juce::Colour (0xffb4b0c6));
        g.setFont (15.0f);
        g.drawText (juce::String (room) + "  " + sennwick::engine::kRoomSpecs[(size_t) room].name,
                    gap, y, 2 * cellW, label, juce::Justification::centredLeft);
        for (int view = 0; view < 2; ++view)
        {
            int pw = 0, ph = 0;
            const auto& plate = assets.pickPlate (view, cellW, pw, ph);
            if (plate.isNull() || ! assets.views[(size_t) view].hasCamera)
            {
                // A missing view leaves its place empty and the run goes on, so the sheet still
                // shows the rest while the exit code reports the failure.
                std::cerr << folder.getFullPathName() << ": view " << view << " has no plate or camera\n";
                ++failures;
                continue;
            }
            Cell cell;
            cell.view = view;
            cell.assets = &assets;
            cell.surfaceZ = (float) assets.surfaceZ;
            cell.camera = StageCamera::build (assets.views[(size_t) view].camera, pw, ph, cellW, cellH, 1.0f);
            cell.image = juce::Image (juce::Image::ARGB, cellW, cellH, true);
            {
                juce::Graphics cg (cell.image);
                cg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                // The plate uses the scale and offset of the same camera that projects the
                // sprites; any other placement would move them off their spots.
                cg.drawImageTransformed (plate, juce::AffineTransform::scale ((float) cell.camera.plateScale)
                                                    .translated ((float) cell.camera.plateOffsetX, (float) cell.camera.plateOffsetY));
            }
            drawRoom (cell, room);
            g.drawImageAt (cell.image, gap + view * (cellW + gap), y + label);
        }
    }

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    // A JUCE file stream writes at the end of an existing file, so an old picture has to go first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (sheet, stream))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << out.getFullPathName() << "\n";
    return failures == 0 ? 0 : 1;
}
