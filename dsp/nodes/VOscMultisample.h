#pragma once

// A granular source over a multisampled instrument. On a rising gate a voice
// picks the zone of its MIDI note and velocity and plays the zone's wave as
// a stream of overlapping windowed grains read at the voice's pitch; the mix
// is normalised by the grains' summed envelopes.
//
// The zones come from the WAVE files of one fixed folder (the applications
// folder + manufacturer + module + "WaveData") whose names carry the limits
// after "nl", "nh", "vl" and "vh". They are read once, when the node is made.

#include "dsp/framework/VDSPNodeTmplStateful.h"
#include "dsp/support/VWave.h"
#include "foundation/SString.h"
#include "foundation/VArray.h"

#include <cstdint>
#include <vector>

namespace VDSP
{
class VOscMultisample : public VDSPNodeTmplStateful<VOscMultisample>
{
    V_DECLARE_CLASS (VOscMultisample)

    static constexpr int kGrainCount = 16;
    /** Frames of the per-voice accumulation buffer at the least. */
    static constexpr int kAccumulationFrames = 1024;

    /** One zone of the table. */
    struct WaveData
    {
        VFoundation::VObjectRef<VWave> wave;
        std::int32_t noteLow = 0;
        std::int32_t noteHigh = 0;
        std::int32_t velocityLow = 0;
        std::int32_t velocityHigh = 0;
        float rootFrequency = 261.6f;
    };

    /** The node's state: a name stored with the sound; it selects nothing. */
    class StateData : public VFoundation::VObject
    {
        V_DECLARE_CLASS (StateData)
        StateData();
        VFoundation::VObject* Copy() const override;

        VFoundation::SString waveDataName;
    };

    VOscMultisample();
    VOscMultisample& operator= (const VOscMultisample& other);

    static const VDSPPortTable<VOscMultisample>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscMultisample"; }

    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& out) const override;
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override;

    /** The folder the zones are read from; empty when the module is unnamed. */
    static VFoundation::SString ZoneFolder();
    /** Fills `zone`'s limits from a file name; false when one of "nl", "nh",
        "vl" or "vh" is missing. */
    static bool ParseZoneName (const char* fileName, WaveData& zone);
    /** Appends the zones of the folder's WAVE files, in listing order. */
    void BuildZones (const char* folder);
    /** The first zone holding the note and velocity; null when none does. */
    const WaveData* FindZone (int note, int velocity) const;
    const std::vector<WaveData>& Zones() const { return zones; }

    class Voice : public VDSPVoiceTmpl<VOscMultisample>
    {
    public:
        struct Grain
        {
            std::int32_t state = -2; ///< 1 fading in, 0 holding, -1 fading out, -2 free
            float envelope = 0.0f;
            float start = 0.0f;
            float phase = 0.0f;
            float length = 0.0f;
            float step = 0.0f;
            float rate = 0.0f;
            float fade = 0.0f;
            float gain = 1.0f;

            /** Adds n frames of the grain to out. Sample j is read only for
                lowest <= j < end (zero elsewhere), so a grain never reads
                outside its wave. */
            void Process (int n, float* out, const float* samples, int lowest, int end);
        };

        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        const WaveData* zone = nullptr;
        std::int32_t lastGate = 0;
        float nextGrain = 0.0f;
        float normGain = 0.0f;
        std::uint32_t grainCount = 0;
        Grain grains[kGrainCount];
        VFoundation::VArray1<float> accumulation;
    };

    enum
    {
        kGateInput = 0,
        kPitchInput,
        kGrainStartInput,
        kGrainLengthInput,
        kGrainRatioInput,
        kGrainFadeInput,
        kGrainInvInput,
        kGrainPWMInput
    };

    SPortAudioOut m_out1 { "Out1" };
    SPortAudioOut m_out2 { "Out2" };
    SPortControlIn m_gate;
    SPortControlIn m_pitch;
    SPortControlIn m_grainStart;
    SPortControlIn m_grainLength;
    SPortControlIn m_grainRatio;
    SPortControlIn m_grainFade;
    SPortControlIn m_grainInv;
    SPortControlIn m_grainPWM;

private:
    std::vector<WaveData> zones;
};

/** Registers VOscMultisample and "VOscMultisample::StateData"; answers how
    many have no record. */
int RegisterOscMultisampleClasses();
} // namespace VDSP
