// Writes the engine's tail calibration as the initialiser of a TailCalibration, each value as
// an exact hexadecimal floating literal. The build runs it and compiles the result into the
// engine (engine/TailCalibrationTable.cpp).
#include "engine/TailCalibration.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }

    const sennwick::engine::TailCalibration calibration = sennwick::engine::buildTailCalibration();
    std::FILE* out = std::fopen (argv[1], "w");
    if (out == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }
    std::fprintf (out, "// Written by the build from buildTailCalibration(): per room, energy1k, matchGain, decay1k.\n{ {\n");
    for (const auto& room : calibration)
        std::fprintf (out, "    { %a, %a, %a },\n", room.energy1k, room.matchGain, room.decay1k);
    std::fprintf (out, "} }\n");
    return std::fclose (out) == 0 ? 0 : 1;
}
