#pragma once

// Amplifiers and panners of the voice graphs:
//   VAmpOTADS, VAmpOTAD  the OTA-modelled voice amplifiers (level, balance,
//                        soft saturator, post level); their sample loops are
//                        vector workers (VAmpOTAWorker.h) run by the dispatch
//   VAmpS                stereo amplifier/panner with DC removal
//   VAmpGainS            stereo amplifier/panner with a wet/dry cubic drive
//   VAmpM                mono amplifier with a smoothed gain

#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <cstdint>

namespace VDSP
{
/** What the OTA amplifiers share: their four control inputs, the per-voice
    values the workers read, and the zeroing of outputs when no vector path
    can run. */
class VAmpOTACommon
{
public:
    enum
    {
        kAmpInput = 0,
        kAmpLinInput,
        kPanInput,
        kPostInput,
        kControlInputs
    };

    VAmpOTACommon();

    /** Control input `input`'s values (value plus modulation) of voices
        first .. first + count - 1 into out. Out of line: level code calls it. */
    void VoiceValues (int input, int first, int count, float* out) const;

    SPortControlIn m_amp;
    SPortControlIn m_ampLin;
    SPortControlIn m_pan;
    SPortControlIn m_post;

protected:
    void CopyControls (const VAmpOTACommon& other);
    /** Zeroes `count` outputs for the block: rows of the node's voice count. */
    static void ZeroOutputs (SPortAudioOut* const* outputs, int count, const SongInfo* info, int voices);
};

//==============================================================================
/** Up to four channels: In1..In4 to Out1..Out4 (two stereo pairs), or the
    first pair alone with an amplitude input InAmp when In3 is unconnected. */
class VAmpOTADS : public VDSPNodeTmpl<VAmpOTADS>, public VAmpOTACommon
{
    V_DECLARE_CLASS (VAmpOTADS)

    VAmpOTADS();
    VAmpOTADS& operator= (const VAmpOTADS& other);

    static const VDSPPortTable<VAmpOTADS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-AmpPanOTADS"; }
    /** New voices start at gains and post level 0.5 (a reset sets them to 0). */
    void InitVoices (int count) override;
    /** Runs the vector worker at the level the dispatch picks; zeroes the
        outputs when no level can run. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VAmpOTADS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { gainA = gainB = post = stepA = stepB = stepPost = 0.0f; }
        /** Empty: the worker processes whole groups of voices. */
        virtual void ProcessBuffer (const SongInfo*) {}

        float gainA = 0.0f; ///< smoothed gain of Out1 and Out3
        float gainB = 0.0f; ///< smoothed gain of Out2 and Out4
        float post = 0.0f;  ///< smoothed post level
        float stepA = 0.0f; ///< per-sample steps of the three gains in the current cell
        float stepB = 0.0f;
        float stepPost = 0.0f;
    };

    template <class G>
    struct Worker;

    enum
    {
        kIn1 = 0,
        kIn2,
        kIn3,
        kIn4,
        kInAmp
    };
    static constexpr int kDispatchInputs = 5;
    static constexpr int kDispatchOutputs = 4;
    /** Input i's buffer; null when unconnected (no buffer, or the silent buffer). */
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int i);

    SPortAudioIn m_in[4] = { SPortAudioIn ("In1"), SPortAudioIn ("In2"), SPortAudioIn ("In3"), SPortAudioIn ("In4") };
    SPortAudioIn m_inAmp { "InAmp" };
    SPortAudioOut m_out[4] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2"), SPortAudioOut ("Out3"),
                               SPortAudioOut ("Out4") };
};

//==============================================================================
/** One input to a stereo pair: In1 to Out1 (left gain) and Out2 (right gain). */
class VAmpOTAD : public VDSPNodeTmpl<VAmpOTAD>, public VAmpOTACommon
{
    V_DECLARE_CLASS (VAmpOTAD)

    VAmpOTAD();
    VAmpOTAD& operator= (const VAmpOTAD& other);

    static const VDSPPortTable<VAmpOTAD>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-AmpPanOTAD"; }
    void ProcessBuffer (const SongInfo* info) override;

    /** A plain record: the worker processes whole groups of voices. */
    struct Voice : VDSPVoiceTmpl<VAmpOTAD>
    {
        void Reset() { gainA = gainB = post = stepA = stepB = stepPost = 0.0f; }
        void ProcessBuffer (const SongInfo*) {}

        float gainA = 0.0f; ///< smoothed gain of Out1
        float gainB = 0.0f; ///< smoothed gain of Out2
        float post = 0.0f;  ///< smoothed post level
        float stepA = 0.0f; ///< per-sample steps of the three gains in the current cell
        float stepB = 0.0f;
        float stepPost = 0.0f;
    };

    template <class G>
    struct Worker;

    static constexpr int kDispatchInputs = 1;
    static constexpr int kDispatchOutputs = 2;
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int i);

    SPortAudioIn m_in { "In1" };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
};

//==============================================================================
/** Stereo amplifier/panner with DC removal (one-pole tracker at 2.5 Hz). */
class VAmpS : public VDSPNodeTmpl<VAmpS>
{
    V_DECLARE_CLASS (VAmpS)

    VAmpS();
    VAmpS& operator= (const VAmpS& other);

    static const VDSPPortTable<VAmpS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-AmpPanS"; }
    /** Voice 0 over a run of V = 1 when mono, else voices 0 .. n - 1 with the
        node's voice count as the row width. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VAmpS>
    {
    public:
        virtual ~Voice() = default;
        /** Gains and DC estimates to 0; the noise state runs on. */
        virtual void Reset();
        /** This voice alone over one contiguous run of the block (V = 1). */
        virtual void ProcessBuffer (const SongInfo* info);
        /** The law over the block with row width `stride`. */
        void Process (const SongInfo* info, int stride);

        float gainL = 0.0f, gainR = 0.0f;
        float dcL = 0.0f, dcR = 0.0f;
        std::uint32_t noiseState = 0;
        float stepL = 0.0f, stepR = 0.0f; ///< per-sample gain steps of the current cell
    };

    /** Fills every new voice's noise state with the fixed seed. */
    void InitVoices (int count) override;

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_amp;
    SPortControlIn m_ampLin;
    SPortControlIn m_pan;
};

//==============================================================================
/** Stereo amplifier/panner with a wet/dry cubic drive; no DC removal. */
class VAmpGainS : public VDSPNodeTmpl<VAmpGainS>
{
    V_DECLARE_CLASS (VAmpGainS)

    VAmpGainS();
    VAmpGainS& operator= (const VAmpGainS& other);

    static const VDSPPortTable<VAmpGainS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-AmpPanS"; }

    class Voice : public VDSPVoiceTmpl<VAmpGainS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { gainL = gainR = stepL = stepR = 0.0f; }
        /** The block of this voice: sample s at s * V + index (a contiguous run when mono). */
        virtual void ProcessBuffer (const SongInfo* info);

        float gainL = 0.0f, gainR = 0.0f;
        float stepL = 0.0f, stepR = 0.0f; ///< per-sample gain steps of the current cell
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_amp;
    SPortControlIn m_ampLin;
    SPortControlIn m_pan;
    SPortControlIn m_wetMix;
};

//==============================================================================
/** Mono amplifier with a gain smoothed by a ramp and a 1 kHz one-pole. */
class VAmpM : public VDSPNodeTmpl<VAmpM>
{
    V_DECLARE_CLASS (VAmpM)

    VAmpM();
    VAmpM& operator= (const VAmpM& other);

    static const VDSPPortTable<VAmpM>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-Amp"; }

    class Voice : public VDSPVoiceTmpl<VAmpM>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        /** The block of this voice: sample s at s * V + index (a contiguous run when mono). */
        virtual void ProcessBuffer (const SongInfo* info);

        float lastAmp = 0.0f;
        float ramp = 0.0f;
        float gain = 0.0f;
        float targetGain = 0.0f;
        bool fresh = true; ///< no block since creation or reset: take the target gain
    };

    SPortAudioIn m_in { "In1" };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("OutLinGain") };
    SPortControlIn m_amp;
};

} // namespace VDSP
