#pragma once

// The 1176-style channel compressor as nodes: one Urei1176Comp per voice,
// the circuit parameters from the ports once per block, and a gain meter.
//   VCompressorUrei1176    mono:   In1 -> Out1
//   VCompressorUrei1176S   stereo: In1, In2 -> Out1, Out2 (one shared detector)

#include "dsp/effects/Urei1176Comp.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertPitch.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <atomic>

namespace VDSP
{
/** What both classes share: the ports, the per-block parameter law and the
    display sketch. */
struct Urei1176Ports
{
    enum
    {
        kInput = 0,
        kAttack,
        kRelease,
        kQ,
        kAsym,
        kRatio,
        kOutput,
        kWetMix,
        kIn,
        kControls
    };
    /** Declares the nine control inputs; `q` is the node's own scaled converter. */
    static void Init (SPortControlIn* ctl, VDSPPortConvert* ratio, VDSPPortConvert* q);
    /** The circuit parameters of voice v from the ports. */
    static void Apply (const SPortControlIn* ctl, int v, const SongInfo* info, Urei1176Comp& core);
    /** Row 0: x = i / n; row 1: the static transfer sketch of the voice. */
    static bool Sketch (const SPortControlIn* ctl, int v, VFoundation::VArray2<float>& curve);
};

//==============================================================================
class VCompressorUrei1176 : public VDSPNodeTmpl<VCompressorUrei1176>
{
    V_DECLARE_CLASS (VCompressorUrei1176)

    /** Ratio positions "4", "8", "12", "20", "Nuke". */
    class ConvertRatioMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertRatioMode)
        ConvertRatioMode();
        static ConvertRatioMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_conv;
    };
    /** High-pass frequency text: "Off" at 20 Hz and below. */
    class VConvertFrequencyHP : public VDSPPortConvert
    {
        V_DECLARE_CLASS (VConvertFrequencyHP)
        VConvertFrequencyHP();
        const char* GetTypeName() const override { return "Frequency"; }
        const char* GetTypeDescription() const override { return "(0=0 Hz 100=100 Hz)"; }
        float ConvertFromText (const char* text, float mode, ConvertType type) const override;
        void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;
    };

    VCompressorUrei1176();
    VCompressorUrei1176& operator= (const VCompressorUrei1176& other);
    static const VDSPPortTable<VCompressorUrei1176>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-CompUrei1176"; }
    void InitVoices (int count) override;
    void PrepareStream (const SongInfo* info) override;

    virtual bool HasDisplayVisualisation() { return true; }
    virtual bool GetDisplayVisualisation (VFoundation::VArray2<float>& curve, int);

    class Voice : public VDSPVoiceTmpl<VCompressorUrei1176>
    {
    public:
        virtual ~Voice() = default;
        /** The circuit state survives a reset. */
        virtual void Reset() {}
        virtual void ProcessBuffer (const SongInfo* info);
        Urei1176Comp core;
    };

    static constexpr int kChannels = 1;
    VFoundation::VObjectRef<VConvertDoubleScaled> m_scaled;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[Urei1176Ports::kControls];
    SPortControlOut m_meter { "Meter" };
    /** Runs of one voice when the node holds several (sized at stream preparation). */
    VFoundation::VArray1<float> m_scratch;
};

//==============================================================================
class VCompressorUrei1176S : public VDSPNodeTmpl<VCompressorUrei1176S>
{
    V_DECLARE_CLASS (VCompressorUrei1176S)

    class ConvertRatioMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertRatioMode)
        ConvertRatioMode();
        static ConvertRatioMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_conv;
    };
    class VConvertFrequencyHP : public VDSPPortConvert
    {
        V_DECLARE_CLASS (VConvertFrequencyHP)
        VConvertFrequencyHP();
        const char* GetTypeName() const override { return "Frequency"; }
        const char* GetTypeDescription() const override { return "(0=0 Hz 100=100 Hz)"; }
        float ConvertFromText (const char* text, float mode, ConvertType type) const override;
        void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;
    };

    VCompressorUrei1176S();
    VCompressorUrei1176S& operator= (const VCompressorUrei1176S& other);
    static const VDSPPortTable<VCompressorUrei1176S>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-CompUrei1176S"; }
    void InitVoices (int count) override;
    void PrepareStream (const SongInfo* info) override;

    virtual bool HasDisplayVisualisation() { return true; }
    virtual bool GetDisplayVisualisation (VFoundation::VArray2<float>& curve, int);

    class Voice : public VDSPVoiceTmpl<VCompressorUrei1176S>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() {}
        virtual void ProcessBuffer (const SongInfo* info);
        Urei1176Comp core;
    };

    static constexpr int kChannels = 2;
    VFoundation::VObjectRef<VConvertDoubleScaled> m_scaled;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[Urei1176Ports::kControls];
    SPortControlOut m_meter { "Meter" };
    /** Runs of one voice when the node holds several (sized at stream preparation). */
    VFoundation::VArray1<float> m_scratch;
};
} // namespace VDSP
