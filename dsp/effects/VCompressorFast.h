#pragma once

// Plain feed-forward compressors: a peak detector with attack and release
// that never falls below the threshold, a decibel-domain gain computer, an
// optional side-chain, output gain and a dry/wet mix.
//   VCompressorFast    mono:   In1, Sidechain1 -> Out1
//   VCompressorFastS   stereo: In1, In2, Sidechain1, Sidechain2 -> Out1, Out2
//                      (one gain from the louder channel, applied to both)

#include "dsp/framework/VDSPNode.h"

namespace VDSP
{
/** What both classes share: the control ports and a voice's state. */
struct FastCompCommon
{
    enum
    {
        kAttack = 0,
        kRelease,
        kThreshold,
        kInGain,
        kOutGain,
        kWetMix,
        kRatio,
        kSidechain,
        kControls
    };
    static void Init (SPortControlIn* ctl);

    struct State
    {
        /** Envelope 0.25, gain 1, threshold 0.25, gains 1, mix 1, ratio 2. */
        void Reset();
        float envelope;
        float gain;
        float threshold;
        float inGain;
        float outGain;
        float mix;
        float ratio;
        float meter;
    };
};

class VCompressorFast : public VDSPNodeTmpl<VCompressorFast>
{
    V_DECLARE_CLASS (VCompressorFast)

    VCompressorFast();
    VCompressorFast& operator= (const VCompressorFast& other);
    static const VDSPPortTable<VCompressorFast>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Dyn/CorA-Compressor F"; }

    class Voice : public VDSPVoiceTmpl<VCompressorFast>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        FastCompCommon::State state;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioIn m_side[1] = { SPortAudioIn ("Sidechain1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[FastCompCommon::kControls];
    SPortControlOut m_meter { "Meter" };
};

class VCompressorFastS : public VDSPNodeTmpl<VCompressorFastS>
{
    V_DECLARE_CLASS (VCompressorFastS)

    VCompressorFastS();
    VCompressorFastS& operator= (const VCompressorFastS& other);
    static const VDSPPortTable<VCompressorFastS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Dyn/CorA-Compressor FS"; }

    class Voice : public VDSPVoiceTmpl<VCompressorFastS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        FastCompCommon::State state;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioIn m_side[2] = { SPortAudioIn ("Sidechain1"), SPortAudioIn ("Sidechain2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[FastCompCommon::kControls];
    SPortControlOut m_meter { "Meter" };
};
} // namespace VDSP
