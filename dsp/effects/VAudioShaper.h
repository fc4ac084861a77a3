#pragma once

// The band shaper (drive): a band cut out by a one-pole low-pass and
// high-pass is driven into one of four curves, tone-filtered, and added back
// to the untouched rest with its own gains; a slow DC blocker and a wet/dry
// mix follow.
//   VAudioShaper    mono:   In1 -> Out1
//   VAudioShaperS   stereo: In1, In2 -> Out1, Out2

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>

namespace VDSP
{
struct ShaperCommon
{
    enum
    {
        kMode = 0,
        kDrive,
        kLPFreq,
        kHPFreq,
        kDirty,
        kClean,
        kTone,
        kWetMix,
        kControls
    };
    static void Init (SPortControlIn* ctl, VDSPPortConvert* mode);
    static void FillModes (VConvertEnum& e);

    /** The four curves: 0 Diode, 1 Ota (table lookups), 2 OpAmp, 3 HalfRect. */
    static float Curve (int mode, float s);
    /** Knee: odd, slope 1 at 0, reaching +-1 with zero slope at +-2. */
    static float Knee (float t);
    /** Linear lookup in a 2049-entry curve table at s (entry i at (i - 1024) / 32). */
    static float TableLookup (const float* table, float s);

    struct State
    {
        /** Filter and DC states to 0; drive 0, dirty, clean and wet 1. */
        void Reset();
        float offset;
        float dcCoeff;
        float lp[2], hs[2], dc[2], tone[2];
        float drive, dirty, clean, wet;
    };
};

class VAudioShaper : public VDSPNodeTmpl<VAudioShaper>
{
    V_DECLARE_CLASS (VAudioShaper)

    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    VAudioShaper();
    VAudioShaper& operator= (const VAudioShaper& other);
    static const VDSPPortTable<VAudioShaper>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Shaper/A-Shaper"; }
    void InitVoices (int count) override;

    class Voice : public VDSPVoiceTmpl<VAudioShaper>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        ShaperCommon::State state;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[ShaperCommon::kControls];
};

class VAudioShaperS : public VDSPNodeTmpl<VAudioShaperS>
{
    V_DECLARE_CLASS (VAudioShaperS)

    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    VAudioShaperS();
    VAudioShaperS& operator= (const VAudioShaperS& other);
    static const VDSPPortTable<VAudioShaperS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Shaper/A-ShaperS"; }
    void InitVoices (int count) override;

    class Voice : public VDSPVoiceTmpl<VAudioShaperS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        ShaperCommon::State state;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[ShaperCommon::kControls];
};
} // namespace VDSP
