#pragma once

// An additive oscillator of eight sine partials tuned by one of eight ratio
// sets, each partial with its own phase feedback and phase-modulated by the
// "ExtFM" input. The partial levels follow a bell around a movable peak and
// the sum is normalised by the total of the levels. Created by name in
// graphs built from graph files.

#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VOscArrayCommon.h"

namespace VDSP
{
class VOscFMArray : public VDSPNodeTmpl<VOscFMArray>
{
    V_DECLARE_CLASS (VOscFMArray)

    static constexpr int kPartials = 8;
    /** Frequency ratios of the partials, one row per "Spectrum" step. */
    static const float partial_tunings[8][kPartials];

    VOscFMArray();
    VOscFMArray& operator= (const VOscFMArray& other);

    static const VDSPPortTable<VOscFMArray>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscFMArray"; }
    /** The voices of the block; the columns of voices not processed get silence. */
    void ProcessBuffer (const SongInfo* info) override;

    /** One sine partial: phase (cycles), last output (its feedback) and the table. */
    struct PhaseModOsc
    {
        float phase = 0.0f;
        float feedback = 0.0f;
        const float* table = nullptr;
    };

    class Voice : public VDSPVoiceTmpl<VOscFMArray>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        /** Phases 0 and both accumulators cleared; feedback samples carry on. */
        virtual void Reset();
        /** One block of this voice into its column of "Out". */
        virtual void ProcessBuffer (const SongInfo* info);

        float acc0[Osc::kArrayChunk];  ///< partial 0
        float acc1[Osc::kArrayChunk];  ///< partials 1..7
        PhaseModOsc osc[9];            ///< eight are used
        float lastGain = 0.0f;
    };

    enum
    {
        kPitchInput = 0,
        kPitchRelInput,
        kSpectrumInput,
        kWarpInput,
        kPeakInput,
        kRollInput,
        kFundInput,
        kFMDepthInput,
        kAmpInput,
        kFMFeedbackInput,
        kControlInputs
    };

    SPortAudioIn m_extFM { "ExtFM" };
    SPortAudioOut m_out { "Out" };
    SPortControlIn m_controls[kControlInputs];
};
} // namespace VDSP
