#pragma once

// The pitch processor: turns coarse and fine pitch, key tracking, two pitch
// modulations, a frequency scale and a fixed or tempo-synced beat offset into
// the three control signals an oscillator or filter needs: "Pitch" (octaves
// from the tuning reference), "Scale" (frequency factor) and "Freq" (hertz).
// Control rate: one value per voice per block.
//
// A poly node computes its voices with the vector worker of the processor
// level (VControlPitchProcWorker.h, one group of lanes per vector); a mono
// node, and a poly node whose per-voice arrays do not suit the vector form,
// computes voice by voice with the same operations in the same order, so
// every path gives the same bits.

#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VObject.h"

#include <cstdint>

namespace VDSP
{
class VControlPitchProc : public VDSPNodeTmpl<VControlPitchProc>
{
    V_DECLARE_CLASS (VControlPitchProc)

    /** Indices of the control inputs. */
    enum
    {
        kCoarse = 0,
        kFine,
        kScale,
        kLow,
        kKey,
        kKeyTrack,
        kMod1,
        kMod1Depth,
        kMod2,
        kMod2Depth,
        kSync,
        kBeat,
        kMod2Cubic,
        kInputCount
    };
    /** Indices of the control outputs. */
    enum
    {
        kPitchOut = 0,
        kScaleOut,
        kFreqOut,
        kOutputCount
    };

    /** The block's choices, taken from voice slot 0 and held for every voice. */
    struct ProcessFlags
    {
        std::uint8_t low = 0;   ///< "Low": no scaled frequency, the beat offset alone
        std::uint8_t sync = 0;  ///< "Sync": the beat offset snapped to the tempo
        std::uint8_t cubic = 0; ///< "Mod2Cubic": the second depth cubed
    };

    VControlPitchProc();
    VControlPitchProc& operator= (const VControlPitchProc& other);

    static const VDSPPortTable<VControlPitchProc>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-PitchProc"; }
    /** Poly: the dispatched vector form over the block's voices (voice by
        voice when the arrays do not suit it); mono: voice 0. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VControlPitchProc>
    {
    public:
        virtual ~Voice() = default;
        /** Empty: the node computes its voices itself. */
        virtual void ProcessBuffer (const SongInfo*) {}
    };

    /** The vector worker over a gather record G; defined in VControlPitchProcWorker.h. */
    template <class G>
    struct Worker;

    // What the dispatch hands the worker: the per-voice array of every input
    // and the three output rows.
    static constexpr int kDispatchInputs = kInputCount;
    static constexpr int kDispatchOutputs = kOutputCount;
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int o);

    /** The port values of every input (out of line: level code reads them
        through this call, never through inline port code). */
    void ReadInputValues (float (&values)[kInputCount]) const;
    /** The flags of voice slot 0 (value plus per-voice input; a sum that is
        not a number reads as off). */
    ProcessFlags ReadFlags() const;
    /** The three outputs of one voice, computed alone with the given flags. */
    void ComputeVoice (int voice, const ProcessFlags& flags);

    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];

private:
    /** Whether the vector form may run on this block: every per-voice array
        it touches holds the lanes up to the end of its last group and is
        aligned for whole-vector loads and stores. */
    bool vectorFormFits (int voicesToProcess, int path) const;
    void clearOutputs (int voices);

    /** The "Beat" port's own converter (its text form follows "Sync"). */
    VFoundation::VObjectRef<VConvertFrequencyBeatDetune> m_beatConvert;
};

/** The node's outputs for one voice from the effective inputs (port value
    plus per-voice input), with the single operations, in the order, of the
    vector worker. Also the form of mono nodes. */
namespace PitchProcMath
{
    struct Outputs
    {
        float pitch, scale, freq;
    };
    Outputs Compute (const float (&in)[VControlPitchProc::kInputCount], const VControlPitchProc::ProcessFlags& flags,
                     float referenceFrequency, float beatsPerSecond);
} // namespace PitchProcMath

/** Registers VControlPitchProc with the class registry; answers how many have no record. */
int RegisterPitchProcClasses();
} // namespace VDSP
