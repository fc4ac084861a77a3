#pragma once

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNodeTmplStateful.h"
#include "dsp/framework/VDSPEngineFlags.h"
#include "dsp/support/TUNScale.h"
#include "dsp/voices/VVoiceIndexPool.h"
#include "foundation/VArray.h"
#include "foundation/VString.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VDSP
{
/** The head of every voice graph: takes the MIDI of one engine part, keeps
    the held notes in its voice allocator, starts and stops its voices, and
    offers the built-in modulation sources (constants, controllers, gates,
    clocks, phases, per-voice note data, random values) followed by the
    graph's parameter outputs.

    Everything after set-up runs on the audio thread and never allocates,
    locks or waits: banks, tables and the allocator have fixed sizes once
    the voices are initialised, and key frequencies are taken from a table
    that is checked whenever a tuning is loaded. */
class VMidiInRoot : public VDSPNodeTmplStateful<VMidiInRoot>
{
    V_DECLARE_CLASS (VMidiInRoot)

    static constexpr int kMaxVoices = 32;
    static constexpr int kControlInCount = 41;
    static constexpr int kBuiltInSourceCount = 99;
    static constexpr int kGlobalSourceCount = 30;
    static constexpr int kVoiceSourceFirst = 30;
    static constexpr int kVoiceSourceCount = 61;
    static constexpr int kRandomSourceFirst = 91;
    static constexpr int kRandomSourceCount = 8;
    static constexpr int kChannelSlots = 8;
    static constexpr int kKeyzoneCount = 4;
    static constexpr int kKeyzoneSize = 128;

    /** Control inputs, in port order. */
    enum Input
    {
        kTune = 0, kSustain, kAutoSus, kBendUp, kBendDn, kVelGlide, kPitchGlide, kGlideMode, kLegato, kRetrigger,
        kSteal, kPriority, kArpOn, kArpRange, kArpNoteMode, kArpOctMode, kArpRetrig, kArpGate, kAnalogNoise,
        kAnalogNoiseTone, kAnalogNoiseBal, kAnalogNoise60Hz, kMaths1Mode, kMaths1Scale1, kMaths1Scale2,
        kKeyzone1NoteScale = 34, kKeyzone2NoteScale, kPerf1, kPerf2, kPerfX, kPerfY, kPerf3
    };

    /** Built-in modulation sources, by index. */
    enum Source
    {
        kSrcMod = 7, kSrcMnBendBi = 10, kSrcMnBendUni, kSrcMnPress, kSrcMnGate, kSrcMnOnGate, kSrcMnTrig,
        kSrcSongGate, kSrcStepSeqBi, kSrcStepSeqUni, kSrcPhase1Bi, kSrcPhase1Uni, kSrcPhase2Bi, kSrcPhase2Uni,
        kSrcClock96, kSrcStepSeq1Bi, kSrcPerf1 = 30, kSrcOnVel = 35, kSrcOffVel, kSrcPitch, kSrcPress,
        kSrcKeyZone1Uni, kSrcScaleNote = 47, kSrcPlGate, kSrcPlOnGate, kSrcPlKeyGate, kSrcPlTrig, kSrcAlt1Bi,
        kSrcAlt1Uni, kSrcAlt2Bi, kSrcAlt2Uni, kSrcUnison1Bi, kSrcUnison1Uni, kSrcUnison2Bi, kSrcUnison2Uni,
        kSrcVoice1Bi, kSrcVoice1Uni, kSrcVoice2Bi, kSrcVoice2Uni, kSrcDLowest, kSrcDHighest, kSrcDOldest,
        kSrcDNewest, kSrcVelOldest, kSrcVelNewest, kSrcIsLowest, kSrcIsHighest, kSrcIsOldest, kSrcIsNewest,
        kSrcPlBend, kSrcPlSlide, kSrcPlSlideAbs, kSrcPlSlideAbsOn, kSrcMaths1, kSrcNoise1Bi = 82, kSrcNoise1Uni,
        kSrcNoise2Bi, kSrcNoise2Uni, kSrcRand1Bi, kSrcRand1Uni, kSrcRand2Bi, kSrcRand2Uni, kSrcDrift,
        kSrcMRand1Bi, kSrcMRand1Uni, kSrcMRand2Bi, kSrcMRand2Uni, kSrcVMRand1Bi, kSrcVMRand1Uni, kSrcVMRand2Bi,
        kSrcVMRand2Uni
    };

    /** The engine part's flags as the root sees them (the engine adaptor
        overwrites the whole record after it creates the graph). */
    using EngineFlags = VDSPEngineFlags;

    //==========================================================================
    class ConvertGlide : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertGlide)
        ConvertGlide();
        VFoundation::VObject* Copy() const override { return new ConvertGlide (*this); }
        static ConvertGlide* GetConvertor();
    };

    class ConvertPriority : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertPriority)
        ConvertPriority();
        VFoundation::VObject* Copy() const override { return new ConvertPriority (*this); }
        static ConvertPriority* GetConvertor();
    };

    class ConvertMathsMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMathsMode)
        ConvertMathsMode();
        VFoundation::VObject* Copy() const override { return new ConvertMathsMode (*this); }
        static ConvertMathsMode* GetConvertor();
    };

    /** The node state: the four keyzone tables, 512 floats in table order. */
    class KeyzoneState : public VFoundation::VObject
    {
        V_DECLARE_CLASS (KeyzoneState)
        /** A new state holds the four ramps 0..1. */
        KeyzoneState();
        VFoundation::VObject* Copy() const override { return new KeyzoneState (*this); }
        std::array<float, kKeyzoneCount * kKeyzoneSize> m_values {};
    };
    using StateData = KeyzoneState;

    /** A 32-bit generator with a pink-noise row set. */
    struct PinkRand
    {
        std::uint32_t state = 0;
        std::uint32_t counter = 0;
        float sum = 0.0f;
        float rows[16] = {};

        void seed();
        float draw();
        void pinkStep();
        float pinkValue() { return (sum + draw()) * 0.1f; }
    };

    //==========================================================================
    class Voice : public VDSPVoiceTmpl<VMidiInRoot>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void PrepareStream (const SongInfo* info);
        virtual void ProcessBuffer (const SongInfo* info);

        void SetNoteOn (int key, int velocity, int channel, bool unused, bool option);
        void TickRand (float scale);

        bool m_glideReset = false;
        bool m_noteOption = false;
        bool m_gate = false;
        bool m_previousGate = false;
        bool m_retriggerSwitch = false;
        bool m_retriggerPending = false;
        bool m_legatoSwitch = false;
        int m_glideModeInForce = 0;
        double m_driftClock = 0.0;
        float m_glideState1 = 0.0f;
        float m_glideState2 = 0.0f;
        float m_velocityState = 0.0f;
        float m_pitch = 0.0f;
        float m_targetPitch = 0.0f;
        float m_pitchInterval = 0.0f;
        float m_velocityOut = 0.0f;
        float m_velocityTarget = 0.0f;
        float m_noteVelocity = 0.0f;
        float m_bend = 0.0f;
        float m_bendState = 0.0f;
        float m_pressureTarget = 0.0f;
        float m_pressureState = 0.0f;
        float m_slideAtNoteOn = 0.0f;
        float m_slide = 0.0f;
        PinkRand m_driftRand, m_noteRand, m_blockNoiseRand, m_noteMultiRand, m_streamRand;
        float m_voiceAntiDenormal = 1e-8f;
        float m_driftTarget = 0.0f;
        float m_driftState = 0.0f;
        float m_mathsLastB[4] = {};
        float m_mathsHeld[4] = {};
        int m_channel = 0;
        int m_velocity = 0;
        int m_key = 0;

    private:
        float& src (int source);
        float portValue (int input) const;
    };

    //==========================================================================
    VMidiInRoot();
    ~VMidiInRoot() override = default;
    /** Copies the node base only. */
    VMidiInRoot& operator= (const VMidiInRoot& other);

    static const VDSPPortTable<VMidiInRoot>& GetPortTable();

    // Node operations
    void PrepareStream (const SongInfo* info) override;
    void ProcessBuffer (const SongInfo* info) override;
    int Flags() const override { return kFlagMayRunPoly | kFlagConnectWithoutEdges; }
    const char* GetDescriptorString() const override { return ""; }
    void InitializeVoices (int count) override;
    bool HasStateSerialization() const override { return m_engineFlags.m_flags[3]; }
    VFoundation::VObjectRef<DSPNodeState> CopyState() override;
    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const override;
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override;
    bool DSPEngineUpdateState() override;

    // Block
    void ProcessMonoPre (SongInfo& info);
    void ProcessMonoPost (const SongInfo* info);
    void UpdateToNote();
    void SetSongGate (float gate);
    void SetMathPtr (int unit, int input, const float* value) { m_mathPtr[unit][input] = value; }

    // Modulation sources
    int GetModSourceCount() const { return kBuiltInSourceCount + m_outPortCount; }
    const float* GetModSourcePtr (int voice, int index, int = 0) const;
    void GetModSourceNameForIndex (int index, char* text, int length, bool append) const;
    int GetModSourceIndexForName (const char* name) const;
    static int StringToMidiId (const char* name);
    static const char* GetBuiltInSourceName (int index);
    void SetOutPortCount (int n);
    void SetOutPortName (int i, const char* name) { m_outPortNames[i] = name != nullptr ? name : ""; }
    void SetOutPortPtr (int i, const float* value) { m_outPortPtrs[i] = value; }

    // MIDI input
    void SetMidi (const unsigned char* message, int = 0, int = 0);
    void NoteOn (int channel, int key, int velocity);
    void NoteOff (int channel, int key, int velocity);
    void SetChannelBend (int channel, int value14);
    void SetChannelSlide (int channel, int value, bool storeOnly);
    void SetChannelPressure (int channel, int value);
    void AllSoundOff();
    void AllNotesOff();
    void KillHighVoices();

    // Settings and resources
    void SetMicrotuning (const char* path);
    const VFoundation::VString& GetMicrotuningName() const { return m_microtuningName; }
    /** Frequency in Hz of a MIDI key (clamped to 0..127) in the current tuning. */
    double GetKeyFrequency (int key) const;
    /** A channel bend b (0..16383) becomes (b - 8192) x scale, limited to -1..1. */
    void SetBendScale (float scale) { m_bendScale = scale; }
    float GetBendScale() const { return m_bendScale; }
    void SetResourcePath (int index, const char* path) { m_resourcePaths[static_cast<size_t> (index)] = path != nullptr ? path : ""; }
    VFoundation::VString* GetResourcePath (int index) { return &m_resourcePaths[static_cast<size_t> (index)]; }
    void SetEngineFlags (const EngineFlags& flags) { m_engineFlags = flags; }
    const EngineFlags& GetEngineFlags() const { return m_engineFlags; }

    // Read access for the voices, the graph and tests
    VVoiceIndexPoolImpl<kMaxVoices>& GetVoicePool() { return m_pool; }
    float GetGlobalValue (int source) const { return m_globalBank[source]; }
    void SetGlobalValue (int source, float value) { m_globalBank[source] = value; }
    float* Keyzone (int zone) { return m_keyzones[zone].data(); }
    float GetChannelSlide (int channel) const { return m_channelSlide[channel]; }
    float GetMonoBendTarget() const { return m_monoBendTarget; }
    float GetMonoPressureTarget() const { return m_monoPressureTarget; }
    int GetPendingTriggerCount() const { return m_pendingTriggers; }
    bool IsKeyHeld() const { return m_keyHeld; }
    bool IsPerNoteMode() const { return m_engineFlags.m_flags[0]; }
    /** The six glided held-note values: highest, lowest, newest pitch, newest
        velocity, oldest pitch, oldest velocity. */
    const float* GetHeldNoteValues() const { return m_heldValue; }
    Voice* GetVoice (int i) { return Voices() != nullptr && i >= 0 && i < AllocatedVoiceCount() ? Voices() + i : nullptr; }

    SPortControlIn m_in[kControlInCount];
    SPortControlOut m_out[kBuiltInSourceCount];

private:
    friend class Voice;

    float* sourceAddress (int voice, int index);
    void stepSequencerReset();
    void updateHeldTargets();
    void clearChannelTable();
    void removeFromChannel (int channel, const Voice* voice);
    bool addToChannel (int channel, Voice* voice);
    void releaseVoice (Voice& voice, float offVelocity);
    void applyAllOff (bool notesOff);
    void perNoteOn (int channel, int key, int velocity);
    void perNoteOff (int channel, int key, int velocity);
    int perNoteVoice (int key, int& mappedKey) const;
    double keyPitch (int key, double reference) const;
    void computeAnalogNoise (SongInfo& info);
    void rebuildKeyFrequencies();

    VVoiceIndexPoolImpl<kMaxVoices> m_pool;
    VFoundation::VArray1<float> m_globalBank;
    VFoundation::VArray1<float> m_sharedBank;
    VFoundation::VArray1<float> m_voiceBank;
    VFoundation::VArray1<float> m_randomBank;
    std::array<std::array<float, kKeyzoneSize>, kKeyzoneCount> m_keyzones {};
    Voice* m_channelVoices[16][kChannelSlots] = {};
    float m_channelSlide[16] = {};
    bool m_keyHeld = false;
    bool m_keyWasHeld = false;
    bool m_lastSustain = false;
    bool m_lastAutoSustain = false;
    int m_lastPriority = 0;
    std::vector<VFoundation::VString> m_resourcePaths;
    VFoundation::VString m_microtuningName;
    TUN::CSingleScale m_scale;
    std::array<double, 128> m_keyFrequency {};
    int m_outPortCount = 0;
    VFoundation::VArray1<VFoundation::VString> m_outPortNames;
    VFoundation::VArray1<const float*> m_outPortPtrs;

    // Analog noise
    std::uint32_t m_noiseState = 0;
    float m_humPhase = 0.0f;
    float m_humLowPass = 0.0f;
    float m_humHighPass1 = 0.0f;
    float m_humHighPass2 = 0.0f;
    struct Shelf
    {
        void SetHighShelf (float frequency01, float q, float gainDb);
        float Process (int channel, float x);
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
        float antiDenormal = 1e-8f;
    } m_shelf;

    float m_antiDenormal = 1e-8f;
    float m_monoBendTarget = 0.0f;
    float m_monoBend = 0.0f;
    float m_monoPressureTarget = 0.0f;
    float m_monoPressure = 0.0f;
    bool m_songGateStored = false;
    bool m_songGateRestart = false;
    double m_previousFrac = 0.0;
    float m_songGateValue = 1.0f;
    int m_pendingTriggers = 0;
    bool m_changed = false;
    bool m_priorityChanged = false;
    float m_pitchGlideCoeff = 1.0f;
    float m_velocityGlideCoeff = 1.0f;
    float m_pitchGlideRate = 0.0f;
    float m_velocityGlideRate = 0.0f;
    int m_glideMode = 0;
    float m_heldTarget[6] = {};
    float m_heldValue[6] = {};
    const float* m_mathPtr[4][2] = {};
    float m_alternation[3] = { -1.0f, -1.0f, -1.0f };
    float m_smoothing = 0.0f;
    float m_bendScale = 1.0f / 8192.0f;
    EngineFlags m_engineFlags;
};
} // namespace VDSP
