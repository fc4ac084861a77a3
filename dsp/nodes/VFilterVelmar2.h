#pragma once

// The Velmar engine's per-voice filter: the drum filter's four-stage ladder
// with its tap mixing and 22 ladder responses (no comb), one modulation input,
// a power switch that bypasses it and a bleed amount.
//
// Block rules (every processor level): a block whose single voice is silent
// is skipped; with "Power" of voice slot 0 off, "In" is copied to "Out";
// otherwise the vector worker VFilterVelmar2::Worker<G>
// (VFilterVelmar2Worker.h, built once per processor level) filters each group
// of voices. The ladder's law is the drum filter's; "Bleed" mixes the dry
// input into the output and "ModIn" is not read.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VFilterVelmar2 : public VDSPNodeTmpl<VFilterVelmar2>
{
    V_DECLARE_CLASS (VFilterVelmar2)

    /** The 22 ladder responses, "L2" to "N2N2B T". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        /** The shared instance, made on first use and owned by the converter list. */
        static ConvertMode* GetConvertor();

        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    static constexpr int kModeCount = 22;

    /** Tap weights of the ladder per mode: ladder input after feedback, then
        the four stage outputs (the drum filter's ladder rows). */
    static const float filter_tap_mix_coeffs[kModeCount][5];

    /** Indices of the control inputs. */
    enum
    {
        kPowerInput = 0,
        kDriveInput,
        kModeInput,
        kPitchInput,
        kResInput,
        kFmDepthInput,
        kBleedInput,
        kInputCount
    };

    VFilterVelmar2();
    VFilterVelmar2& operator= (const VFilterVelmar2& other);

    static const VDSPPortTable<VFilterVelmar2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Filter/A-FilterVelmar2"; }
    /** The level the dispatch picks for this block; without a usable level
        (or with buffers narrower than the 32-lane rows the workers address)
        the same block rules with silence in place of the filter. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VFilterVelmar2>
    {
    public:
        virtual ~Voice() = default;
        /** Zeroes the ladder state; the input gain starts at 1. */
        virtual void Reset();
        /** Empty: the worker processes whole groups of voices. */
        virtual void ProcessBuffer (const SongInfo*) {}

        float res = 0.0f;   ///< current resonance
        float dcIn = 0.0f;  ///< tracker of the driven input
        float dcMix = 0.0f; ///< tracker of the tap mix
        float dcOut = 0.0f; ///< tracker of the shaped output
        float xPrev = 0.0f; ///< previous ladder input after feedback
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
        float cutoff = 0.0f; ///< smoothed normalised cutoff (fraction of the processing rate)
        float drive = 1.0f;  ///< input gain
        float mix[5] = {};   ///< current tap weights
        float makeup = 1.0f; ///< make-up gain reached
        float level = 1.0f;  ///< level follower
        /** The per-sample steps set where a cell of the control grid began,
            kept for the sub-blocks that continue it. */
        float mixStep[5] = {};
        float cutoffStep = 0.0f, driveStep = 0.0f, resStep = 0.0f, makeupStep = 0.0f;
        /** The ladder's noise generator (every group runs voice 0's);
            seeded from the voice index at every reset. */
        std::uint32_t noise = 0;
    };

    /** The vector worker over a gather record G; defined in VFilterVelmar2Worker.h. */
    template <class G>
    struct Worker;

    // What the dispatch hands the worker.
    static constexpr int kDispatchInputs = 2;  ///< "In", "ModIn"
    static constexpr int kDispatchOutputs = 1; ///< "Out"
    /** Input i's buffer, or the silent buffer when it is unconnected. */
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int i);

    /** Control input `input`'s values (value plus modulation) of voices
        first .. first + count - 1 into out. */
    void VoiceValues (int input, int first, int count, float* out) const;

    // The block rules, shared by every level's entry.
    /** Whether voice slot 0's activity level is below 1e-6 in magnitude. */
    bool FirstVoiceSilent (const SongInfo* info) const;
    /** Whether "Power" of voice slot 0 is at least 0.5 (false for a value that is not a number). */
    bool PowerOn() const;
    /** Copies "In" to "Out" for the block, every lane of the node's rows,
        unless both are one buffer. */
    void Bypass (const SongInfo* info);
    /** Writes zeros to "Out" for the block. */
    void Silence (const SongInfo* info);
    /** Whether the block fits the rows of 32 lanes that the workers address. */
    bool RowsFit (const SongInfo* info) const;

    SPortAudioIn m_in { "In" };
    SPortAudioIn m_modIn { "ModIn" };
    SPortAudioOut m_out { "Out" };

    SPortControlIn m_control[kInputCount];

private:
    int blockSamples (const SongInfo* info) const;
};

/** Registers VFilterVelmar2 and its mode list with the class registry;
    answers how many have no record. */
int RegisterFilterVelmarClasses();
} // namespace VDSP
