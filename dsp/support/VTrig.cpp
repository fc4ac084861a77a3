#include "dsp/support/VTrig.h"

#include "foundation/VLog.h"

#include <cmath>

namespace VDSP
{
alignas (64) float VTrig::ms_sin_tab[VTrig::kTableSize];
alignas (64) float VTrig::ms_asin_tab[VTrig::kTableSize];
alignas (64) float VTrig::ms_tri_tab[VTrig::kTableSize];
alignas (64) float VTrig::ms_tanh_tab[VTrig::kTanhSize];

void VTrig::init()
{
    const float twoPi = 6.2831855f;
    const float invPi = 0.31830987f;

    for (int i = 0; i < kTableSize; ++i)
    {
        const float phase = static_cast<float> (i) / 2048.0f - 0.5f;
        const float p = phase - std::floor (phase);

        ms_sin_tab[i] = 0.5f * std::sin (twoPi * p);

        // r runs as a triangle between -0.25 and 0.25.
        const float q = p >= 0.75f ? p - 1.0f : p;
        const float r = q >= 0.25f ? 0.5f - q : q;
        const float x = std::fmin (1.0f, std::fmax (-1.0f, 4.0f * r));
        ms_asin_tab[i] = std::asin (x) * invPi;
        ms_tri_tab[i] = 2.0f * r;

        if (std::isnan (ms_asin_tab[i]))
        {
            VFoundation::VLog::Trace ("asin calc fail\n");
            if (std::isnan (ms_sin_tab[i]))
                VFoundation::VLog::Trace ("sin calc fail\n");
        }
        else if (std::isnan (ms_sin_tab[i]))
        {
            VFoundation::VLog::Trace ("sin calc fail\n");
        }
    }

    for (int i = 0; i < kTanhSize; ++i)
        ms_tanh_tab[i] = std::tanh (static_cast<float> (i - 1024) * 0.015625f);
}
} // namespace VDSP
