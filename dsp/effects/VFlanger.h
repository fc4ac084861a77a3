#pragma once

// The flangers: the input plus feedback, soft-clipped and freed of DC, runs
// into a short line; the wet signal is a fixed tap two samples back plus a
// tap swept further back by a smoothed cosine LFO (optionally inverted).
// Each reports its sweep on "TimeOut" (0..1 for 0..20 ms).
//   VFlanger   "Morvantix/FX/A-Flanger"   In1 -> Out1
//   VFlangerS  "Morvantix/FX/A-FlangerS"  In1, In2 -> Out1, Out2

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VFlanger : public VDSPNodeTmpl<VFlanger>
{
    V_DECLARE_CLASS (VFlanger)

    /** "+ve", "-ve". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    enum
    {
        kFreq = 0,
        kDepth,
        kPos,
        kFeedback,
        kMode,
        kWetMix,
        kControls
    };
    VFlanger();
    VFlanger& operator= (const VFlanger& other);
    static const VDSPPortTable<VFlanger>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-Flanger"; }

    class Voice : public VDSPVoiceTmpl<VFlanger>
    {
    public:
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        std::int32_t m_writeIndex = 0;
        float m_halfRange = 2.0f; ///< D
        float m_delay = 0.0f;     ///< G
        float m_dc = 0.0f;        ///< F
        float m_phase = 0.0f;
        VBufferPow2 m_line;
        float m_dcCoeff = 0.0f;
    };

    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[kControls];
    SPortControlOut m_timeOut[1] = { SPortControlOut ("TimeOut") };
};

class VFlangerS : public VDSPNodeTmpl<VFlangerS>
{
    V_DECLARE_CLASS (VFlangerS)

    /** "+ve", "-ve". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    enum
    {
        kFreq = 0,
        kDepth,
        kPos,
        kFeedback,
        kSpread,
        kPhase,
        kMode,
        kWetMix,
        kControls
    };
    VFlangerS();
    VFlangerS& operator= (const VFlangerS& other);
    static const VDSPPortTable<VFlangerS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-FlangerS"; }

    class Voice : public VDSPVoiceTmpl<VFlangerS>
    {
    public:
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        std::int32_t m_writeIndex = 0;
        float m_halfRange = 2.0f;
        float m_delay[2] = {};
        float m_dc[2] = {};
        float m_phase = 0.0f;
        VBufferPow2 m_line[2];
        float m_dcCoeff = 0.0f;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
    SPortControlOut m_timeOut[1] = { SPortControlOut ("TimeOut") };
};
} // namespace VDSP
