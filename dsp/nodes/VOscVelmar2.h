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
// the three parts into the work areas and mix them into "Out" are the voice
// graph's vector workers; until they are linked in, a block prepares every
// voice and writes silence.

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

    VOscVelmar2();
    /** Same port values, converter settings, members and work-area contents. */
    VOscVelmar2& operator= (const VOscVelmar2& other);

    static const VDSPPortTable<VOscVelmar2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscVelmar2"; }
    /** Sizes the three work areas: maximum block length x voices (at least
        the 32 lanes of a dispatch row). */
    void PrepareStream (const SongInfo* info) override;
    /** One block: prepares the voices group by group and writes "Out". */
    void ProcessBuffer (const SongInfo* info) override;

    /** The block set-up the sample workers rely on: clears the sub-mode flag
        and the work areas. */
    void BeginBlock();
    /** Prepares the voices of one group of `width` lanes from `first`
        (largest unison and sync pitch of the group start at 0). */
    void PrepareGroup (const SongInfo* info, int first, int width);
    /** Zeroes "Out" for the block's samples. */
    void SilenceOutput (const SongInfo* info);

    /** Seeds voice v's noise generator with base + v from the next stream
        preparation on, instead of the voice record's address (for repeatable
        tests and renders). */
    void SetNoiseSeedBase (std::uint32_t base)
    {
        m_seedBase = base;
        m_seedBaseSet = true;
    }

    /** Value of control input `input` for voice v (port value plus modulation). */
    float VoiceValue (int input, int v) const { return m_controls[input].GetVoiceValue (v); }

    struct MainCopy
    {
        float phase, phase2;
        float width;
        float gainNow, gain;
        float detune;
        float workerWords[2];
    };
    struct SubCopy
    {
        float phases[5];
        float width;
        float gainNow, gain;
        float detune;
        float workerWords[3]; ///< word 0 is set to 100 by a phase reset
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
        float noiseLevel = 0.0f;
        float lastGate = 0.0f;
        float dcState = 0.0f, dcCoeff = 0.0f;
        float cachedUnison = -1.0f, cachedSpread = -1.0f;
        std::uint32_t furtherWorkerWords[2] = {};
        bool cachedSubLink = false;
        MainCopy mainCopies[kUnisonCopies] = {};
        SubCopy subCopies[kUnisonCopies] = {};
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
