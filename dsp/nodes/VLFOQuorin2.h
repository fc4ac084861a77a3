#pragma once

// The Quorin engine's LFO: the Velmar LFO's law (shapes, rate, swing,
// asymmetry, restart, random generators, mono) with eight output taps: the
// main LFO, five copies of it a quarter, a third, a half, two thirds and three
// quarters of a cycle behind, the sub LFO and one copy of it a quarter cycle
// ahead. Each tap runs the whole shape path, so random shapes draw per tap.
// Its two gate outputs are one-block pulses at each new cycle.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VLFOVelmarQuorinCommon.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VLFOQuorin2 : public VDSPNodeTmpl<VLFOQuorin2>
{
    V_DECLARE_CLASS (VLFOQuorin2)

    /** The 21 shapes. */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    /** The 26 sub-rate ratios, "1/32" .. "32". */
    class ConvertSubRatioMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertSubRatioMode)
        ConvertSubRatioMode();
        VFoundation::VObject* Copy() const override { return new ConvertSubRatioMode (*this); }
        static ConvertSubRatioMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertSubRatioMode;
    };

    enum
    {
        kGate = 0,
        kGateTrig,
        kMono,
        kMode,
        kFreq,
        kSync,
        kSwing,
        kAsym,
        kPhase,
        kSubMode,
        kSubRation,
        kInputCount
    };
    enum
    {
        kOut = 0,
        kOutUni,
        kGateOut,
        k90Out,
        k120Out,
        k180Out,
        k240Out,
        k270Out,
        kSubOut,
        kSub90Out,
        kSubGateOut,
        kSubOutUni,
        kOutputCount
    };
    static constexpr int kTapCount = 8;
    /** Phase offset of each tap (one cycle is 0.5); taps 0-5 follow the main
        phase, taps 6-7 the sub phase. */
    static constexpr double kTapOffsets[kTapCount] = { 0.0,   -0.125, -0.1666650027036667, -0.25, -0.3333350121974945,
                                                       -0.375, 0.0,    0.125 };

    VLFOQuorin2();
    VLFOQuorin2& operator= (const VLFOQuorin2& other);

    static const VDSPPortTable<VLFOQuorin2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/LFO/C-LFOQuorin2"; }

    /** One output tap of a voice. */
    struct Tap
    {
        std::int32_t shape;
        float lastPosition;
        double phase;
        float heldValue;
        float history[5];
    };

    class Voice : public VDSPVoiceTmpl<VLFOQuorin2>
    {
    public:
        /** New voices: pink counter 1, generators cleared, state at the fixed seed. */
        Voice();
        /** Key gate source and cleared tap histories. */
        void PrepareStream (const SongInfo* info);
        /** Restart values; histories and the pink and brown generators keep theirs. */
        void Reset();
        /** One block of this voice. */
        void ProcessBuffer (const SongInfo* info);

        const float* gateSource = nullptr;
        float lastGate = 0.0f;
        float swing = -2.0f, firstScale = 1.0f, secondScale = 1.0f;
        float asym = 0.0f, curveExponent = 0.01f, curveScale = 0.0f;
        float lastFirstHalf = 0.0f, lastGateOut = 0.0f, lastSubFirstHalf = 0.0f, lastSubGateOut = 0.0f;
        double phaseOffset = 0.0, increment = 1.0;
        VelmarQuorinLFO::Generators generators {};
        Tap taps[kTapCount] {};
    };

private:
    friend class Voice;
    VConvertFrequencyBeat m_freqConvert;
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];
};
} // namespace VDSP
