#include "dsp/support/VVectorOps.h"

namespace VDSP
{
void vfcSIMD_VectorMulRamp_io (float* dst, const float* src, float start, float end, unsigned count)
{
    if (dst == nullptr || src == nullptr || count == 0)
        return;

    const float step = (end - start) / static_cast<float> (count);
    const float step4 = step * 4.0f;
    float g[4];
    g[0] = start;
    g[1] = g[0] + step;
    g[2] = g[1] + step;
    g[3] = g[2] + step;

    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            dst[i + k] = src[i + k] * g[k];
            g[k] += step4;
        }
    }
    float gain = g[0];
    for (; i < count; ++i)
    {
        dst[i] = src[i] * gain;
        gain += step;
    }
}

void vfcSIMD_VectorMulRamp_io (float* dst, const float* src, unsigned count, float start, float end)
{
    vfcSIMD_VectorMulRamp_io (dst, src, start, end, count);
}
} // namespace VDSP
