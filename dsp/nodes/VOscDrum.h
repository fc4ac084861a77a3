#pragma once

// The tonal source of a drum voice: a band-limited wave oscillator (saw,
// square, triangle or sine) with up to four detuned unison copies, frequency-
// and ring-modulated by a simpler FM oscillator whose waveform may also be
// low-passed noise. "ExtFM1" and "ExtFM2" bend the pitch of both oscillators
// through their depth inputs. "Out" carries the unison sum, "OutFM" the FM
// oscillator.
//
// All sample work is done by the vector worker VOscDrum::Worker<G>
// (VOscDrumWorker.h), written once over the gather record and compiled per
// processor level and row width: the drum voice graph runs it with rows of 4
// voices, a dynamic graph through VDSPNodeDispatch with rows of 32. Where the
// drum graph plays one voice, voice 0 of several pads' nodes can run as the
// lanes of one vector (pads whose block contexts pass VoiceLanesMatch).

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VOscDrum : public VDSPNodeTmpl<VOscDrum>
{
    V_DECLARE_CLASS (VOscDrum)

    /** "Saw", "Squ", "Tri", "Sin". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    /** "Squ", "Tri", "Sin", "Noise", "Ext". */
    class ConvertFMMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertFMMode)
        ConvertFMMode();
        VFoundation::VObject* Copy() const override { return new ConvertFMMode (*this); }
        static ConvertFMMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertFMMode;
    };

    static constexpr int kUnisonSlots = 4;
    /** The rate at which the FM noise has its designed level (Voice::PreProcessBuffer). */
    static constexpr float kNoiseReferenceRate = 48000.0f;

    /** Whether voice 0 of two pads whose graphs run with the block contexts
        a and b may be rendered in one batch: every value the rendering takes
        as one for all lanes is the same (compared bit for bit). What a pad
        reads for itself (voice levels, sample rate, stream time, silent
        buffer) is read from its own context. */
    static bool VoiceLanesMatch (const SongInfo& a, const SongInfo& b);

    VOscDrum();
    VOscDrum& operator= (const VOscDrum& other);

    static const VDSPPortTable<VOscDrum>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscDrum"; }
    /** Sizes and clears the two work areas (maximum block x maximum voices). */
    void PrepareStream (const SongInfo* info) override;
    /** Runs the worker at the level the dispatch picks for this block; writes
        silence when no level can run. */
    void ProcessBuffer (const SongInfo* info) override;

    struct UnisonVoice
    {
        float increment;  ///< phase increment per sample reached by the last block
        float phase;      ///< 0 <= phase < 1
        float gain;       ///< gain reached by the last block
        float gainTarget; ///< gain the slot moves to over a block
        float ratio;      ///< frequency ratio (1 for the first slot)
        // The current cell of the control grid: the per-sample steps and the
        // running increment, which a sub-block that continues the cell carries on.
        float incrementStep = 0.0f;
        float gainStep = 0.0f;
        float running = 0.0f;
    };

    class Voice : public VDSPVoiceTmpl<VOscDrum>
    {
    public:
        virtual ~Voice() = default;
        /** Previous gate 0, caches -1, staggered unison phases, the first slot
            at full gain, the pitch at rest (increments, ratios and the cell's
            steps 0), filter history and FM phase 0; the noise state carries on. */
        virtual void Reset();
        /** Empty: the worker renders whole groups of voices. */
        virtual void ProcessBuffer (const SongInfo*) {}
        /** Block set-up of this voice before its group is rendered: retrigger,
            unison gains, detune ratios, the group's largest unison, and the
            noise filter. */
        void PreProcessBuffer (const SongInfo* info);

        float lastGate = 0.0f;
        float cachedUnison = 0.0f;
        float cachedSpread = 0.0f;
        UnisonVoice unison[kUnisonSlots] = {};
        VFilterEQCommonSingle noiseFilter; ///< no type set until the first block
        float lastFMPitch = 0.0f;
        float noiseRate = 0.0f; ///< the internal rate the noise filter was designed for
        float fmPhase = 0.0f;
        std::uint32_t noiseState = 1; ///< reseeded only when a stream is prepared
        /** The stream sample noiseState and the noise filter's history belong
            to. A voice that did not run (asleep, its part asleep, or quiet
            while its pad played voice 0 alone) catches up at its next block,
            so the noise a note plays depends on where it falls in the
            stream, not on how long the voice sounded before. */
        std::int64_t noiseClock = 0;
        /** The most missed samples of noise the filter replays on catching up. */
        static constexpr std::uint64_t kNoiseReplay = 1024;
    };

    /** The vector worker over a gather record G (IOGather_VDSP of a level's
        policy, this class and a row width); defined in VOscDrumWorker.h. */
    template <class G>
    struct Worker;

    // What the dispatch hands the worker.
    static constexpr int kDispatchInputs = 2;  ///< "ExtFM1", "ExtFM2"
    static constexpr int kDispatchOutputs = 2; ///< "Out", "OutFM"
    /** Input i's buffer, or the silent buffer when it is unconnected. */
    const float* DispatchInput (int i) const;
    float* DispatchOutput (int i) { return i == 0 ? m_out.m_buffer : (i == 1 ? m_outFM.m_buffer : nullptr); }

    enum
    {
        kPitchInput = 0,
        kSpreadInput,
        kUnisonInput,
        kGateInput,
        kWaveShapeInput,
        kFMPitchInput,
        kFMDepthInput,
        kFMModeInput,
        kRMDepthInput,
        kFMOscRamp1Input,
        kFMOscEnv1Input,
        kWaveOscRamp1Input,
        kWaveOscEnv1Input,
        kControlInputs
    };
    /** Control input `input`'s values (value plus modulation) of voices
        first .. first + count - 1 into out. */
    void VoiceValues (int input, int first, int count, float* out) const;
    /** The port of control input `input` (the first for an unknown index). */
    const SPortControlIn& ControlPort (int input) const
    {
        return m_controls[input >= 0 && input < kControlInputs ? input : 0];
    }
    /** Zeroes both outputs for the block's samples, `columns` floats a row
        from column `first`, rows `rowLanes` floats apart. */
    void SilenceOutputs (const SongInfo* info, int rowLanes, int first, int columns);

    float* MixBuffer() { return mixBuffer.Data(); }
    float* FMBuffer() { return fmBuffer.Data(); }
    int WorkAreaCount() const { return mixBuffer.Count() < fmBuffer.Count() ? mixBuffer.Count() : fmBuffer.Count(); }

    SPortAudioIn m_extFM1 { "ExtFM1" };
    SPortAudioIn m_extFM2 { "ExtFM2" };
    SPortAudioOut m_out { "Out" };
    SPortAudioOut m_outFM { "OutFM" };
    SPortControlIn m_controls[kControlInputs];

    /** The largest unison value among the voices of the group being rendered. */
    float unisonMax = 0.0f;

private:
    VFoundation::VArray1<float> mixBuffer;
    VFoundation::VArray1<float> fmBuffer;
};
} // namespace VDSP
