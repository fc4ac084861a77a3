#pragma once

// An oscillator of four phase-distortion sine operators whose settings come
// from a three-dimensional table: "XPos" picks one of 32 columns and "YPos"
// one of four rows (each optionally snapped), "ZPos" sets a pitch-tracking
// rate reduction of the output. The operator levels are normalised by their
// sum. Created by name in graphs built from graph files.

#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VOscArrayCommon.h"

#include <cstdint>

namespace VDSP
{
class VOscMultiD : public VDSPNodeTmpl<VOscMultiD>
{
    V_DECLARE_CLASS (VOscMultiD)

    static constexpr int kOperators = 4;
    static constexpr int kRows = 4;
    static constexpr int kColumns = 32;

    /** One operator's settings. */
    struct PhaseModOscProperties
    {
        float level;
        float phaseOffset;     ///< cycles, added at every block start
        float ratioOffset;     ///< the operator runs at (frequency + frequencyOffset) x (1 + ratioOffset)
        float frequencyOffset; ///< Hz
        float unused;
        float modDepth;        ///< phase modulation by operator 0 (cubed, x 0.8)
        float distortion;      ///< self phase-distortion limit (cubed, x 0.8)
        float ampModDepth;     ///< amplitude modulation by operator 0
        float shaping;         ///< y becomes (1 + shaping y) y
        float curve;           ///< 0..1 across the four power curves
    };
    static constexpr int kPropertyFields = 10;

    /** [row][operator][column] settings and the operators' frequency ratios. */
    static PhaseModOscProperties partial_props[kRows][kOperators][kColumns];
    static float partial_tunings[kOperators];

    /** Builds partial_props and partial_tunings (once per process). Operators
        2 and 3 would take their levels and ratio offsets from a developer
        table file; none is read, so they keep level 0 and ratio offset 0. */
    static void MakeTables();

    VOscMultiD();
    VOscMultiD& operator= (const VOscMultiD& other);

    static const VDSPPortTable<VOscMultiD>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscMultiD"; }
    /** The voices of the block; the columns of voices not processed get silence. */
    void ProcessBuffer (const SongInfo* info) override;

    /** One phase-distortion operator. */
    struct PhaseModOsc
    {
        float phase = 0.0f;
        const float* table = nullptr;

        /** Runs the operator for `count` samples at `frequency` Hz, adding its
            output to values; mod is the operator-0 signal. Nothing happens above
            half the sample rate. */
        void TickSummingBufferedFast (float* values, int count, const PhaseModOscProperties& props, float frequency,
                                      float sampleRate, const float* mod, float inverseSampleRate);
    };

    /** The output's rate reducer: box-averages the input over periods of
        1 / rate samples and joins the held values linearly. At rate 1 the
        output is the input one sample late. */
    struct RateReducer
    {
        float slot[4] = {}; ///< accumulation slots
        std::int32_t index = 0;
        float phase = 0.0f;
        float held = 0.0f;

        float Tick (float x, float rate);
    };

    /** The four power-curve tables (258 entries each). */
    static const float* PowerTable (int curve);

    class Voice : public VDSPVoiceTmpl<VOscMultiD>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        /** Phases, accumulators and the rate reducer cleared. */
        virtual void Reset();
        /** One block of this voice into its column of "Out". */
        virtual void ProcessBuffer (const SongInfo* info);

        float acc0[Osc::kArrayChunk]; ///< operator 0
        float acc1[Osc::kArrayChunk]; ///< operators 1..3
        PhaseModOsc osc[5];           ///< four are used
        float lastGain = 0.0f;
        RateReducer reducer;
    };

    enum
    {
        kPitchInput = 0,
        kPitchRelInput,
        kSpectrumInput,
        kSpecShiftInput,
        kXPosInput,
        kYPosInput,
        kZPosInput,
        kXQtzInput,
        kYQtzInput,
        kAmpInput,
        kControlInputs
    };

    SPortAudioOut m_out { "Out" };
    SPortControlIn m_controls[kControlInputs];
};
} // namespace VDSP
