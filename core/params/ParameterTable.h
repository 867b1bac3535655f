#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace sennwick::params
{
/** Values of ParameterSpec::kind. Any other value is treated as a float. */
inline constexpr std::int32_t kFloatKind = 0;
inline constexpr std::int32_t kBoolKind = 1;
inline constexpr std::int32_t kIntKind = 2;

/** Values of ParameterSpec::group. */
inline constexpr std::int32_t kPerSource = 0;
inline constexpr std::int32_t kStageWide = 1;

/** One row of the static parameter table. */
struct ParameterSpec
{
    const char* id;            ///< parameter id: key in the parameter tree and in saved states
    const char* name;          ///< display name given to the host
    std::int32_t group;        ///< kPerSource or kStageWide
    std::int32_t kind;         ///< kFloatKind, kBoolKind or kIntKind
    float min;                 ///< lowest plain value
    float max;                 ///< highest plain value
    float defaultValue;        ///< default plain value
    float step;                ///< snapping interval of a float (0 = continuous)
    std::uint8_t automatable;  ///< non-zero: the host may automate it
    std::uint8_t keptInState;  ///< zero: left out of saved states, reset to default on restore
};

inline constexpr int kNumParameters = 18;

/** The 18 host parameters. Their order is also the order of the processor's cached values. */
inline constexpr std::array<ParameterSpec, kNumParameters> kParameterSpecs { {
    { "x",         "Position X",     kPerSource, kFloatKind,  -1.0f,   1.0f,   0.0f, 0.0f, 1, 1 },
    { "z",         "Depth",          kPerSource, kFloatKind,   0.0f,   1.0f,   0.1f, 0.0f, 1, 1 },
    { "width",     "Width",          kPerSource, kFloatKind,   0.0f, 100.0f, 100.0f, 0.1f, 1, 1 },
    { "aim",       "Aim",            kPerSource, kFloatKind,   0.0f, 100.0f,   0.0f, 0.1f, 1, 1 },
    { "levelLock", "Level Lock",     kPerSource, kBoolKind,    0.0f,   1.0f,   0.0f, 1.0f, 1, 1 },
    { "air",       "Air",            kPerSource, kFloatKind,   0.0f, 200.0f, 100.0f, 0.1f, 1, 1 },
    { "erTrim",    "Reflections",    kPerSource, kFloatKind, -30.0f,   6.0f,   0.0f, 0.1f, 1, 1 },
    { "tailTrim",  "Room Send",      kPerSource, kFloatKind, -30.0f,   6.0f,   0.0f, 0.1f, 1, 1 },
    { "output",    "Output",         kPerSource, kFloatKind, -24.0f,  12.0f,   0.0f, 0.1f, 1, 1 },
    { "tailMode",  "Tail Mode",      kPerSource, kIntKind,     0.0f,   3.0f,   0.0f, 1.0f, 0, 1 },
    { "monitor",   "Monitor",        kPerSource, kIntKind,     0.0f,   7.0f,   0.0f, 1.0f, 0, 0 },
    { "room",      "Room",           kStageWide, kIntKind,     0.0f,  15.0f,   0.0f, 1.0f, 1, 1 },
    { "size",      "Room Size",      kStageWide, kFloatKind,  70.0f, 140.0f, 100.0f, 0.1f, 1, 1 },
    { "bright",    "Brightness",     kStageWide, kFloatKind,-100.0f, 100.0f,   0.0f, 0.1f, 1, 1 },
    { "amount",    "Room Amount",    kStageWide, kFloatKind,   0.0f, 100.0f,  20.0f, 0.1f, 1, 1 },
    { "seat",      "Listener Seat",  kStageWide, kFloatKind,   0.0f, 100.0f,  30.0f, 0.1f, 1, 1 },
    { "array",     "Listener Array", kStageWide, kIntKind,     0.0f,   7.0f,   0.0f, 1.0f, 0, 1 },
    { "bypass",    "Bypass",         kPerSource, kBoolKind,    0.0f,   1.0f,   0.0f, 1.0f, 1, 1 },
} };

/** The row index of id in kParameterSpecs (exact, case-sensitive), or -1. Usable at compile
    time, so callers can name a row without repeating the table order. */
constexpr int parameterIndex (std::string_view id) noexcept
{
    for (int i = 0; i < kNumParameters; ++i)
        if (id == kParameterSpecs[(size_t) i].id)
            return i;
    return -1;
}

/** The row whose id equals id exactly (case-sensitive), or nullptr. */
constexpr const ParameterSpec* findParameterSpec (std::string_view id) noexcept
{
    const auto index = parameterIndex (id);
    return index < 0 ? nullptr : &kParameterSpecs[(size_t) index];
}

/** FNV-1a-32 over the bytes of id: the key by which commands name a parameter. */
constexpr std::uint32_t parameterKey (std::string_view id) noexcept
{
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : id)
        hash = (hash ^ static_cast<std::uint8_t> (c)) * 0x01000193u;
    return hash;
}

/** v limited to the row's range; a NaN gives the row's lower bound. */
inline float clampToRow (const ParameterSpec& row, float v) noexcept
{
    // Written so that every comparison with a NaN falls through to min.
    if (v <= row.max)
        return v >= row.min ? v : row.min;
    return std::isnan (v) ? row.min : row.max;
}

/** A plain value as 0 .. 1 of the row's linear range; a NaN gives 0. */
inline float normalise (const ParameterSpec& row, float plain) noexcept
{
    return (clampToRow (row, plain) - row.min) / (row.max - row.min);
}
} // namespace sennwick::params
