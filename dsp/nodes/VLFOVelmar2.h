#pragma once

// A control-rate, tempo-syncable LFO with a sub LFO at a fixed ratio of its
// rate: 21 shapes (periodic, stepped, held and ramped random, noises), swing
// between the two cycles of a pair, an asymmetry curve inside each cycle,
// restart on a rising gate (the "Gate" input or the voice's key gate, or the
// song gate when gate triggering is off) and a mono switch that makes every
// voice copy voice 0. One value per voice and block for each output.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VLFOVelmarQuorinCommon.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VLFOVelmar2 : public VDSPNodeTmpl<VLFOVelmar2>
{
    V_DECLARE_CLASS (VLFOVelmar2)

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
        kSubOut,
        kSubOutUni,
        kSubGateOut,
        kOutputCount
    };

    VLFOVelmar2();
    VLFOVelmar2& operator= (const VLFOVelmar2& other);

    static const VDSPPortTable<VLFOVelmar2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/LFO/C-LFOVelmar2"; }

    class Voice : public VDSPVoiceTmpl<VLFOVelmar2>
    {
    public:
        /** New voices: pink counter 1, generators cleared, state at the fixed seed. */
        Voice() { generators.Clear(); }
        /** Key gate source, cleared histories, block-rate scale. */
        void PrepareStream (const SongInfo* info);
        /** Restart values; histories and the pink and brown generators keep theirs. */
        void Reset();
        /** One block of this voice. */
        void ProcessBuffer (const SongInfo* info);

        const float* gateSource = nullptr;
        std::int32_t shape = 0, subShape = 0;
        float lastGate = 0.0f;
        float swing = -2.0f, firstScale = 1.0f, secondScale = 1.0f;
        float asym = 0.0f, curveExponent = 0.01f, curveScale = 0.0f;
        float lastFirstHalf = 0.0f, lastSubFirstHalf = 0.0f;
        float lastGateOut = 0.0f, lastSubGateOut = 0.0f;
        float lastPosition = 1.0f, lastSubPosition = 1.0f;
        double phase = 0.0;
        double phaseOffset = 0.0;
        double increment = 1.0;
        double subPhase = 0.0;
        float heldValue = 0.0f;
        float history[5] = {};
        float subHeldValue = 0.0f;
        float subHistory[5] = {};
        VelmarQuorinLFO::Generators generators {};
        float blockRateScale = 0.0f;
    };

private:
    friend class Voice;
    VConvertFrequencyBeat m_freqConvert;
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];
};
} // namespace VDSP
