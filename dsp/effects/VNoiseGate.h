#pragma once

// Noise gates keyed by the band-limited input or side-chain: a peak follower
// with hold and hysteresis opens the gate, the gain rises at the attack rate
// and falls at the release rate; "Preview" outputs the filtered key.
//   VNoiseGate    mono:   In1, SideIn1 -> Out1
//   VNoiseGateS   stereo: In1, In2, SideIn1, SideIn2 -> Out1, Out2 (one gate)

#include "dsp/framework/VDSPNode.h"

#include <cstdint>

namespace VDSP
{
struct NoiseGateCommon
{
    enum
    {
        kAttack = 0,
        kHold,
        kRelease,
        kThreshold,
        kSidechain,
        kWetMix,
        kHysteresis,
        kLPFreq,
        kHPFreq,
        kPreview,
        kControls
    };
    static void Init (SPortControlIn* ctl);
    /** The gate's fast log2 of a port value (exponent plus cubic on the mantissa). */
    static float Log2 (float v);

    struct State
    {
        void Reset();
        float offset;
        std::int32_t hold;
        float gain;
        float peak;
        float lp[2];
        float hs[2];
    };
};

class VNoiseGate : public VDSPNodeTmpl<VNoiseGate>
{
    V_DECLARE_CLASS (VNoiseGate)

    VNoiseGate();
    VNoiseGate& operator= (const VNoiseGate& other);
    static const VDSPPortTable<VNoiseGate>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-NoiseGate"; }
    void InitVoices (int count) override;

    class Voice : public VDSPVoiceTmpl<VNoiseGate>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        NoiseGateCommon::State state;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioIn m_side[1] = { SPortAudioIn ("SideIn1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[NoiseGateCommon::kControls];
    SPortControlOut m_env { "GateEnv" };
};

class VNoiseGateS : public VDSPNodeTmpl<VNoiseGateS>
{
    V_DECLARE_CLASS (VNoiseGateS)

    VNoiseGateS();
    VNoiseGateS& operator= (const VNoiseGateS& other);
    static const VDSPPortTable<VNoiseGateS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-NoiseGateS"; }
    void InitVoices (int count) override;

    class Voice : public VDSPVoiceTmpl<VNoiseGateS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        NoiseGateCommon::State state;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioIn m_side[2] = { SPortAudioIn ("SideIn1"), SPortAudioIn ("SideIn2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[NoiseGateCommon::kControls];
    SPortControlOut m_env { "GateEnv" };
};
} // namespace VDSP
