#pragma once

// The arpeggiator of an engine part's arpeggiator slot: a tempo-synced note
// arpeggiator over the held notes (three orderings) and a 32-step value
// sequence. Each arpeggiated note goes out on its own MIDI channel (1 to 15)
// with the pressure, bend and controller-74 slide of the key that holds it.
// The node has no audio ports and no control outputs; the slot drives its
// first voice through SetMidi and ProcessMidi.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/nodes/ArpeggiatorCore.h"
#include "dsp/framework/VDSPNodeAdaptorMod.h"
#include "dsp/framework/VDSPNodeTmplStateful.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VArpeggiator2 : public VDSPNodeTmplStateful<VArpeggiator2>, public IDSPArpeggiatorNode
{
    V_DECLARE_CLASS (VArpeggiator2)

    static constexpr int kSteps = 32;

    /** "Fwd", "FwdRev", "Rnd", "Manual". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    /** The node state: the 32 step values (0..1, 0.5 by default). */
    class StateData : public VFoundation::VObject
    {
        V_DECLARE_CLASS (StateData)
        StateData();
        VFoundation::VObject* Copy() const override;
        float m_steps[kSteps];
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
        kSequenceSlew,
        kResetSeq,
        kSeqResetArp,
        kRetrig,
        kInputCount
    };

    enum Mode
    {
        kModeFwd = ArpVoiceCore::kModeFwd,
        kModeFwdRev = ArpVoiceCore::kModeFwdRev,
        kModeRnd = ArpVoiceCore::kModeRnd,
        kModeManual = ArpVoiceCore::kModeManual
    };

    /** Events the voice adds to the slot's list at most. */
    static constexpr int kEventCapacity = ArpVoiceCore::kEventCapacity;

    VArpeggiator2();
    VArpeggiator2& operator= (const VArpeggiator2& other);

    static const VDSPPortTable<VArpeggiator2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Seq/C-Arpeggiator2"; }

    // Node state
    /** Takes a published state; its step values become the running ones. */
    bool DSPEngineUpdateState() override;
    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const override;
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override;

    // What the slot calls (on the first voice)
    bool SetMidi (const unsigned char* message) override;
    void ProcessMidi (const SongInfo* info, int start, int length, VstEvents* events, float* out) override;
    bool HasQueuedEntries() const override;

    /** The running step values. */
    const float* Steps() const { return m_steps; }

    class Voice : public VDSPVoiceTmpl<VArpeggiator2>, public ArpVoiceCore
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo*) {}
        virtual void ProcessMidi (const SongInfo* info, int start, int length, VstEvents* events, float* out);
        virtual bool SetMidi (const unsigned char* message);
        virtual bool ReceiveNoteOn (int channel, int note, int velocity);
        virtual bool ReceiveNoteOff (int channel, int note, int velocity);

        bool m_prevEnable = false;
        bool m_prevHold = false;

    private:
        float in (int input) const;
    };

    SPortControlIn m_sync;
    SPortControlIn m_in[kInputCount];

private:
    float m_steps[kSteps];
};

/** Registers the arpeggiator classes; answers how many have no record. */
int RegisterArpeggiatorClasses();
} // namespace VDSP
