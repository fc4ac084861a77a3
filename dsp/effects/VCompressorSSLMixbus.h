#pragma once

// The console bus compressor as nodes: one MixbusComp per voice, enumerated
// attack, ratio and release, a side-chain high-pass, make-up, mix and a
// gain-reduction meter.
//   VCompressorSSLMixbus    mono:   In1, SideChain1 -> Out1
//   VCompressorSSLMixbusS   stereo: In1, In2, SideChain1, SideChain2 -> Out1, Out2

#include "dsp/effects/MixbusComp.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertPitch.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <atomic>

namespace VDSP
{
/** What both classes share: ports, converters' items and the block law. */
struct MixbusPorts
{
    enum
    {
        kThreshold = 0,
        kAttack,
        kRatio,
        kRelease,
        kMakeup,
        kWetMix,
        kIn,
        kExtSidechain,
        kSidechainHP,
        kAnalogLimit,
        kLog,
        kControls
    };
    static void FillRatio (VConvertEnum& e);
    static void FillAttack (VConvertEnum& e);
    static void FillRelease (VConvertEnum& e);
    static float HPFromText (const char* text);
    static void HPToText (float value, char* buf, int bufLen);
};

#define KAVI_MIXBUS_NESTED_CONVERTERS                                                                                 \
    class ConvertRatioMode : public VConvertEnum                                                                       \
    {                                                                                                                  \
        V_DECLARE_CLASS (ConvertRatioMode)                                                                             \
        ConvertRatioMode();                                                                                            \
        static ConvertRatioMode* GetConvertor();                                                                       \
        static std::atomic<VFoundation::VObject*> s_ConvertRatioMode;                                                  \
    };                                                                                                                 \
    class ConvertAttackMode : public VConvertEnum                                                                      \
    {                                                                                                                  \
        V_DECLARE_CLASS (ConvertAttackMode)                                                                            \
        ConvertAttackMode();                                                                                           \
        static ConvertAttackMode* GetConvertor();                                                                      \
        static std::atomic<VFoundation::VObject*> s_ConvertAttackMode;                                                 \
    };                                                                                                                 \
    class ConvertReleaseMode : public VConvertEnum                                                                     \
    {                                                                                                                  \
        V_DECLARE_CLASS (ConvertReleaseMode)                                                                           \
        ConvertReleaseMode();                                                                                          \
        static ConvertReleaseMode* GetConvertor();                                                                     \
        static std::atomic<VFoundation::VObject*> s_ConvertReleaseMode;                                                \
    };                                                                                                                 \
    class VConvertFrequencyHP : public VDSPPortConvert                                                                 \
    {                                                                                                                  \
        V_DECLARE_CLASS (VConvertFrequencyHP)                                                                          \
        VConvertFrequencyHP();                                                                                         \
        const char* GetTypeName() const override { return "Frequency"; }                                               \
        const char* GetTypeDescription() const override { return "(0=0 Hz 100=100 Hz)"; }                             \
        float ConvertFromText (const char* text, float, ConvertType) const override { return MixbusPorts::HPFromText (text); } \
        void ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const override                     \
        {                                                                                                              \
            MixbusPorts::HPToText (value, buf, bufLen);                                                                \
        }                                                                                                              \
    };

class VCompressorSSLMixbus : public VDSPNodeTmpl<VCompressorSSLMixbus>
{
    V_DECLARE_CLASS (VCompressorSSLMixbus)
    KAVI_MIXBUS_NESTED_CONVERTERS

    VCompressorSSLMixbus();
    VCompressorSSLMixbus& operator= (const VCompressorSSLMixbus& other);
    static const VDSPPortTable<VCompressorSSLMixbus>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-CompSSLG"; }
    void PrepareStream (const SongInfo* info) override;

    virtual bool HasDisplayVisualisation() { return true; }
    virtual bool GetDisplayVisualisation (VFoundation::VArray2<float>& curve, int);

    class Voice : public VDSPVoiceTmpl<VCompressorSSLMixbus>
    {
    public:
        virtual ~Voice() = default;
        /** Clears only the meter output; compression in progress carries on. */
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        MixbusComp core;
    };

    static constexpr int kChannels = 1;
    VFoundation::VObjectRef<VConvertDoubleScaled> m_thresholdScale;
    VFoundation::VObjectRef<VConvertDoubleScaled> m_makeupScale;
    VFoundation::VObjectRef<VConvertFrequencyHP> m_hpConvert;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioIn m_side[1] = { SPortAudioIn ("SideChain1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[MixbusPorts::kControls];
    SPortControlOut m_comp { "Comp" };
    VFoundation::VArray1<float> m_scratch;
};

class VCompressorSSLMixbusS : public VDSPNodeTmpl<VCompressorSSLMixbusS>
{
    V_DECLARE_CLASS (VCompressorSSLMixbusS)
    KAVI_MIXBUS_NESTED_CONVERTERS

    VCompressorSSLMixbusS();
    VCompressorSSLMixbusS& operator= (const VCompressorSSLMixbusS& other);
    static const VDSPPortTable<VCompressorSSLMixbusS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-CompSSLGS"; }
    void PrepareStream (const SongInfo* info) override;

    virtual bool HasDisplayVisualisation() { return true; }
    virtual bool GetDisplayVisualisation (VFoundation::VArray2<float>& curve, int);

    class Voice : public VDSPVoiceTmpl<VCompressorSSLMixbusS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        MixbusComp core;
    };

    static constexpr int kChannels = 2;
    VFoundation::VObjectRef<VConvertDoubleScaled> m_thresholdScale;
    VFoundation::VObjectRef<VConvertDoubleScaled> m_makeupScale;
    VFoundation::VObjectRef<VConvertFrequencyHP> m_hpConvert;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioIn m_side[2] = { SPortAudioIn ("SideChain1"), SPortAudioIn ("SideChain2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[MixbusPorts::kControls];
    SPortControlOut m_comp { "Comp" };
    VFoundation::VArray1<float> m_scratch;
};

#undef KAVI_MIXBUS_NESTED_CONVERTERS
} // namespace VDSP
