#pragma once

// Dual nonlinear state-variable filter: a high-pass stage ("1Freq", "1Res")
// followed by a low-pass stage ("2Freq", "2Res"), each with analog-style
// drift, saturation and a DC-tracking input. Only dynamic graphs hold it.
//
// The sample work is done by the vector worker VFilterCS80::Worker<G>
// (VFilterCS80Worker.h), built once per processor level; the per-block set-up
// of each voice (VFilterCS80::Voice::PreProcessBuffer) is level-neutral code
// compiled here, out of line, so every level's worker calls the same copy.

#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <cstdint>

namespace VDSP
{
class VFilterCS80 : public VDSPNodeTmpl<VFilterCS80>
{
    V_DECLARE_CLASS (VFilterCS80)

    VFilterCS80();
    VFilterCS80& operator= (const VFilterCS80& other);

    static const VDSPPortTable<VFilterCS80>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Filter/A-FiltCS80"; }
    /** Checks that the node is laid out for the 32-lane rows its worker addresses. */
    void PrepareStream (const SongInfo* info) override;
    /** Runs the worker at the level the dispatch picks for this block, or
        writes a silent block where it cannot run. */
    void ProcessBuffer (const SongInfo* info) override;

    /** One filter stage's state of one voice. */
    struct SvfVars
    {
        float lp;       ///< low-pass state
        float bp;       ///< band-pass state
        float hp;       ///< high-pass output
        float q;        ///< saturated band-pass value of the previous sample
        float dc;       ///< input tracker
        float fr;       ///< normalised cutoff (cycles per sample)
        float frStep;   ///< its per-sample increment for this block
        float damping;  ///< 2 - 2 (1.02 max(0.002, res))^(1/4)
        float rateRatio; ///< 44100 / processing rate
        float prev;     ///< previous selected output
    };

    class Voice : public VDSPVoiceTmpl<VFilterCS80>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        /** Clears both stages: every field 0 but lp (1e-8) and the rate
            ratio (1); the noise generators run on. */
        virtual void Reset();
        /** Empty: the worker processes whole groups of voices. */
        virtual void ProcessBuffer (const SongInfo*) {}
        /** The block set-up of both stages: dither, cutoff ramp, damping and
            rate ratio from the voice's "1Freq", "1Res", "2Freq", "2Res". */
        void PreProcessBuffer (const SongInfo* info);

        std::uint32_t m_noise[2]; ///< one generator per stage
        SvfVars m_stage[2];       ///< 0 high-pass, 1 low-pass
    };

    /** The vector worker over a gather record G (IOGather_VDSP of a level's
        policy, this class and a row width); defined in VFilterCS80Worker.h. */
    template <class G>
    struct Worker;

    static constexpr int kDispatchInputs = 1;  ///< "In1"
    static constexpr int kDispatchOutputs = 1; ///< "Out1"
    /** "In1"'s buffer, or the silent buffer when it is unconnected. */
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int i) { return i == 0 ? m_out1.m_buffer : nullptr; }

    /** Whether the worker may run this block: the node holds 32 voice lanes
        and the context's per-voice arrays and sample streams cover the rows
        it addresses. */
    bool CanRunWorker (const SongInfo* info) const;

    /** The fourth root of x (x > 0) as two chained reciprocal-square-root
        approximations, each x * y1 with one Newton step from the bit-pattern
        estimate. */
    static float FourthRoot (float x);

    enum
    {
        k1FreqInput = 0,
        k1ResInput,
        k2FreqInput,
        k2ResInput,
        kPitchInput
    };

    SPortAudioIn m_in1 { "In1" };
    SPortAudioOut m_out1 { "Out1" };
    SPortControlIn m_freq1;
    SPortControlIn m_res1;
    SPortControlIn m_freq2;
    SPortControlIn m_res2;
    SPortControlIn m_pitch;

private:
    /** Zeroes "Out1" for the block (as far as its buffer reaches). */
    void writeSilence (const SongInfo* info);
};

/** Registers VFilterCS80 with the class registry; answers how many have no record. */
int RegisterFilterCS80Classes();
} // namespace VDSP
