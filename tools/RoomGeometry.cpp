// Writes the geometry of the six built-in rooms as JSON, taken from the engine's own room
// model at size 1, so the rendered room art shows the rooms the engine renders.
//     sennwick_roomgeometry [output.json]      (standard output without an argument)
#include "engine/RoomModel.h"

#include <cstdio>
#include <string>

namespace
{
using sennwick::engine::kRoomCount;
using sennwick::engine::kRoomSpecs;
using sennwick::engine::RoomModel;

std::string number (double v)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.9g", v);
    return text;
}

std::string point (double x, double y, double z)
{
    return "[" + number (x) + ", " + number (y) + ", " + number (z) + "]";
}

std::string roomJson (int index)
{
    RoomModel model;
    model.load (std::uint32_t (index), 1.0, 0.0);
    const auto& lay = model.layout;

    std::string out = "    {\n      \"index\": " + std::to_string (index) + ",\n";
    out += "      \"name\": \"" + std::string (kRoomSpecs[std::size_t (index)].name) + "\",\n";
    out += "      \"height\": " + number (model.height) + ",\n      \"floor\": [";
    for (int i = 0; i < model.vertexCount; ++i)
    {
        const auto& v = model.vertices[std::size_t (i)];
        out += (i ? ", " : "") + point (v.x, v.y, 0.0);
    }
    out += "],\n";

    // A source at depth 0 and 1 across the whole stage width: the two source lines.
    const double left = lay.centreX - lay.halfWidth, right = lay.centreX + lay.halfWidth;
    const double nearY = model.depthCoordinate (0.0), farY = model.depthCoordinate (1.0);
    out += "      \"nearLine\": [" + point (left, nearY, 0.0) + ", " + point (right, nearY, 0.0) + "],\n";
    out += "      \"farLine\": [" + point (left, farY, 0.0) + ", " + point (right, farY, 0.0) + "],\n";
    out += "      \"centreX\": " + number (lay.centreX) + ",\n";
    out += "      \"halfWidth\": " + number (lay.halfWidth) + ",\n";
    out += "      \"sourceHeight\": " + number (lay.sourceHeight) + ",\n";
    out += "      \"seatFront\": " + point (lay.centreX, lay.seatFrontY, lay.earHeight) + ",\n";
    out += "      \"seatBack\": " + point (lay.centreX, lay.seatBackY, lay.earHeight) + "\n    }";
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    std::string text = "{\n  \"rooms\": [\n";
    for (int i = 0; i < kRoomCount; ++i)
        text += roomJson (i) + (i + 1 < kRoomCount ? ",\n" : "\n");
    text += "  ]\n}\n";

    std::FILE* out = argc > 1 ? std::fopen (argv[1], "wb") : stdout;
    if (out == nullptr)
    {
        std::fprintf (stderr, "sennwick_roomgeometry: cannot write %s\n", argv[1]);
        return 1;
    }
    bool written = std::fwrite (text.data(), 1, text.size(), out) == text.size();
    if (out != stdout)
        written &= std::fclose (out) == 0;
    return written ? 0 : 1;
}
