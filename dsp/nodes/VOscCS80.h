#pragma once

// A three-part voice source in the manner of the CS80: a main oscillator
// mixing a band-limited saw and a pulse with pulse-width control, a sine
// sub-oscillator zero to three octaves down and a noise source, each with an
// on/off switch, a level and a tilting tone control (a high shelf whose
// corner follows the pitch), plus fine tuning in cents or hertz. "Out"
// carries main and noise, "SubOut" the sub.
//
// Only dynamic graphs hold this node; its sample work is the vector worker
// VOscCS80::Worker<G> (VOscCS80Worker.h), built per processor level with
// rows of 32 voices and run through VDSPNodeDispatch.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VArray.h"
#include "foundation/VCrypto.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VOscCS80 : public VDSPNodeTmpl<VOscCS80>
{
    V_DECLARE_CLASS (VOscCS80)

    /** The sub-oscillator's octave: "-0 Oct" .. "-3 Oct". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    VOscCS80();
    VOscCS80& operator= (const VOscCS80& other);

    static const VDSPPortTable<VOscCS80>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscCS80"; }
    /** Sizes the three work areas (maximum block x maximum voices). */
    void PrepareStream (const SongInfo* info) override;
    /** Runs the worker at the level the dispatch picks for this block; writes
        silence when no level can run. */
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VOscCS80>
    {
    public:
        virtual ~Voice() = default;
        /** Levels and gate 0, pulse width 0.5, gains 1, tone bands unset, and
            both phases at one value drawn from the voice's generator. */
        virtual void Reset();
        /** Empty: the worker renders whole groups of voices. */
        virtual void ProcessBuffer (const SongInfo*) {}
        /** Tone bands unset and cleared; seeds the noise generator (from the
            node's seed base when one is set, else from this record's address). */
        void PrepareStream (const SongInfo* info);
        /** Block set-up: the rising gate (tracker speed, phase reset) and the
            three tone bands. */
        void PreProcessBuffer (const SongInfo* info);

        float sawLevel = 0.0f, sqrLevel = 0.0f, subLevel = 0.0f, noiseLevel = 0.0f;
        float lastGate = 0.0f;
        float dcOut = 0.0f;   ///< tracker of "Out"
        float dcCoeff = 0.0f; ///< its coefficient
        float increment = 0.0f, phase = 0.0f, pulseWidth = 0.0f;
        float mainGain = 0.0f, mainGainTarget = 0.0f;
        float subPhase = 0.0f, subIncrement = 0.0f;
        float subGain = 0.0f, subGainTarget = 0.0f;
        VFilterEQCommonSingle oscTone, subTone, noiseTone; ///< type -1 while unset
        /** "Pitch" and tone value each band was last designed for. */
        float oscTonePitch = 0.0f, oscToneValue = 0.0f;
        float subTonePitch = 0.0f, subToneValue = 0.0f;
        float noiseTonePitch = 0.0f, noiseToneValue = 0.0f;
        VFoundation::VRand random { VFoundation::VRand::kSeed };
        std::uint32_t noiseState = 0;
    };

    /** The vector worker over a gather record G; defined in VOscCS80Worker.h. */
    template <class G>
    struct Worker;

    // What the dispatch hands the worker.
    static constexpr int kDispatchInputs = 0;
    static constexpr int kDispatchOutputs = 2; ///< "Out", "SubOut"
    const float* DispatchInput (int) const { return nullptr; }
    float* DispatchOutput (int i) { return i == 0 ? m_out.m_buffer : (i == 1 ? m_subOut.m_buffer : nullptr); }

    enum
    {
        kPitchInput = 0,
        kPwmInput,
        kSawInput,
        kSqrInput,
        kSSinInput,
        kSSinModeInput,
        kNoiseInput,
        kAmpInput,
        kOscPowerInput,
        kSubPowerInput,
        kNoisePowerInput,
        kPhaseResetInput,
        kOscToneInput,
        kSubToneInput,
        kNoiseToneInput,
        kGateInput,
        kFineTuneModeInput,
        kFineTuneInput,
        kControlInputs
    };
    /** Control input `input`'s values (value plus modulation) of voices
        first .. first + count - 1 into out. */
    void VoiceValues (int input, int first, int count, float* out) const;
    /** Zeroes both outputs for the block's samples, `columns` floats a row
        from column `first`, rows `rowLanes` floats apart. */
    void SilenceOutputs (const SongInfo* info, int rowLanes, int first, int columns);

    /** Seeds voice v's noise generator with base + v from the next stream
        preparation on, instead of the voice record's address (for repeatable
        tests and renders). */
    void SetNoiseSeedBase (std::uint32_t base)
    {
        m_seedBase = base;
        m_seedBaseSet = true;
    }
    /** The seed voice record `voice` gets. */
    std::uint32_t NoiseSeedFor (const Voice& voice) const;

    float* OscPart() { return m_oscPart.Data(); }
    float* SubPart() { return m_subPart.Data(); }
    float* NoisePart() { return m_noisePart.Data(); }
    int WorkAreaCount() const;

    SPortAudioOut m_out { "Out" };
    SPortAudioOut m_subOut { "SubOut" };
    SPortControlIn m_controls[kControlInputs];

private:
    VConvertCentsFreq m_fineTuneConvert;
    VFoundation::VArray1<float> m_oscPart;
    VFoundation::VArray1<float> m_subPart;
    VFoundation::VArray1<float> m_noisePart;
    std::uint32_t m_seedBase = 0;
    bool m_seedBaseSet = false;
};
} // namespace VDSP
