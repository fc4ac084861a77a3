#pragma once

// The phase-modulation array "Morvantix/FX/A-PhaseArrayS": up to four sine
// oscillators around "Pitch" whose phases the input bends and whose level
// follows the input's envelope, mixed with the dry signal.

#include "dsp/effects/VDelayTempo.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>

namespace VDSP
{
class VPhaseArray : public VDSPNodeTmpl<VPhaseArray>
{
    V_DECLARE_CLASS (VPhaseArray)

    /** "A", "B", "C": how "Spread" detunes the oscillators. */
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
        kWetMix = 0,
        kPitch,
        kMode,
        kStack,
        kWidth,
        kSpread,
        kAttack,
        kRelease,
        kDepth,
        kDepthComp,
        kControls
    };

    VPhaseArray();
    VPhaseArray& operator= (const VPhaseArray& other);
    static const VDSPPortTable<VPhaseArray>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-PhaseArrayS"; }

    /** The four oscillator pitches (octaves) of a mode. */
    static void Pitches (int mode, float pitch, float spread, float* out);
    /** The four oscillator gains of a "Stack" value. */
    static void StackGains (float stack, float* out);

    class Voice : public VDSPVoiceTmpl<VPhaseArray>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        TimeFx::Follower m_follower;
        float m_phase[4] = {};
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
