#pragma once

// The choruses: one delay line read by four taps around a 15 ms centre,
// each tap offset by a gliding random value plus a quarter-cycle-shifted sine
// LFO, scaled by the depth, and mixed with the dry signal.
//   VChorusS  "Morvantix/FX/A-ChorusS"  In1, In2 -> Out1, Out2
//   VChorus   "Morvantix/FX/A-Chorus"   In1 -> Out1

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VDSPNode.h"

#include <cstdint>

namespace VDSP
{
/** The state both choruses share. */
struct ChorusVoiceState
{
    std::int32_t m_writeIndex = 0;
    float m_centre = 2.0f;      ///< M, samples
    float m_depth = 0.0f;       ///< E, samples
    float m_depthCoeff = 0.0f;  ///< cE
    float m_phase = 0.0f;       ///< p
    std::uint32_t m_rand = 0;   ///< generator state
    float m_glide = 0.0f;       ///< g
    float m_current[4] = {};    ///< r0..r3
    float m_target[4] = {};     ///< q0..q3
    float m_increment[4] = {};  ///< k0..k3
    float m_lastStep = 0.0f;    ///< o_last
    VBufferPow2 m_line;
    /** The farthest a tap may reach back (samples); set with the line. */
    float m_maxReach = 0.0f;

    void DrawFour (float* into);
    /** Sizes the line for twice the centre delay and at least for the
        deepest tap the depth allows; always clears it. */
    void SizeLine (std::int64_t n);
};

class VChorusS : public VDSPNodeTmpl<VChorusS>
{
    V_DECLARE_CLASS (VChorusS)

    enum
    {
        kFreq = 0,
        kDepth,
        kSpread,
        kWetMix,
        kControls
    };
    VChorusS();
    VChorusS& operator= (const VChorusS& other);
    static const VDSPPortTable<VChorusS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-ChorusS"; }

    class Voice : public VDSPVoiceTmpl<VChorusS>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        ChorusVoiceState m_s;
        float m_wet = 1.0f;
        float m_spread = 0.0f;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};

class VChorus : public VDSPNodeTmpl<VChorus>
{
    V_DECLARE_CLASS (VChorus)

    enum
    {
        kFreq = 0,
        kDepth,
        kWetMix,
        kControls
    };
    VChorus();
    VChorus& operator= (const VChorus& other);
    static const VDSPPortTable<VChorus>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-Chorus"; }

    class Voice : public VDSPVoiceTmpl<VChorus>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        ChorusVoiceState m_s;
        float m_wet = 1.0f;
    };

    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
