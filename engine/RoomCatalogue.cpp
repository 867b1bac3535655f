/*
 * Holds the room descriptions and the absorption figures of the materials as constant tables. Each
 * room names its surfaces through mix(), which pairs three material numbers with three weights.
 * Entries are found by position alone, so reordering either table changes what an existing index
 * means.
 */
#include "engine/RoomCatalogue.h"

namespace sennwick::engine
{

namespace
{
    // Material numbers here run from 0 to 14, and the weights of each call in this table add up to
    // 1; nothing checks either. A surface with fewer than three materials gives the spare slots
    // weight 0 but still a valid number, as in mix (4, 12, 12, 0.5f, 0.5f, 0).
    constexpr SurfaceMix mix (int m0, int m1, int m2, float w0, float w1, float w2)
    {
        return { { std::uint8_t (m0), std::uint8_t (m1), std::uint8_t (m2) }, { w0, w1, w2 } };
    }
} // namespace

// The number before each outline must equal its count of corners: 6 for the Concert Hall, 4 for
// the others. Corners are x, y pairs listed counterclockwise from the y = 0 side, and each outline
// is convex. The figure after them is the height, 3.5 m in the Tracking Room.
const std::array<RoomSpec, kRoomCount> kRoomSpecs { {
    { "Tracking Room", "Wood floor, diffusers and a 3.5 m ceiling: the room records are made in.",
      4, { { { 0, 0 }, { 9, 0 }, { 9, 11 }, { 0, 11 } } }, 3.5,
      mix (0, 0, 0, 1, 0, 0), mix (4, 12, 12, 0.5f, 0.5f, 0), mix (2, 11, 3, 0.7f, 0.15f, 0.15f),
      { 4.5, 5.6, 9.9, 3.4, 1.5, 4.2, 1.3, 1.6 }, 21, 45, 3, 0.35f },
    { "Drum Room", "Brick and timber, live and punchy.",
      4, { { { 0, 0 }, { 8, 0 }, { 8, 10 }, { 0, 10 } } }, 4.5,
      mix (0, 0, 0, 1, 0, 0), mix (2, 12, 12, 0.7f, 0.3f, 0), mix (6, 2, 5, 0.5f, 0.35f, 0.15f),
      { 4.0, 5.2, 8.9, 3.0, 1.2, 3.8, 1.3, 1.7 }, 20, 50, 3, 0.25f },
    { "Club", "A low ceiling, brick and a crowd: close and physical.",
      4, { { { 0, 0 }, { 14, 0 }, { 14, 20 }, { 0, 20 } } }, 4.2,
      mix (14, 7, 7, 0.5f, 0.5f, 0), mix (2, 12, 12, 0.5f, 0.5f, 0), mix (6, 10, 2, 0.5f, 0.2f, 0.3f),
      { 7.0, 14.5, 18.8, 5.0, 1.9, 12.5, 2.0, 1.7 }, 24, 55, 3, 0.3f },
    { "Echo Chamber", "A trapezoid chamber in hard plaster: long, smooth and bright.",
      4, { { { 0, 0 }, { 5, 0 }, { 4.3, 7 }, { 0.7, 7 } } }, 3.2,
      mix (7, 7, 7, 1, 0, 0), mix (5, 2, 2, 0.7f, 0.3f, 0), mix (5, 6, 2, 0.75f, 0.15f, 0.1f),
      { 2.5, 4.2, 6.4, 1.5, 1.4, 3.0, 0.8, 1.5 }, 16, 70, 3, 0.1f },
    { "Loft", "Exposed brick, a timber floor and tall windows.",
      4, { { { 0, 0 }, { 12, 0 }, { 12, 16 }, { 0, 16 } } }, 4.5,
      mix (0, 0, 0, 1, 0, 0), mix (1, 12, 12, 0.6f, 0.4f, 0), mix (6, 8, 9, 0.55f, 0.25f, 0.2f),
      { 6.0, 10.0, 15.0, 4.5, 1.5, 8.4, 1.8, 1.6 }, 21, 45, 3, 0.2f },
    { "Concert Hall", "A fan-shaped hall in timber and plaster, full of people.",
      6, { { { 3, 0 }, { 25, 0 }, { 28, 12 }, { 23, 38 }, { 5, 38 }, { 0, 12 } } }, 16,
      mix (14, 0, 0, 0.7f, 0.3f, 0), mix (3, 2, 2, 0.6f, 0.4f, 0), mix (2, 3, 3, 0.6f, 0.4f, 0),
      { 14.0, 29.0, 36.5, 8.0, 2.0, 26.5, 3.0, 2.5 }, 21, 45, 2, 0.4f },
} };

// One row per material number, fifteen in all, so 14 is the last valid one. Values are fractions
// from 0.01 to 0.99.
const std::array<std::array<float, 6>, kMaterialCount> kMaterialAbsorption { {
    { 0.10f, 0.07f, 0.06f, 0.06f, 0.06f, 0.06f },
    { 0.18f, 0.12f, 0.10f, 0.09f, 0.08f, 0.07f },
    { 0.27f, 0.23f, 0.22f, 0.15f, 0.10f, 0.07f },
    { 0.15f, 0.10f, 0.06f, 0.04f, 0.04f, 0.05f },
    { 0.20f, 0.15f, 0.10f, 0.08f, 0.04f, 0.02f },
    { 0.01f, 0.02f, 0.02f, 0.03f, 0.03f, 0.04f },
    { 0.08f, 0.09f, 0.12f, 0.16f, 0.22f, 0.24f },
    { 0.01f, 0.03f, 0.05f, 0.02f, 0.02f, 0.02f },
    { 0.10f, 0.05f, 0.04f, 0.03f, 0.03f, 0.03f },
    { 0.30f, 0.45f, 0.65f, 0.56f, 0.59f, 0.71f },
    { 0.05f, 0.12f, 0.35f, 0.45f, 0.38f, 0.36f },
    { 0.36f, 0.26f, 0.51f, 0.45f, 0.62f, 0.76f },
    { 0.22f, 0.60f, 0.92f, 0.90f, 0.88f, 0.88f },
    { 0.07f, 0.31f, 0.49f, 0.81f, 0.66f, 0.54f },
    { 0.26f, 0.46f, 0.87f, 0.99f, 0.99f, 0.99f },
} };

} // namespace sennwick::engine
