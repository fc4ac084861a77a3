#pragma once

namespace VDSP
{
/** dst[i] = src[i] x g_i with g_0 = start and g_(i+1) = g_i + (end - start) / count.
    Nothing happens when a pointer is null or count is 0; dst may equal src. */
void vfcSIMD_VectorMulRamp_io (float* dst, const float* src, float start, float end, unsigned count);

/** The same operation with the count before the gains. */
void vfcSIMD_VectorMulRamp_io (float* dst, const float* src, unsigned count, float start, float end);
} // namespace VDSP
