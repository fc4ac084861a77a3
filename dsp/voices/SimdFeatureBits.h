#pragma once

namespace VDSP
{
/** Bits of the instruction sets a translation unit was compiled with. */
enum SimdFeatureBits
{
    kSimdFeatureSSE2 = 1 << 0,
    kSimdFeatureSSE3 = 1 << 1,
    kSimdFeatureSSE41 = 1 << 2,
    kSimdFeatureAVX = 1 << 3,
    kSimdFeatureAVX2 = 1 << 4,
    kSimdFeatureFMA = 1 << 5
};
} // namespace VDSP
