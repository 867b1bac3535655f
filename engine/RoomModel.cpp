/*
 * Turns a room index, a size factor and a brightness setting into the geometry, surface
 * reflectance, air loss and per-band decay times of a room. RoomModel::load does this in one pass,
 * each stage feeding the next: scaled corners give planes and areas, and these combine with
 * absorption to give decay. The remaining methods are const queries over what load stored, so load
 * has to run first.
 */
#include "engine/RoomModel.h"

#include <algorithm>
#include <cmath>

namespace sennwick::engine
{

// Weights are used as given, without normalising, so a mix whose weights sum to less than 1
// absorbs proportionally less.
std::array<float, kBandCount> mixSurface (const SurfaceMix& mix) noexcept
{
    std::array<float, kBandCount> out {};

    for (int band = 0; band < kBandCount; ++band)
    {
        const int column = std::min (band, 5); // 8 kHz reuses the 4 kHz column
        double sum = 0.0;
        for (int i = 0; i < 3; ++i)
            sum += double (kMaterialAbsorption[mix.materials[std::size_t (i)]][std::size_t (column)]) * double (mix.weights[std::size_t (i)]);
        out[std::size_t (band)] = float (sum);
    }

    return out;
}

// Returns decibels per metre at f hertz, from temperature in Celsius, relative humidity in percent
// and pressure in kilopascals. Oxygen and nitrogen each add a relaxation term governed by its own
// frequency, frO or frN, which depends on the moisture h.
double airAbsorptionDb (double f, const Atmosphere& atmosphere) noexcept
{
    constexpr double referenceTemperature = 293.15;
    constexpr double triplePoint = 273.16;
    const double T = atmosphere.temperature + 273.15;
    const double pr = atmosphere.pressure / 101.325;
    const double saturation = std::pow (10.0, 4.6151 - 6.8346 * std::pow (triplePoint / T, 1.261));
    const double h = atmosphere.humidity * saturation / pr;
    const double frO = pr * (24.0 + 40400.0 * h * (0.02 + h) / (0.391 + h));
    const double tr = T / referenceTemperature;
    const double frN = pr * std::pow (tr, -0.5) * (9.0 + 280.0 * h * std::exp (-4.17 * (std::pow (tr, -1.0 / 3.0) - 1.0)));
    const double f2 = f * f;
    return 8.686 * f2
         * (1.84e-11 / pr * std::sqrt (tr)
            + std::pow (tr, -2.5)
                  * (0.01275 * std::exp (-2239.1 / T) / (frO + f2 / frO)
                     + 0.1068 * std::exp (-3352.0 / T) / (frN + f2 / frN)));
}

void RoomModel::load (std::uint32_t room, double newSize, double newBrightness) noexcept
{
    if (room >= std::uint32_t (kRoomCount))
        room = 0;

    const RoomSpec& spec = kRoomSpecs[room];
    roomIndex = std::int32_t (room);
    size = newSize;
    brightness = newBrightness;
    vertexCount = spec.vertexCount;

    vertices = {};
    for (int i = 0; i < vertexCount; ++i)
        vertices[std::size_t (i)] = { size * spec.vertices[std::size_t (i)][0], size * spec.vertices[std::size_t (i)][1], 0.0 };
    height = size * spec.height;

    const auto wallAbsorption = mixSurface (spec.walls);
    const auto floorAbsorption = mixSurface (spec.floor);
    const auto ceilingAbsorption = mixSurface (spec.ceiling);

    // Walls come first, then floor, then ceiling. Wall i therefore shares its index with edge i,
    // which the area lookup in the decay loop relies on.
    planeCount = vertexCount + 2;
    planes = {};
    surfaceKinds = {};
    absorption = {};
    reflectance = {};

    for (int i = 0; i < vertexCount; ++i)
    {
        const Point3& a = vertices[std::size_t (i)];
        const Point3& b = vertices[std::size_t ((i + 1) % vertexCount)];
        // The edge is turned a quarter turn left, so normals face inward only when corners run
        // counterclockwise. An edge from (0,0) to (4,0) gives (0,1), matching the floor and
        // ceiling normals, which also point into the room.
        const Point3 n = unitVector ({ a.y - b.y, b.x - a.x, 0.0 });
        planes[std::size_t (i)] = { n.x, n.y, n.z, n.dot (a) };
        surfaceKinds[std::size_t (i)] = wall;
        absorption[std::size_t (i)] = wallAbsorption;
    }

    const auto floorIndex = std::size_t (vertexCount);
    planes[floorIndex] = { 0.0, 0.0, 1.0, 0.0 };
    surfaceKinds[floorIndex] = floorSurface;
    absorption[floorIndex] = floorAbsorption;
    planes[floorIndex + 1] = { 0.0, 0.0, -1.0, -height };
    surfaceKinds[floorIndex + 1] = ceilingSurface;
    absorption[floorIndex + 1] = ceilingAbsorption;

    // Brightness tilts absorption from 1 kHz up; the bands to 500 Hz never change.
    constexpr std::array<double, kBandCount> exponents { 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0 };
    // Zero leaves absorption unchanged. Brightness 1 gives 0.5, halving absorption from 2 kHz up
    // and scaling 1 kHz by about 0.71; brightness -1 gives 1.8.
    const double base = brightness >= 0.0 ? 1.0 - 0.5 * brightness : 1.0 - 0.8 * brightness;

    std::array<float, kBandCount> tilt {};
    for (std::size_t b = 0; b < std::size_t (kBandCount); ++b)
        tilt[b] = float (std::pow (base, exponents[b]));

    for (std::size_t p = 0; p < std::size_t (planeCount); ++p)
        for (std::size_t b = 0; b < std::size_t (kBandCount); ++b)
        {
            // The cap keeps the square root real when a dark setting pushes absorption past 1.
            // Absorption is an energy fraction, so the root yields an amplitude factor, at least
            // about 0.22.
            const float a = std::min (tilt[b] * absorption[p][b], 0.95f);
            absorption[p][b] = a;
            reflectance[p][b] = std::sqrt (1.0f - a);
        }

    double twiceArea = 0.0;
    double perimeter = 0.0;
    std::array<double, maxVertices> edgeLengths {};
    for (int i = 0; i < vertexCount; ++i)
    {
        const Point3& a = vertices[std::size_t (i)];
        const Point3& b = vertices[std::size_t ((i + 1) % vertexCount)];
        twiceArea += a.x * b.y - b.x * a.y;
        edgeLengths[std::size_t (i)] = (b - a).length();
        perimeter += edgeLengths[std::size_t (i)];
    }
    // The signed sum depends on corner direction; taking the magnitude makes the area independent
    // of it.
    const double planArea = std::abs (0.5 * twiceArea);

    volume = height * planArea;
    surfaceArea = 2.0 * planArea + height * perimeter;
    meanFreePath = 4.0 * volume / surfaceArea;
    // Equals five mean free paths plus 12. A 10 by 8 by 3 box has volume 240 and surface 268,
    // giving about 29.9 ms.
    gapMs = 20.0 * volume / surfaceArea + 12.0;
    mixingTimeMs = 0.0117 * volume + 50.1;
    atmosphere = { spec.temperature, spec.humidity, 101.325 };
    // The air depends on the room alone; a size or brightness move keeps it.
    if (airRoom != roomIndex)
    {
        for (std::size_t k = 0; k < std::size_t (kBandCount); ++k)
            bandAirDb[k] = airAbsorptionDb (kOctaveBandCentres[k], atmosphere);
        airDbAt8k = airAbsorptionDb (8000.0, atmosphere);
        airRoom = roomIndex;
    }

    for (std::size_t k = 0; k < std::size_t (kBandCount); ++k)
    {
        double absorptionArea = 0.0;
        for (std::size_t p = 0; p < std::size_t (planeCount); ++p)
        {
            const double area = surfaceKinds[p] == wall ? edgeLengths[p] * height : planArea;
            absorptionArea += double (absorption[p][k]) * area;
        }

        // Converts decibels per metre to an energy decay rate per metre, dividing by about 4.34.
        const double m = bandAirDb[k] / (10.0 / std::log (10.0));
        // Keeps the logarithm below finite as the mean approaches 1.
        const double meanAbsorption = std::min (absorptionArea / surfaceArea, 0.95);
        // The logarithm is negative, so subtracting it adds surface loss to air loss. With volume
        // 240, surface 268, mean absorption 0.2 and no air loss, the result is about 0.65 s.
        decaySeconds[k] = float (0.161 * volume / (4.0 * m * volume - surfaceArea * std::log (1.0 - meanAbsorption)));
    }

    layout = spec.layout;
    // Scaling starts from the fresh copy of the spec, so repeated loads do not compound the size.
    for (double* v : { &layout.centreX, &layout.nearY, &layout.farY, &layout.halfWidth,
                       &layout.sourceHeight, &layout.seatFrontY, &layout.seatBackY, &layout.earHeight })
        *v *= size;

    reflectionOrder = spec.reflectionOrder;
    scattering = spec.scattering;
}

double RoomModel::depthCoordinate (double z) const noexcept
{
    const double L = layout.seatFrontY;
    const double N = layout.nearY;
    const double F = layout.farY;

    if (z <= 0.0)
        return N;

    z = std::min (z, 1.0);
    constexpr double exponent = 0.54;
    const double a = std::pow (N - L, exponent);
    const double b = std::pow (F - L, exponent);
    return L + std::pow (a + (b - a) * z, 1.0 / exponent);
}

// Takes the outermost crossings of the outline at depth y, so a notch between them still counts as
// inside.
void RoomModel::xRangeAt (double y, double margin, double& lo, double& hi) const noexcept
{
    lo = 1e9;
    hi = -1e9;

    for (int i = 0; i < vertexCount; ++i)
    {
        const Point3& a = vertices[std::size_t (i)];
        const Point3& b = vertices[std::size_t ((i + 1) % vertexCount)];
        if (y < std::min (a.y, b.y) || y > std::max (a.y, b.y))
            continue;

        // An edge parallel to x would divide by zero below, so both its ends count.
        if (std::abs (b.y - a.y) < 1e-12)
        {
            lo = std::min (lo, std::min (a.x, b.x));
            hi = std::max (hi, std::max (a.x, b.x));
        }
        else
        {
            const double x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
            lo = std::min (lo, x);
            hi = std::max (hi, x);
        }
    }

    lo += margin;
    hi -= margin;
    // A margin wider than the room collapses the range to its middle: 1 to 2 with margin 0.8 gives
    // 1.5. When no edge is hit, the starting values collapse to 0.
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0;
}

double RoomModel::decayAt (double f) const noexcept
{
    // The negated test also sends a NaN frequency to the first band.
    if (! (f > kOctaveBandCentres.front()))
        return decaySeconds.front();
    if (f > kOctaveBandCentres.back())
        return decaySeconds.back();

    std::size_t high = 1;
    // The two early returns guarantee this stops within the table.
    while (f > kOctaveBandCentres[high])
        ++high;

    const double fLow = kOctaveBandCentres[high - 1];
    const double fHigh = kOctaveBandCentres[high];
    const double tLow = decaySeconds[high - 1];
    const double tHigh = decaySeconds[high];
    // Interpolates along log frequency: at 1.414 times fLow, halfway through an octave, times of
    // 0.8 and 0.6 give 0.7.
    return tLow + (tHigh - tLow) * std::log (f / fLow) / std::log (fHigh / fLow);
}

} // namespace sennwick::engine
