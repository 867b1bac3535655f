#pragma once

#include <experimental/simd>

namespace sennwick::engine
{

/** Four floats worked on at once. Every operation is the lane-wise IEEE operation that the
    scalar code does, so a loop that keeps the scalar order of operations gives the same bits;
    with the x86-64 baseline (SSE2) and no contraction the bits do not depend on the CPU. */
using Float4 = std::experimental::simd<float, std::experimental::simd_abi::deduce_t<float, 4>>;
static_assert (Float4::size() == 4);

/** Two doubles worked on at once, on the same terms. */
using Double2 = std::experimental::simd<double, std::experimental::simd_abi::deduce_t<double, 2>>;
static_assert (Double2::size() == 2);

inline Float4 load4 (const float* p) noexcept { return Float4 (p, std::experimental::element_aligned); }
inline void store4 (const Float4& v, float* p) noexcept { v.copy_to (p, std::experimental::element_aligned); }

/** Transposes four rows of four in place: r[i][j] becomes r[j][i]. */
inline void transpose4 (Float4& r0, Float4& r1, Float4& r2, Float4& r3) noexcept
{
    using Raw = float __attribute__ ((vector_size (16)));
#if defined(__clang__)
    #define SENNWICK_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shufflevector (a, b, i0, i1, i2, i3)
#else
    using Index = int __attribute__ ((vector_size (16)));
    #define SENNWICK_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shuffle (a, b, Index { i0, i1, i2, i3 })
#endif
    const Raw a = static_cast<Raw> (r0), b = static_cast<Raw> (r1), c = static_cast<Raw> (r2), d = static_cast<Raw> (r3);
    const Raw ab0 = SENNWICK_SHUFFLE (a, b, 0, 4, 1, 5), ab1 = SENNWICK_SHUFFLE (a, b, 2, 6, 3, 7);
    const Raw cd0 = SENNWICK_SHUFFLE (c, d, 0, 4, 1, 5), cd1 = SENNWICK_SHUFFLE (c, d, 2, 6, 3, 7);
    r0 = Float4 (SENNWICK_SHUFFLE (ab0, cd0, 0, 1, 4, 5));
    r1 = Float4 (SENNWICK_SHUFFLE (ab0, cd0, 2, 3, 6, 7));
    r2 = Float4 (SENNWICK_SHUFFLE (ab1, cd1, 0, 1, 4, 5));
    r3 = Float4 (SENNWICK_SHUFFLE (ab1, cd1, 2, 3, 6, 7));
#undef SENNWICK_SHUFFLE
}

} // namespace sennwick::engine
