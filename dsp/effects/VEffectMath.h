#pragma once

// Small helpers shared by the tone and dynamics effect nodes: the fast power
// of two, enumeration and switch reading, a floating-point environment guard
// for code that must round to nearest, and buffer helpers.

#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/nodes/VSourceMath.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace VDSP
{
namespace EffectMath
{
    /** Fast 2^x: x clamped to [-126, 126], floor split, cubic polynomial on the
        fraction. Independent of the rounding mode. */
    inline float Pow2 (float x) { return SourceMath::Exp2Cubic (x); }

    /** A switch is on at 0.5 or more (a NaN is off). */
    inline bool IsOn (float v) { return v >= 0.5f; }

    /** The item an enumeration value selects: nearest index, halves upward,
        clamped to 0 .. count - 1; a NaN selects item 0. */
    inline int EnumIndex (float v, int count)
    {
        if (! (v >= 0.0f))
            return 0;
        const float hi = static_cast<float> (count - 1);
        return SourceMath::FloorToInt ((v < hi ? v : hi) + 0.5f);
    }

    /** x, or 0 when x is not finite. */
    inline float Finite (float x) { return std::isfinite (x) ? x : 0.0f; }

    /** Saves the whole floating-point environment, rounds to nearest until
        destroyed, then restores what was saved. */
    class ScopedRoundNearest
    {
    public:
        ScopedRoundNearest()
        {
            std::fegetenv (&m_saved);
            std::fesetround (FE_TONEAREST);
        }
        ~ScopedRoundNearest() { std::fesetenv (&m_saved); }
        ScopedRoundNearest (const ScopedRoundNearest&) = delete;
        ScopedRoundNearest& operator= (const ScopedRoundNearest&) = delete;

    private:
        std::fenv_t m_saved;
    };

    /** The samples of the current block, never beyond the largest block. */
    inline int BlockSamples (const SongInfo* info)
    {
        const int n = info->m_blockLength;
        return n < 0 ? 0 : (n > info->m_blockLengthMax ? info->m_blockLengthMax : n);
    }

    /** An input's buffer, or null when it has none or holds the shared silent
        buffer (which no node may write). */
    inline const float* ConnectedInput (const SPortAudioIn& port, const SongInfo* info)
    {
        const float* p = port.m_input;
        if (p != nullptr && info != nullptr && p == info->m_silentBuffer.Data())
            return nullptr;
        return p;
    }

    /** An input's buffer, or the silent buffer when it has none. */
    inline const float* InputOrSilence (const SPortAudioIn& port, const SongInfo* info)
    {
        if (port.m_input != nullptr)
            return port.m_input;
        return info != nullptr ? info->m_silentBuffer.Data() : nullptr;
    }
} // namespace EffectMath
} // namespace VDSP
