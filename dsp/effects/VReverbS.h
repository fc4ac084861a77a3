#pragma once

// The small stereo reverb "Morvantix/FX/A-ReverbS": per channel eight
// feedback combs with a one-pole low-pass in each loop, summed into four
// all-passes in series. "Pinch" shortens the combs, "Squeeze" pulls every
// line toward one common length and "Freeze" holds the sound.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VDSPNode.h"

#include <cstdint>

namespace VDSP
{
class VReverbS : public VDSPNodeTmpl<VReverbS>
{
    V_DECLARE_CLASS (VReverbS)

    enum
    {
        kSize = 0,
        kDecayTime,
        kDamp,
        kPinch,
        kSqueeze,
        kFreeze,
        kWetMix,
        kControls
    };
    static constexpr int kCombs = 16;
    static constexpr int kAllPasses = 8;

    VReverbS();
    VReverbS& operator= (const VReverbS& other);
    static const VDSPPortTable<VReverbS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-ReverbS"; }

    class Voice : public VDSPVoiceTmpl<VReverbS>
    {
    public:
        virtual ~Voice() = default;
        /** Sizes the lines for five seconds at the context's rate, then resets. */
        virtual void PrepareStream (const SongInfo* info);
        /** Clears every line and state; the sizes stay those of the preparation. */
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        /** Line lengths for size factor u, pinch p and squeeze q at rate fs. */
        void ComputeLengths (float u, float p, float q, float fs);

        float m_u = 0.0f, m_p = 0.0f, m_q = 0.0f;
        /** False until the lengths match the cached u, p, q (after creation and reset). */
        bool m_lengthsValid = false;
        float m_maxTime = 5.0f;
        VBufferPow2 m_comb[kCombs];
        std::int32_t m_combLength[kCombs] = {};
        float m_combState[kCombs] = {};
        VBufferPow2 m_allPass[kAllPasses];
        std::int32_t m_allPassLength[kAllPasses] = {};
        std::int32_t m_writeIndex = 0;
        float m_damping = 0.0f;
        float m_inputGain = 0.0f;
        float m_feedback = 0.0f;
        float m_g = 0.0f;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("AudIn1"), SPortAudioIn ("AudIn2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("AudOut1"), SPortAudioOut ("AudOut2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
