#pragma once

// The drum engine's per-voice filter: a four-stage nonlinear ladder whose
// output is a fixed mix of its five taps (22 filter responses) and a tuned
// comb resonator on a per-voice delay line (8 comb responses).
//
// All sample work is done by the vector worker VFilterOmbrelith::Worker<G>
// (VFilterOmbrelithWorker.h), built once per processor level. ProcessBuffer
// hands the block to VDSPNodeDispatch, which picks the level per call. Where
// pads sound one voice each, the worker can run the ladders of several pads'
// nodes as the lanes of one vector (VFilterOmbrelithLadderLane; pads whose
// block contexts pass LadderLanesMatch).

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VFilterOmbrelith;

/** One pad's part of a ladder batch: its filter node, whose voice 0 runs in
    the batch, and the block context the pad's graph runs with. */
struct VFilterOmbrelithLadderLane
{
    VFilterOmbrelith* node = nullptr;
    const SongInfo* info = nullptr;
};

class VFilterOmbrelith : public VDSPNodeTmpl<VFilterOmbrelith>
{
    V_DECLARE_CLASS (VFilterOmbrelith)

    /** The mode list: 22 ladder responses, then the 8 comb responses. */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        /** The shared instance, made on first use and owned by the converter list. */
        static ConvertMode* GetConvertor();

        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    static constexpr int kModeCount = 30;
    /** First comb mode ("Comb +Ve"); modes below it run the ladder. */
    static constexpr int kFirstCombMode = 22;
    /** Samples of comb delay line per voice (a power of two). */
    static constexpr int kCombLineLength = 4096;
    /** Longest sub-block a ladder batch takes (the engine's longest: a cell
        of 32 samples at 8 times oversampling); longer blocks run alone. */
    static constexpr int kMaxBatchSamples = 256;

    /** Whether the ladders of two pads whose graphs run with the block
        contexts a and b may share a batch: every value the ladder takes as
        one for all lanes is the same (compared bit for bit), and the block
        is no longer than kMaxBatchSamples. */
    static bool LadderLanesMatch (const SongInfo& a, const SongInfo& b);

    /** Tap weights of the ladder per mode: ladder input after feedback, then
        the four stage outputs. The comb rows are zero. */
    static const float filter_tap_mix_coeffs[kModeCount][5];

    VFilterOmbrelith();
    VFilterOmbrelith& operator= (const VFilterOmbrelith& other);

    static const VDSPPortTable<VFilterOmbrelith>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Filter/A-FilterOmbrelith"; }
    /** (Re)creates the comb delay memory: 4096 zeros per voice of the maximum voice count. */
    void PrepareStream (const SongInfo* info) override;
    /** Runs the worker at the level the dispatch picks for this block. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VFilterOmbrelith>
    {
    public:
        virtual ~Voice() = default;
        /** Zeroes the ladder and comb state; drive gain, spare, comb frequency
            and polarity start at 1. */
        virtual void Reset();
        /** Empty: the worker processes whole groups of voices. */
        virtual void ProcessBuffer (const SongInfo*) {}

        // Ladder
        float res = 0.0f;   ///< current resonance
        float dcIn = 0.0f;  ///< tracker of the driven input
        float dcMix = 0.0f; ///< tracker of the tap mix
        float dcOut = 0.0f; ///< tracker of the shaped output
        float spare = 1.0f;
        float xPrev = 0.0f; ///< previous ladder input after feedback
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
        float cleared[5] = {}; ///< cleared with the stages on a gate rise
        float cutoff = 0.0f;   ///< normalised cutoff (fraction of the processing rate)
        float drive = 1.0f;    ///< input gain
        float mix[5] = {};     ///< current tap weights
        bool mixSet = false;   ///< the tap weights were set since the last reset

        float lastGate = 0.0f;

        // Comb
        std::uint8_t combReady = 0;
        std::int32_t writePos = 0;   ///< 0..4095, shared by the lanes of a group
        std::int32_t readOffset = 0; ///< integer delay + 1 of the last fresh tap read
        float inGain = 0.0f;
        float tap0 = 0.0f, tap1 = 0.0f, tap2 = 0.0f, tap3 = 0.0f; ///< oldest first
        float hist1 = 0.0f, hist2 = 0.0f, hist3 = 0.0f;           ///< last values written, newest first
        float combFreq = 1.0f; ///< Hz
        float combFb = 0.0f;   ///< raw feedback amount
        float delay = 0.0f, delayStep = 0.0f;
        float fb = 0.0f, fbStep = 0.0f;
        float dcDelay = 0.0f;
        float combSpare = 0.0f;
        float gainC = 0.0f, gainD = 0.0f, gainCStep = 0.0f, gainDStep = 0.0f;
        float dampA = 0.0f, dampB = 0.0f, mixA = 0.0f, mixB = 0.0f, hpA = 0.0f, hpB = 0.0f;
        float damped = 0.0f, high = 0.0f, low = 0.0f, polarity = 1.0f;

        // The ladder's per-sample steps of the current cell of the control
        // grid, and its noise generator's state (kept in the group's first
        // voice), which a sub-block that continues the cell carries on.
        float cutoffStep = 0.0f, driveStep = 0.0f, resStep = 0.0f;
        float mixStep[5] = {};
        std::uint32_t noiseSeed = 0xfeedfaceu;
    };

    /** The vector worker over a gather record G (IOGather_VDSP of a level's
        policy, this class and a row width); defined in VFilterOmbrelithWorker.h. */
    template <class G>
    struct Worker;

    // What the dispatch hands the worker.
    static constexpr int kDispatchInputs = 4;  ///< "In", "InFM1", "InFM2", "InFM3"
    static constexpr int kDispatchOutputs = 1; ///< "Out"
    /** Input i's buffer, or the silent buffer when it is unconnected. */
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int i) { return i == 0 ? m_out.m_buffer : nullptr; }

    /** Indices of the control inputs. */
    enum
    {
        kDriveInput = 0,
        kModeInput,
        kPitchInput,
        kResInput,
        kFmDepth1Input,
        kFmDepth2Input,
        kFmDepth3Input,
        kGateInput
    };
    /** Control input `input`'s values (value plus modulation) of voices
        first .. first + count - 1 into out. */
    void VoiceValues (int input, int first, int count, float* out) const;
    /** The port of control input `input` (the gate for an unknown index). */
    const SPortControlIn& ControlPort (int input) const
    {
        switch (input)
        {
            case kDriveInput: return m_drive;
            case kModeInput: return m_mode;
            case kPitchInput: return m_pitch;
            case kResInput: return m_res;
            case kFmDepth1Input:
            case kFmDepth2Input:
            case kFmDepth3Input: return m_fmDepth[input - kFmDepth1Input];
            default: return m_gate;
        }
    }
    /** Number of modes in the mode list. */
    static int ModeItemCount();

    float* DelayMemory() { return m_delayMemory.Data(); }
    int DelayMemoryCount() const { return m_delayMemory.Count(); }

    SPortAudioIn m_in { "In" };
    SPortAudioIn m_inFM[3] = { SPortAudioIn ("InFM1"), SPortAudioIn ("InFM2"), SPortAudioIn ("InFM3") };
    SPortAudioOut m_out { "Out" };

    SPortControlIn m_drive;
    SPortControlIn m_mode;
    SPortControlIn m_pitch;
    SPortControlIn m_res;
    SPortControlIn m_fmDepth[3];
    SPortControlIn m_gate;

private:
    VFoundation::VArray1<float> m_delayMemory;
};

/** Registers VFilterOmbrelith and its mode list with the class registry;
    answers how many have no record. */
int RegisterFilterOmbrelithClasses();
} // namespace VDSP
