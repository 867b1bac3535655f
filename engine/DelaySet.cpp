/*
 * Produces the delay lengths, in samples, for one room, sample rate and channel. generateDelaySet
 * derives a complete set from the room model, picking primes near computed targets and recording
 * them in a used list to avoid repeats. makeDelaySet starts from that set but replaces its long
 * and short lengths with scaled rows of the fixed table, so only the diffuser lengths and the two
 * coefficients of the generated set remain.
 */
#include "engine/DelaySet.h"

#include "engine/RoomModel.h"

#include <algorithm>
#include <cmath>

namespace sennwick::engine
{

namespace
{
    using Row = std::array<int, 16>;
    using RoomRows = std::array<Row, 4>;
} // namespace

// Lengths at 48 kHz, indexed by room and then row: long and short for channel 0, then long and
// short for any other channel. makeDelaySet relies on this row order.
const std::array<std::array<std::array<int, 16>, 4>, 6> kTailDelayPrimes {
    RoomRows {
        Row { 631, 677, 727, 773, 829, 887, 953, 1021, 1097, 1171, 1259, 1361, 1447, 1549, 1657, 1777 },
        Row { 47, 127, 193, 101, 173, 79, 151, 59, 131, 211, 109, 181, 89, 163, 67, 139 },
        Row { 653, 701, 751, 809, 863, 919, 991, 1061, 1129, 1217, 1301, 1399, 1493, 1613, 1709, 1907 },
        Row { 61, 137, 199, 107, 191, 83, 157, 71, 149, 223, 103, 179, 97, 167, 73, 227 },
    },
    RoomRows {
        Row { 691, 739, 787, 853, 907, 971, 1039, 1117, 1193, 1279, 1373, 1471, 1571, 1693, 1811, 1933 },
        Row { 53, 127, 199, 103, 181, 83, 157, 61, 137, 211, 113, 193, 97, 173, 71, 149 },
        Row { 683, 751, 821, 877, 941, 1009, 1069, 1187, 1237, 1319, 1459, 1523, 1627, 1759, 1871, 2203 },
        Row { 47, 139, 191, 109, 179, 89, 167, 67, 151, 223, 107, 227, 101, 163, 73, 233 },
    },
    RoomRows {
        Row { 857, 919, 983, 1051, 1129, 1213, 1297, 1381, 1487, 1597, 1709, 1831, 1951, 2099, 2251, 2411 },
        Row { 53, 139, 227, 113, 199, 89, 179, 67, 151, 239, 131, 211, 103, 191, 79, 167 },
        Row { 821, 953, 1019, 1091, 1171, 1249, 1447, 1429, 1543, 1783, 1747, 2063, 2003, 2179, 2309, 2503 },
        Row { 59, 157, 233, 127, 197, 97, 181, 71, 149, 269, 137, 223, 107, 193, 83, 173 },
    },
    RoomRows {
        Row { 1531, 1637, 1759, 1889, 2017, 2161, 2311, 2477, 2659, 2851, 3049, 3271, 3499, 3761, 4021, 4297 },
        Row { 73, 191, 307, 157, 271, 127, 239, 89, 211, 317, 173, 283, 139, 257, 107, 223 },
        Row { 1583, 1699, 1823, 1951, 2089, 2239, 2399, 2579, 2753, 2953, 3163, 3389, 3613, 3889, 4159, 4457 },
        Row { 83, 197, 269, 163, 277, 131, 251, 97, 199, 331, 181, 311, 137, 263, 113, 229 },
    },
    RoomRows {
        Row { 929, 991, 1063, 1129, 1223, 1307, 1399, 1499, 1607, 1723, 1847, 1979, 2113, 2269, 2437, 2609 },
        Row { 59, 149, 233, 127, 211, 97, 181, 71, 157, 251, 137, 223, 109, 197, 83, 173 },
        Row { 877, 1031, 1103, 1163, 1249, 1361, 1451, 1553, 1663, 1783, 1907, 2039, 2203, 2347, 2503, 2633 },
        Row { 67, 151, 241, 131, 227, 107, 191, 73, 167, 257, 139, 229, 113, 193, 89, 163 },
    },
    RoomRows {
        Row { 2411, 2579, 2767, 2957, 3169, 3391, 3637, 3889, 4177, 4463, 4789, 5119, 5501, 5897, 6311, 6761 },
        Row { 97, 239, 379, 197, 337, 157, 293, 113, 257, 401, 211, 359, 173, 317, 137, 277 },
        Row { 2477, 2663, 2857, 3037, 3271, 3511, 3761, 3917, 4327, 4621, 4957, 5309, 5689, 6091, 6529, 6997 },
        Row { 107, 251, 389, 199, 349, 163, 307, 127, 269, 409, 229, 347, 181, 331, 149, 283 },
    },
};

namespace
{
    // Nearest whole number, halves away from zero.
    int nearest (double v) noexcept { return int (std::round (v)); }

    void markUsed (std::vector<bool>& used, int value)
    {
        if (value >= 0 && std::size_t (value) < used.size())
            used[std::size_t (value)] = true;
    }

    // Values outside the list count as free, because markUsed can't record them.
    bool isFree (const std::vector<bool>& used, int value)
    {
        return value < 0 || std::size_t (value) >= used.size() || ! used[std::size_t (value)];
    }
} // namespace

bool isPrime (int n) noexcept
{
    if (n < 2)
        return false;
    if (n < 4)
        return true;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// Searches outwards from the rounded target, trying the higher candidate first: for 9 it takes 11,
// and 7 only if 11 is used. Results found this way are at least 3. If 4000 steps find nothing, the
// start value is returned unmarked, whether or not it is prime or unused.
int nearestUnusedPrime (double target, std::vector<bool>& used)
{
    const int start = std::max (3, nearest (target));
    const int bitCount = int (used.size());

    for (int k = 0; k < 4000; ++k)
    {
        int c = start + k;
        if (c < bitCount && c > 1 && isPrime (c) && isFree (used, c))
        {
            markUsed (used, c);
            return c;
        }

        c = start - k;
        if (c > 2 && isPrime (c) && isFree (used, c))
        {
            markUsed (used, c);
            return c;
        }
    }

    return start;
}

DelaySet generateDelaySet (std::uint32_t room, double sampleRate, int channel)
{
    RoomModel model;
    model.load (room, 1.0, 0.0);

    double tMax = 0.0;
    for (float t : model.decaySeconds)
        tMax = std::max (tMax, double (t));
    // In milliseconds, as the later factors of 0.001 * sampleRate show. A longest decay of 2 s
    // makes the first term 24.375, so t is 48.75 unless the mean free path gives more.
    const double t = 2.0 * std::max (tMax * 0.15 * 1000.0 * 0.0625 * 1.3, model.meanFreePath / 343.0 * 1000.0);

    // Moves the other channel's targets half a step, so they fall between those of channel 0.
    const double offset = channel != 0 ? 0.5 : 0.0;
    std::vector<bool> used (std::size_t (std::max (0, int (sampleRate * 0.5) + 64)), false);

    // Channel 0's set is generated again and its lengths marked, so the search passes over them.
    // The recursion is one level deep, as channel 0 skips this block.
    if (channel != 0)
    {
        const DelaySet first = generateDelaySet (room, sampleRate, 0);
        for (int v : first.longLengths)
            markUsed (used, v);
        for (int v : first.shortLengths)
            markUsed (used, v);
        for (int v : first.diffuserLengths)
            markUsed (used, v);
    }

    DelaySet set;
    // t cancels out, leaving a ratio of about 2.91. The long targets therefore rise geometrically
    // from 0.55 t towards 1.6 t. With t = 48.75 at 48 kHz the first target is 1287 samples, which
    // gives the prime 1289.
    const double base = (t * 1.6) / (t * 0.55);
    for (int i = 0; i < 16; ++i)
        set.longLengths[std::size_t (i)] = nearestUnusedPrime (std::pow (base, (i + offset) / 15.5) * t * 0.55 * 0.001 * sampleRate, used);

    const double s = std::clamp (std::sqrt (t / 12.0), 0.6, 3.0);
    // 7 and 16 share no factor, so 7 * i % 16 visits each step once in scattered order: 0, 7, 14,
    // 5 and so on. Before scaling by s, the targets lie between 0.7 and 3.1 ms.
    for (int i = 0; i < 16; ++i)
        set.shortLengths[std::size_t (i)] = nearestUnusedPrime (((((7 * i) % 16) + offset) * 2.4 / 15.5 + 0.7) * s * 0.001 * sampleRate, used);

    const double a = std::clamp (t / 24.0, 0.5, 2.0);
    constexpr std::array<double, 4> factors { 1.1, 2.3, 3.7, 5.3 };
    // With a = 1 at 48 kHz, the first target on channel 0 is 52.8 samples, giving 53. Other
    // channels aim 6.5 % higher.
    for (std::size_t k = 0; k < 4; ++k)
        set.diffuserLengths[k] = nearestUnusedPrime ((offset * 0.13 + 1.0) * a * factors[k] * 0.001 * sampleRate, used);

    set.loopCoefficient = 0.5f;
    set.diffuserCoefficient = 0.6f;
    return set;
}

DelaySet makeDelaySet (std::uint32_t room, double sampleRate, int channel)
{
    DelaySet set = generateDelaySet (room, sampleRate, channel);
    const double scale = sampleRate / 48000.0;
    // Rooms above 5 borrow the rows of room 0. This comes after generateDelaySet, which has to see
    // the room as it was passed.
    if (room > 5)
        room = 0;

    const auto& rows = kTailDelayPrimes[room];
    const auto& longRow = rows[channel != 0 ? 2u : 0u];
    const auto& shortRow = rows[channel != 0 ? 3u : 1u];

    // Lengths are made distinct within one row only. The search stops at i because later elements
    // of out still hold generated values. At 44.1 kHz, 631 becomes 580, so scaled lengths need not
    // be prime.
    const auto scaleRow = [scale] (const std::array<int, 16>& row, std::array<int, 16>& out)
    {
        for (std::size_t i = 0; i < 16; ++i)
        {
            int v = std::max (2, nearest (row[i] * scale));
            // Rounding at another rate may collapse two lengths: keep each distinct.
            while (std::find (out.begin(), out.begin() + std::ptrdiff_t (i), v) != out.begin() + std::ptrdiff_t (i))
                ++v;
            out[i] = v;
        }
    };

    scaleRow (longRow, set.longLengths);
    scaleRow (shortRow, set.shortLengths);
    return set;
}

} // namespace sennwick::engine
