#include "bench/YardstickFdn.h"

#include <cmath>

namespace sennwick::bench
{
namespace
{
template <int span>
inline void hadamardStage (float* v) noexcept
{
    for (int i = 0; i < YardstickFdn::lineCount; i += 2 * span)
        for (int j = i; j < i + span; ++j)
        {
            const float a = v[j], b = v[j + span];
            v[j] = a + b;
            v[j + span] = a - b;
        }
}
} // namespace

YardstickFdn::YardstickFdn (double sampleRate)
{
    // Lengths between about 13 and 47 ms; each line starts at an odd offset (a gap of
    // 16 floats plus a few) so that no two lines' read positions share a cache set.
    int offset = 0;
    for (int i = 0; i < lineCount; ++i)
    {
        length[size_t (i)] = int (sampleRate * (0.013 + 0.034 * double (i) / (lineCount - 1))) + 37 * i + 1;
        start[size_t (i)] = offset;
        offset += length[size_t (i)] + 16 + 3 * i;
        gain[size_t (i)] = float (std::pow (10.0, -3.0 * length[size_t (i)] / (2.0 * sampleRate))); // ~2 s decay
    }
    memory.assign (size_t (offset), 0.0f);
}

void YardstickFdn::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    float* const m = memory.data();
    // Local copies: the compiler cannot tell that the line memory does not alias them.
    auto st = state;
    auto pos = position;
    const auto g = gain;
    const auto len = length;
    const auto base = start;
    const float damp = damping;

    for (int k = 0; k < n; ++k)
    {
        float v[lineCount];
        for (int i = 0; i < lineCount; ++i)
        {
            const float y = m[base[size_t (i)] + pos[size_t (i)]];
            st[size_t (i)] = y + (st[size_t (i)] - y) * damp;
            v[i] = st[size_t (i)] * g[size_t (i)];
        }

        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < lineCount; i += 2)
        {
            l += v[i];
            r += v[i + 1];
        }
        outL[k] = 0.25f * l;
        outR[k] = 0.25f * r;

        // Unnormalised fast Walsh-Hadamard transform; the 1/4 below makes it orthonormal.
        hadamardStage<1> (v);
        hadamardStage<2> (v);
        hadamardStage<4> (v);
        hadamardStage<8> (v);

        const float in[2] = { 0.25f * inL[k], 0.25f * inR[k] };
        for (int i = 0; i < lineCount; ++i)
        {
            int& p = pos[size_t (i)];
            m[base[size_t (i)] + p] = 0.25f * v[i] + in[i & 1];
            p = p + 1 == len[size_t (i)] ? 0 : p + 1;
        }
    }

    state = st;
    position = pos;
}

} // namespace sennwick::bench
