#pragma once

// The envelopes:
//   VEnvSHADSRAudio  attack/decay/sustain/release with repeat, stepped per
//                    sample, with curve-shaped audio output "Out1"
//   VEnvSHADSR       the same envelope stepped once per block, control only
//   VEnvMultiShape   control-rate ADSR drawn in four shapes at once
//   VEnvRampAudio    two delayed ramps with repeat counts, stepped per sample
//   VEnvRampDual     the same two ramps stepped once per block
//   VEnvRamp         one ramp stepped once per block
//
// The SHADSR and multi-shape envelopes convert their stage times for a group
// of voices at a time in a vector worker (VEnvWorker.h) that the dispatch runs
// at the processor's level; the worker then runs each voice's block.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "dsp/voices/VoiceLaneBatch.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
/** Control inputs shared by both SHADSR envelopes, in port order. */
enum
{
    kSHADSRGate = 0,
    kSHADSRAtk,
    kSHADSRDec,
    kSHADSRSus,
    kSHADSRRel,
    kSHADSRRepeat,
    kSHADSRLinear,
    kSHADSRSync,
    kSHADSRIn,
    kSHADSRAttackCurve,
    kSHADSRDecayCurve
};

/** The voice of both SHADSR envelopes; Audio selects the per-sample member. */
template <class X, bool Audio>
class SHADSRVoice : public VDSPVoiceTmpl<X>
{
public:
    virtual ~SHADSRVoice() = default;
    /** Release stage at value 0, coefficients to be refreshed. */
    virtual void Reset();
    /** One block from the times the block loop stored in targetTime:
        BeginBuffer, then FinishBuffer. */
    virtual void ProcessBuffer (const SongInfo* info);
    /** The block's set-up: reads the ports, refreshes the coefficients and
        handles the gate, leaving in `run` what the sample loop needs. False
        when the block leaves the voice as it is (the control-rate member in
        a cell that continues). */
    bool BeginBuffer (const SongInfo* info);
    /** The sample loop of a block BeginBuffer set up, the write-back of the
        state and the three control outputs. Does nothing unless a set-up is
        pending. */
    void FinishBuffer();

    /** What the set-up hands to the sample loop. */
    struct Run
    {
        float sustain = 0.0f; ///< the decay stage's target
        float in = 0.0f;
        float attackCurve = 0.0f, decayCurve = 0.0f;
        double elapsedStep = 0.0; ///< the repeat clock's step per loop step
        std::int32_t steps = 0;   ///< loop steps: the block's samples, or 1 at control rate
        bool repeat = false, linear = false, gateOn = false;
        bool pending = false; ///< set up, the loop not run yet
    };

    std::int32_t stage = 2; ///< 0 attack, 1 decay and sustain, 2 release
    std::int32_t lastSamples = -1;
    double elapsed = 0.0;
    float appliedPeriod = 0.0f; ///< sample period the audio-rate coefficients were made for
    float appliedTime[3] = {};
    float targetTime[3] = {}; ///< attack, decay, release in seconds
    float expCoef[3] = { 1.0f, 1.0f, 1.0f };
    float linStep[3] = { 1.0f, 1.0f, 1.0f };
    float value = 0.0f;
    float gain = 1.0f;
    bool lastGate = false;
    bool lastRepeat = false;
    Run run;
};

/** What both SHADSR nodes share: ports, the time converter and the values the
    worker reads. */
template <class X, bool Audio>
class VEnvSHADSRBase : public VDSPNodeTmpl<X>
{
public:
    explicit VEnvSHADSRBase (VFoundation::VClass* cls);
    VEnvSHADSRBase& operator= (const VEnvSHADSRBase& other);

    /** Hands the block to the dispatch; zeroes the outputs when no level can run. */
    void ProcessBuffer (const SongInfo* info) override;
    /** Control input `input`'s values (value plus modulation) of voices
        first .. first + count - 1 into out; out of line, for level code. */
    void VoiceValues (int input, int first, int count, float* out) const;

    static constexpr int kDispatchInputs = 0;
    static constexpr int kDispatchOutputs = Audio ? 1 : 0;
    const float* DispatchInput (int) const { return nullptr; }
    float* DispatchOutput (int i);

    VConvertTimeBeat m_timeConvert;
    SPortControlIn m_sync;
    SPortControlIn m_gate, m_atk, m_dec, m_sus, m_rel, m_repeat, m_linear, m_in;
    SPortControlIn m_attackCurve, m_decayCurve;
    SPortControlOut m_outCtl { "Out" };
    SPortControlOut m_envOut { "EnvOut" };
    SPortControlOut m_envOutInv { "EnvOutInv" };
    SPortAudioOut m_out1 { "Out1" };

protected:
    const SPortControlIn* Port (int input) const;
};

class VEnvSHADSRAudio : public VEnvSHADSRBase<VEnvSHADSRAudio, true>
{
    V_DECLARE_CLASS (VEnvSHADSRAudio)
    VEnvSHADSRAudio();
    static const VDSPPortTable<VEnvSHADSRAudio>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Env/C-SHADSRAudio"; }
    /** New voices start in their reset state at once. */
    void InitVoices (int count) override;

    class Voice : public SHADSRVoice<VEnvSHADSRAudio, true>
    {
    };

    /** The block loop over a gather record G; defined in VEnvWorker.h. */
    template <class G>
    struct Worker;

    //==========================================================================
    // Voice 0 of several pads as the lanes of one vector.
    //
    // What a pad's graph at one voice (bucket 1) does with this node when it
    // runs in step with other pads' graphs, in this order:
    //   1. Anything that reads the node's records before the envelope runs
    //      today does so first (the drum graph's amplitude envelope: the
    //      attack starts, from "lastGate").
    //   2. Worker<G>::ProcessOneVoiceOrDefer (node, info) with the graph's
    //      gather record G, where the graph runs ProcessBufferLoop today.
    //      False: the whole block has run (it was not a one-voice block),
    //      go on as today. True: the stage times are converted (voices 0 to
    //      3, as today) and voice 0 is set up (ports read, coefficients made,
    //      the gate handled: "lastGate" is the block's), and its sample loop
    //      waits; "Out1" and the control outputs are not written yet.
    //   3. VoiceLaneBatch::Add (node, info, &ProcessVoiceLanes,
    //      &ProcessDeferredAlone, &VoiceLanesMatch, kVoiceLanes); when the
    //      batch is full, ProcessDeferredAlone ({ node, info }) at once.
    //   4. Once the batch has run: the nodes after the envelope.
    // Without a batch the graph runs ProcessBufferLoop as today; it is
    // ProcessOneVoiceOrDefer followed by ProcessDeferredAlone. Each pad gets,
    // to the bit, what that gives it: "Out1" at lane 0 of its rows (lanes 1
    // to 3 are not written at one voice, today as before), voice 0's record
    // and voice 0's control outputs. The batch is generic code (one
    // translation unit, no fused products): the same at every level, and
    // the graph of any level may use it.

    /** Pads per batch. */
    static constexpr int kVoiceLanes = 8;
    /** Whether two pads' blocks may share a batch: the same number of
        samples. Everything else the loop reads is the pad's own. */
    static bool VoiceLanesMatch (const SongInfo& a, const SongInfo& b);
    /** The deferred sample loops of voice 0 of `count` pads (entries[k].node
        a VEnvSHADSRAudio*): the voices of one mode (linear or not, repeating
        or not) as the lanes of one loop, kVoiceLanes at a time, where enough
        of them play the mode for the lanes to be quicker than their own
        loops; the others run their own loops (the same values). An entry
        with nothing deferred is left alone; one whose block length differs
        from the first entry's runs its own loop. */
    static void ProcessVoiceLanes (const VoiceLaneBatch::Entry* entries, int count);
    /** One pad's deferred sample loop on its own: the same values as a batch. */
    static void ProcessDeferredAlone (const VoiceLaneBatch::Entry& entry);
};

class VEnvSHADSR : public VEnvSHADSRBase<VEnvSHADSR, false>
{
    V_DECLARE_CLASS (VEnvSHADSR)
    VEnvSHADSR();
    static const VDSPPortTable<VEnvSHADSR>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Env/C-SHADSR"; }

    class Voice : public SHADSRVoice<VEnvSHADSR, false>
    {
    };

    template <class G>
    struct Worker;
};

//==============================================================================
class VEnvMultiShape : public VDSPNodeTmpl<VEnvMultiShape>
{
    V_DECLARE_CLASS (VEnvMultiShape)

    /** "Linear", "Natural", "Cubic", "Exp". */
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
        kGate = 0,
        kAtk,
        kDec,
        kSus,
        kRel,
        kRepeat,
        kPrimaryMode,
        kSync
    };

    VEnvMultiShape();
    VEnvMultiShape& operator= (const VEnvMultiShape& other);
    static const VDSPPortTable<VEnvMultiShape>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Env/C-MultiShape"; }
    void ProcessBuffer (const SongInfo* info) override;
    void VoiceValues (int input, int first, int count, float* out) const;

    class Voice : public VDSPVoiceTmpl<VEnvMultiShape>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        std::int32_t stage = 0;
        double elapsed = 0.0;
        float appliedTime[3] = {};
        float targetTime[3] = {};
        float linStep[3] = {};
        float phaseStep[3] = {};
        float value = 0.0f;
        float shapePhase1 = 0.0f, shapePhase2 = 0.0f;
        float gain = 0.0f;
        float releaseStart[3] = {}; ///< Cubic, Natural, Exp
        float attackStart[3] = {};
        float shapeValue[3] = {};
        float linearOut = 0.0f;
        float lastSustain = 0.0f;
        bool lastGate = false;
        bool lastRepeat = false;
    };

    template <class G>
    struct Worker;

    static constexpr int kDispatchInputs = 0;
    static constexpr int kDispatchOutputs = 0;
    const float* DispatchInput (int) const { return nullptr; }
    float* DispatchOutput (int) { return nullptr; }

    VConvertTimeBeat m_timeConvert;
    SPortControlIn m_sync;
    SPortControlIn m_gate, m_atk, m_dec, m_sus, m_rel, m_repeat, m_primaryMode;
    SPortControlOut m_outs[7] = { SPortControlOut ("Out"),       SPortControlOut ("EnvOut"),
                                  SPortControlOut ("EnvOutInv"), SPortControlOut ("OutLinear"),
                                  SPortControlOut ("OutNatural"), SPortControlOut ("OutCubic"),
                                  SPortControlOut ("OutExp") };

private:
    const SPortControlIn* Port (int input) const;
};

//==============================================================================
/** Ports of the ramp envelopes; Dual adds the second ramp and repeat counts,
    Audio the two audio outputs and per-sample stepping. */
template <class X, bool Dual, bool Audio>
class VEnvRampBase : public VDSPNodeTmpl<X>
{
public:
    explicit VEnvRampBase (VFoundation::VClass* cls);
    VEnvRampBase& operator= (const VEnvRampBase& other);

    class Voice : public VDSPVoiceTmpl<X>
    {
    public:
        virtual ~Voice() = default;
        /** Every phase and count to 0: the ramps run once by themselves. */
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        float lastGate = 0.0f;
        float delayPhase = 0.0f, risePhase = 0.0f;
        float delayPhase2 = 0.0f, risePhase2 = 0.0f;
        std::int32_t repeatsLeft1 = 0, repeatsLeft2 = 0;
    };

    VConvertTimeBeat m_timeConvert;
    SPortControlIn m_sync;
    SPortControlIn m_gate, m_multiplier, m_delay, m_rise, m_multiplier2, m_delay2, m_rise2, m_loop, m_repeat1, m_repeat2;
    SPortControlOut m_outCtl { "Out" }, m_outInv { "OutInv" }, m_gateOut { "GateOut" }, m_transOut { "TransOut" };
    SPortControlOut m_outCtl2 { "Out2" }, m_outInv2 { "OutInv2" }, m_gateOut2 { "GateOut2" }, m_transOut2 { "TransOut2" };
    SPortAudioOut m_audioOut1 { "AudioOut1" }, m_audioOut2 { "AudioOut2" };
};

class VEnvRampAudio : public VEnvRampBase<VEnvRampAudio, true, true>
{
    V_DECLARE_CLASS (VEnvRampAudio)
    VEnvRampAudio();
    static const VDSPPortTable<VEnvRampAudio>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Env/C-EnvRampAudio"; }
};

class VEnvRampDual : public VEnvRampBase<VEnvRampDual, true, false>
{
    V_DECLARE_CLASS (VEnvRampDual)
    VEnvRampDual();
    static const VDSPPortTable<VEnvRampDual>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Env/C-EnvRampDual"; }
};

class VEnvRamp : public VEnvRampBase<VEnvRamp, false, false>
{
    V_DECLARE_CLASS (VEnvRamp)
    VEnvRamp();
    static const VDSPPortTable<VEnvRamp>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Env/C-EnvRamp"; }
};

} // namespace VDSP
