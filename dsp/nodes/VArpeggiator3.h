#pragma once

// The third-generation arpeggiator of an engine part's arpeggiator slot: the
// held-note arpeggio of VArpeggiator2 plus a step sequencer ("Off",
// "Arpeggi", "Step Seq") over eight memories of a six-lane, 32-step pattern,
// three free-running sub-sequencers that can modulate the main parameters, a
// scale processor and step recording from the keyboard.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNodeAdaptorMod.h"
#include "dsp/framework/VDSPNodeTmplStateful.h"
#include "dsp/nodes/ArpeggiatorCore.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VArpeggiator3 : public VDSPNodeTmplStateful<VArpeggiator3>, public IDSPArpeggiatorNode
{
    V_DECLARE_CLASS (VArpeggiator3)

    static constexpr int kSteps = 32;
    static constexpr int kMemories = 8;
    static constexpr int kSubSequencers = 3;

#define KAVI_ARP3_ENUM(Name)                                                              \
    class Name : public VConvertEnum                                                      \
    {                                                                                     \
        V_DECLARE_CLASS (Name)                                                            \
        Name();                                                                           \
        VFoundation::VObject* Copy() const override { return new Name (*this); }         \
        static Name* GetConvertor();                                                      \
        static std::atomic<VFoundation::VObject*> s_instance;                             \
    };
    /** "Fwd", "FwdRev", "Rnd", "Manual". */
    KAVI_ARP3_ENUM (ConvertMode)
    /** "Off", "Arpeggi", "Step Seq". */
    KAVI_ARP3_ENUM (ConvertInputMode)
    /** The twelve scale types of the scale processor. */
    KAVI_ARP3_ENUM (ConvertScaleType)
    /** "C" .. "B". */
    KAVI_ARP3_ENUM (ConvertScaleKey)
#undef KAVI_ARP3_ENUM

    /** Degrees (from the key) of each scale type. The values are those saved
        sounds rely on; note that "Pent Minor" and "Pent Major" carry each
        other's usual degree sets. */
    static const bool kScaleTable[12][12];

    /** The main sequence: six lanes of [memory][step] and a base note per memory. */
    struct MainSeqState
    {
        float value[kMemories][kSteps];          ///< lane 0, default 0.5
        std::int32_t trigger[kMemories][kSteps]; ///< lane 1, default 1
        std::int32_t pitch[kMemories][kSteps];   ///< lane 2, semitones, default 0
        float velocity[kMemories][kSteps];       ///< lane 3, default 0.5
        float lane4[kMemories][kSteps];          ///< kept and saved, unused
        float lane5[kMemories][kSteps];          ///< kept and saved, unused
        std::int32_t baseNote[kMemories];        ///< default 60

        void SetDefaults();
        /** Whether step s of memory m differs from the defaults. */
        bool StepChanged (int m, int s) const;
    };

    /** The node state: the main sequence and the sub-sequencers' banks. Saved
        files name it "StateData" (through the node's strings); the registry
        knows it by its qualified name. */
    class StateData : public VFoundation::VObject
    {
        V_DECLARE_CLASS (StateData)
        StateData();
        VFoundation::VObject* Copy() const override;
        MainSeqState m_main;
        float m_sub[kSubSequencers][kMemories][kSteps];
    };

    enum Input
    {
        kInputEnable = 0,
        kHold,
        kRate,
        kRun,
        kTempo,
        kMode,
        kRange,
        kPriority,
        kGateTime,
        kSwing,
        kSequenceLength,
        kGateSequenceLength,
        kSequenceSlew,
        kResetSeq,
        kSeqResetArp,
        kRetrig,
        kSeqMode,
        kSeqStepRecord,
        kSeqStepShift,
        kSeqStepShiftSel,
        kSeqTimeShift,
        kSeqTimeShiftSel,
        kSeqPitch,
        kSeqPitchKey,
        kSeqPitchSel,
        kSeqDuration,
        kSeqDurationKey,
        kSeqDurationSel,
        kSeqVelocity,
        kSeqVelocityKey,
        kSeqVelocitySel,
        kSeqVar,
        kSeqVarSel,
        kSeqMemSel,
        kSeqScale,
        kSeqScaleSel,
        kSeqMem,
        kSeq1Trig, ///< then Rate, Length, Slew, StepShift, TimeShift, MemSelect; 7 per sub-sequencer
        kScaleTranspose = kSeq1Trig + 7 * kSubSequencers,
        kScaleTransposeFrom,
        kScale1Type, ///< then Scale1Key, Scale2Type, ... Scale8Key
        kInputCount = kScale1Type + 2 * kMemories
    };

    enum SubInput
    {
        kSubTrig = 0,
        kSubRate,
        kSubLength,
        kSubSlew,
        kSubStepShift,
        kSubTimeShift,
        kSubMemSelect
    };

    enum InputMode
    {
        kInputOff = 0,
        kInputArpeggi,
        kInputStepSeq
    };

    enum Output
    {
        kOutSeqMemSelect = 0,
        kOutScaleSelect,
        kOutVariable,
        kOutputCount
    };

    /** The change flag the node raises for the editor side. */
    static constexpr int kChangedFlag = 4;
    static constexpr int kEventCapacity = ArpVoiceCore::kEventCapacity;

    VArpeggiator3();
    VArpeggiator3& operator= (const VArpeggiator3& other);

    static const VDSPPortTable<VArpeggiator3>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Seq/C-Arpeggiator3"; }

    // Node state
    /** Takes a published state into the working copy. */
    bool DSPEngineUpdateState() override;
    /** The newest material: a publication not yet taken, else the working
        copy with its recorded steps. */
    VFoundation::VObjectRef<DSPNodeState> CopyState() override;
    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const override;
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override;
    /** Replaces state by a new state of this node with default data; the data. */
    StateData* CreateStateData (VFoundation::VObjectRef<DSPNodeState>& state);

    // What the slot calls
    bool SetMidi (const unsigned char* message) override;
    void ProcessMidi (const SongInfo* info, int start, int length, VstEvents* events, float* out) override;
    bool HasQueuedEntries() const override;
    void ProcessTempo (const SongInfo* info) override;
    void SetSlot (VDSPNodeAdaptorMod* slot) override { m_slot = slot; }

    /** Takes (clears) the change flags raised since the last call. */
    int TakeChangeFlags() { return m_changeFlags.exchange (0, std::memory_order_acq_rel); }
    const MainSeqState& WorkingMain() const { return m_work; }
    const float* Outputs() const { return m_outputs; }

    class Voice;

    /** One free-running value sequencer. */
    class SubVoice
    {
    public:
        virtual ~SubVoice() = default;
        virtual void Init (int index, Voice* owner);
        virtual void Reset();
        virtual void ProcessBlock (const SongInfo* info, int start, int length, float& output);
        virtual void Retrigger (bool);

        std::int32_t m_index = 0;
        Voice* m_owner = nullptr;
        std::int32_t m_length = 0;
        std::int32_t m_shift = 0;
        double m_nextStepStart = 0.0;
        double m_stepIndex = 0.0;
        double m_counter = 0.0;
        double m_stepsPerBeat = 0.0;
        double m_position = 0.0;
        double m_output = 0.0;
        double m_prevValue = 0.0;
        double m_curValue = 0.0;
    };

    class Voice : public VDSPVoiceTmpl<VArpeggiator3>, public ArpVoiceCore
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo*) {}
        virtual void ProcessMidi (const SongInfo* info, int start, int length, VstEvents* events, float* out);
        virtual bool SetMidi (const unsigned char* message);
        virtual bool ReceiveNoteOn (int channel, int note, int velocity);
        virtual bool ReceiveNoteOff (int channel, int note, int velocity);
        virtual void ProcessTempo (const SongInfo* info);
        /** The scale processor: x transposed and snapped to the current scale slot. */
        virtual int ScaleProcessorTransform (int x);
        /** Writes the sequence length back to the slot (or the node's own
            port outside a slot); ends recording after 32 entries. */
        virtual void UpdateSequenceLength();

        float in (int input) const;

        SubVoice m_sub[kSubSequencers];
        std::int32_t m_prevHold = 0;
        std::int32_t m_prevInputMode = -1;
        bool m_prevEnable = false;
        double m_tempo = 120.0;
        std::int32_t m_stepShift = 0;
        std::int32_t m_memory = 0;    ///< memory chosen in the previous call (0..7)
        std::int32_t m_scaleSlot = 0; ///< scale slot of the current call (0..7)
        std::int32_t m_lastScaleResult = -1;
        std::int32_t m_lastScaleInput = -1;
        std::int32_t m_everyN[kSteps];
        bool m_prevStepPlayed = false;

        // Step recording
        bool m_recording = false;
        std::int32_t m_recordMemory = 0;
        std::int32_t m_recordPos = -1;
        bool m_prevRecordSwitch = false;
        std::int32_t m_recordChannel = -1;
        std::int32_t m_recordHold = 0;
        std::int32_t m_prevSustain = 0;

    private:
        void retriggerAll();
        void recordAdvance();
        /** The routed value of a selector port: the chosen sub-sequencer's
            output, or false without routing. */
        bool routed (int selector, float& v) const;
    };

    SPortControlIn m_sync;
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];

private:
    void raiseChanged() { m_changeFlags.fetch_or (kChangedFlag, std::memory_order_acq_rel); }
    /** Sets a parameter on the slot's running state (or this node's own
        port outside a slot). */
    void mirrorParameter (int input, float value);
    friend class Voice;
    friend class SubVoice;

    MainSeqState m_work;
    float m_subWork[kSubSequencers][kMemories][kSteps];
    float m_outputs[4] = {};
    VDSPNodeAdaptorMod* m_slot = nullptr;
    std::atomic<int> m_changeFlags { 0 };
};

/** Registers VArpeggiator3 and its converters and state data. */
int RegisterArpeggiator3Classes();
} // namespace VDSP
