#pragma once

// The Velmar engine's voice source: a main oscillator (saw and pulse with
// pulse-width control, optional hard sync), a sub oscillator of four waves
// each zero to three octaves down, and noise; each part with an on/off switch
// and a tone control (a high shelf that follows the pitch), the main and sub
// parts with up to five detuned unison copies per voice.
//
// This class holds the ports, the voice records and the per-voice, per-block
// preparation (start phases, triggers and phase resets, unison gains and
// detunes, tone bands, DC-stage coefficient). The sample stages that render
// the three parts into the work areas and mix them into "Out" are the vector
// worker VOscVelmar2::Worker (VOscVelmar2Worker.h, level code). The Velmar
// voice graph calls its loop directly; the node's own ProcessBuffer, for
// graphs built at run time, reaches the same loop through the node dispatch
// (OscVelmarLevel.cpp builds it per level).

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"
#include "foundation/VArray.h"
#include "foundation/VCrypto.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VOscVelmar2 : public VDSPNodeTmpl<VOscVelmar2>
{
    V_DECLARE_CLASS (VOscVelmar2)

    /** A sub wave's octave: "-0 Oct" .. "-3 Oct". */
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
        kPitch = 0,
        kSyncPitch,
        kPwm,
        kSPwm,
        kSaw,
        kSqr,
        kSSin,
        kSSinMode,
        kSTri,
        kSTriMode,
        kSSaw,
        kSSawMode,
        kSSqr,
        kSSqrMode,
        kNoise,
        kSpread,
        kUnison,
        kAmp,
        kOscPower,
        kSubPower,
        kNoisePower,
        kPhaseReset,
        kSubLink,
        kOscTone,
        kSubFM,
        kSubTone,
        kNoiseTone,
        kGate,
        kFineTuneMode,
        kFineTune,
        kInputCount
    };
    static constexpr int kUnisonCopies = 5;
    static constexpr int kKeptSteps = 2 + 4 * kUnisonCopies + 4 + 9 * kUnisonCopies + 1;

    VOscVelmar2();
    /** Same port values, converter settings, members and work-area contents. */
    VOscVelmar2& operator= (const VOscVelmar2& other);

    static const VDSPPortTable<VOscVelmar2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscVelmar2"; }
    /** Sizes the three work areas: maximum block length x voices (at least
        the 32 lanes of a dispatch row). */
    void PrepareStream (const SongInfo* info) override;
    /** One block: the level's worker loop (VDSPNodeDispatch) renders "Out".
        Where it cannot run (a single silent voice, no usable level, a mono
        node or buffers narrower than its 32-lane rows) the voices are
        prepared as far as a level allows and "Out" is silenced. */
    void ProcessBuffer (const SongInfo* info) override;
    /** Whether the worker loop can render this block into the node's buffers. */
    bool WorkerFits (const SongInfo* info) const;

    /** The block set-up the sample workers rely on: clears the sub-mode flag
        and the work areas. */
    void BeginBlock();
    /** Prepares the voices of one group of `width` lanes from `first`
        (largest unison and sync pitch of the group start at 0). */
    void PrepareGroup (const SongInfo* info, int first, int width);
    /** Zeroes "Out" for the block's samples. */
    void SilenceOutput (const SongInfo* info);

    /** Seeds voice v's noise generator with base + v, now and at every
        stream preparation, instead of the voice record's address (for
        repeatable renders). */
    void SetNoiseSeedBase (std::uint32_t base);

    /** The sample worker over a gather record G (VOscVelmar2Worker.h). */
    template <class G>
    struct Worker;
    // What a gather record hands the worker: no audio inputs, "Out".
    static constexpr int kDispatchInputs = 0;
    static constexpr int kDispatchOutputs = 1;
    const float* DispatchInput (int) const { return nullptr; }
    float* DispatchOutput (int) { return m_out.m_buffer; }

    /** Value of control input `input` for voice v (port value plus modulation). */
    /** Out of line: the level workers call it. */
    float VoiceValue (int input, int v) const;

    /** One unison copy of the main oscillator. */
    struct MainCopy
    {
        float phase, phase2; ///< slave (audible) and master phase, cycles
        float width;         ///< pulse width reached
        float gainNow, gain; ///< gain reached and its target
        float detune;        ///< frequency ratio of this copy
        float workerWords[2];
        float incMaster, incSlave; ///< increments reached, cycles per sample
        float sinceWrap;           ///< slave phase run since its own last wrap
        float sinceReset;          ///< slave phase run since the last sync reset
        float phaseAtReset;        ///< slave phase the last sync reset cut off
        float highAtReset;         ///< 1 when the pulse was high at that reset
    };
    /** The five phases of a sub unison copy, in order. */
    enum
    {
        kSubBase = 0,
        kSubSaw,
        kSubPulse,
        kSubTri,
        kSubSine
    };
    /** One unison copy of the sub oscillator. */
    struct SubCopy
    {
        float phases[5]; ///< base, saw, pulse, triangle, sine
        float width;
        float gainNow, gain;
        float detune;
        float workerWords[3]; ///< word 0: the sine's run since the last sync reset (100 after a phase reset, -1 after an unsynced block)
        float inc[5];          ///< increments reached, same order as the phases
        float sawSinceWrap, pulseSinceWrap;
        float sawSinceReset, pulseSinceReset, triSinceReset;
        float sawPhaseAtReset, pulseHighAtReset;
        float triAtReset, sineAtReset; ///< the wave's value at the last reset, plus 1
    };
    struct ToneBand
    {
        VFilterEQCommonSingle band;
        float tonePitch;
        float toneValue;
    };

    class Voice : public VDSPVoiceTmpl<VOscVelmar2>
    {
    public:
        /** Start phases (voice 0 carries its generator on, the others restart
            it), unison copy 0 alone at gain 1, tone bands unset. */
        void Reset();
        /** Tone bands unset; the noise generator's seed. */
        void PrepareStream (const SongInfo* info);
        /** Once per voice and block, before the group's workers. */
        void PreProcessBuffer (const SongInfo* info);
        /** Unison gains for x copies (1..5), re-applied only when x or the
            sub link changes. */
        void SetUnison (float x, bool subLink);
        /** Detunes for a spread of x octaves. */
        void SetSpread (float x, bool subLink);
        /** Empty: the workers render whole groups of voices. */
        void ProcessBuffer (const SongInfo*) {}

        std::int32_t workerFlags[4] = {};
        std::uint32_t workerState[6] = {};
        float sawLevel = 0.0f, pulseLevel = 0.0f; ///< main levels reached (cubed)
        float subLevels[4] = {};                  ///< sine, triangle, saw, pulse levels reached (cubed)
        float subDrive = 0.0f, subMakeup = 0.0f;  ///< the sub shaper's drive and make-up gain reached
        float noiseLevel = 0.0f;
        float lastGate = 0.0f;
        float dcState = 0.0f, dcCoeff = 0.0f;
        float cachedUnison = -1.0f, cachedSpread = -1.0f;
        std::uint32_t furtherWorkerWords[2] = {};
        bool cachedSubLink = false;
        MainCopy mainCopies[kUnisonCopies] = {};
        SubCopy subCopies[kUnisonCopies] = {};
        /** The ramps' per-sample steps set where a cell of the control grid
            began, kept for the sub-blocks that continue it (main levels,
            main copies, sub levels, sub copies, noise), and whether the cell
            began on the grid (its end then lands each ramp on its target). */
        float keptSteps[kKeptSteps] = {};
        bool cellFromGrid = false;
        ToneBand oscTone {}, subTone {}, noiseTone {};
        VFoundation::VRand phaseRandom { VFoundation::VRand::kSeed };
        std::uint32_t noiseSeed = 0;
    };

    // Shared by the voices of the group being prepared.
    float maxUnison = 0.0f;
    float maxSyncPitch = 0.0f;
    std::int32_t subModesEqual = 0;

    float* MainScratch() { return m_mainScratch.Data(); }
    float* SubScratch() { return m_subScratch.Data(); }
    float* NoiseScratch() { return m_noiseScratch.Data(); }
    int ScratchCount() const { return m_mainScratch.Count(); }

    SPortAudioOut m_out { "Out" };
    SPortControlIn m_controls[kInputCount];

private:
    friend class Voice;
    std::uint32_t noiseSeedFor (const Voice& voice) const;

    VConvertCentsFreq m_fineTuneConvert;
    VFoundation::VArray1<float> m_mainScratch;
    VFoundation::VArray1<float> m_subScratch;
    VFoundation::VArray1<float> m_noiseScratch;
    std::uint32_t m_seedBase = 0;
    bool m_seedBaseSet = false;
};
} // namespace VDSP
