#pragma once

// The analogue-style stereo chorus "Morvantix/FXAnalog/A-ChorusLirenth" with
// six fixed circuits named by year: two or three modulated taps on one line,
// per-mode LFO shapes, rates and delay ranges, fixed tone filters per tap,
// a per-mode input gain and, in three modes, feedback of the wet signal.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VChorusLirenth : public VDSPNodeTmpl<VChorusLirenth>
{
    V_DECLARE_CLASS (VChorusLirenth)

    /** "1975" .. "1986". */
    class ConvertChorusMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertChorusMode)
        ConvertChorusMode();
        VFoundation::VObject* Copy() const override { return new ConvertChorusMode (*this); }
        static ConvertChorusMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertChorusMode;
    };

    enum
    {
        kPower = 0,
        kMode,
        kSpeed,
        kSpread,
        kBright,
        kWetMix,
        kControls
    };
    static constexpr int kModes = 6;
    static constexpr int kTableLength = 1029;

    VChorusLirenth();
    VChorusLirenth& operator= (const VChorusLirenth& other);
    static const VDSPPortTable<VChorusLirenth>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-ChorusLirenth"; }

    /** The LFO shape of a mode at phase p (0..1), interpolated. */
    float Lookup (int mode, float p) const;

    class Voice : public VDSPVoiceTmpl<VChorusLirenth>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void PrepareStream (const SongInfo* info);
        virtual void SetMode (int mode, const SongInfo* info);
        virtual void ProcessBuffer (const SongInfo* info);
        /** The target delay (samples) of tap j at the current phases. */
        float Target (int j) const;

        std::int32_t m_mode = -1;
        bool m_power = false;
        std::int32_t m_writeIndex = 0;
        float m_p[6] = {};
        float m_cdc = 0.0f, m_ct1 = 0.0f, m_ct2 = 0.0f, m_F = 0.0f, m_Q = 0.0f;
        float m_s[3] = {};
        float m_D[3] = {};
        float m_z[3] = {};
        float m_t1[3] = {};
        float m_t2[3] = {};
        float m_bp[3] = {};
        float m_lp[3] = {};
        float m_A[3] = {};
        float m_B[3] = {};
        std::uint32_t m_rand[3] = {};
        VFoundation::VArray1<float> m_noise[3];
        VBufferPow2 m_line;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
    float m_tables[kModes][kTableLength] = {};
};
} // namespace VDSP
