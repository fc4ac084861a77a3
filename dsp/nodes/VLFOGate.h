#pragma once

// The gate LFO: a per-voice gate that either drops for one block at every
// step of a tempo- or frequency-set rate (with swing), or, in sequencer mode,
// plays a step pattern clocked at 96 pulses per quarter note and outputs each
// fired step's gate, velocity, send, pitch and track number.
//
// Patterns are loaded on the timer thread (when the resource folders change,
// and by Idle for loads that had to wait for a MIDI-in root) from two
// resource folders (factory and kit), 32 slots each, and handed to the audio
// thread without locks: a pattern that leaves a slot is kept alive until the
// audio thread has started a later voice call, which it acknowledges through
// an epoch.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VStepPattern.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace VDSP
{
class VLFOGate : public VDSPNodeTmpl<VLFOGate>
{
    V_DECLARE_CLASS (VLFOGate)

    /** Which folder the sequencer's patterns come from. */
    class ConvertContext : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertContext)
        ConvertContext();
        VFoundation::VObject* Copy() const override { return new ConvertContext (*this); }
        static ConvertContext* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertContext;
    };

    enum
    {
        kGate = 0,
        kClock,
        kEnable,
        kFreq,
        kSync,
        kSwing,
        kPhase,
        kPatternGroup,
        kPatternIndex,
        kAccent,
        kSequencerMode,
        kPatternContext,
        kInputCount
    };
    enum
    {
        kGateOut = 0,
        kVelOut,
        kStepOut,
        kSelectOut,
        kPitchOut,
        kOutputCount
    };
    static constexpr int kContexts = 2;
    static constexpr int kGroups = 32;
    static constexpr int kSlots = 33;

    VLFOGate();
    ~VLFOGate() override;
    /** Same ports, converter settings, names and load requests; shares the
        loaded patterns (each slot holds its own reference). */
    VLFOGate& operator= (const VLFOGate& other);

    const char* GetDescriptorString() const override { return "Morvantix/LFO/C-LFOGate"; }
    void ResourcePathsChanged() override;
    void Idle() override;
    void PrepareStream (const SongInfo*) override {}

    static const VDSPPortTable<VLFOGate>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VLFOGate>
    {
    public:
        void Reset();
        void PrepareStream (const SongInfo* info);
        void ProcessBuffer (const SongInfo* info);

        float m_lastGate = 0.0f;
        float m_swing = -2.0f;
        float m_swingUp = 0.0f;
        float m_swingDown = 0.0f;
        float m_lastHalf = 0.0f;
        float m_lastCandidate = 0.0f;
        double m_phase = 0.0;
        double m_phaseOffset = 0.0;
        double m_phaseIncrement = 1.0;
        float m_lastClock = 0.0f;
        std::int32_t m_ticks = 0;
        std::int32_t m_gateCountdown = 0;
        float m_inverseMaxBlockLength = 0.0f;

    private:
        void processSequencer (const SongInfo* info, int track, int group, int context, float gate, float clock,
                               float swing);
        void processGateLFO (const SongInfo* info, float gate, float enable, float swing);
        void tickRand();
        void write (int output, float value);
    };

    /** The pattern in a slot as the audio thread sees it (null for none). */
    const StepPattern* CurrentPattern (int context, int group) const;
    /** Whether a load of (context, group) waits for the next Idle. */
    bool LoadRequested (int context, int group) const { return m_loadRequests[context][group] != 0; }
    /** Patterns that left their slot and wait for the audio thread. */
    int RetiredPatternCount() const { return static_cast<int> (m_retired.size()); }

    /** Makes a freshly read pattern playable before it is published:
        resolutions coarser than a quarter note, which the 96-tick clock
        cannot time, become quarter notes, and track lengths stay within the
        allocated steps (both logged). */
    static void PrepareForSequencer (StepPattern& pattern);

private:
    friend class Voice;

    /** Audio side: acknowledges the newest publication before any slot is read. */
    void acknowledge()
    {
        const std::uint32_t e = m_publishEpoch.load (std::memory_order_acquire);
        if (m_audioEpoch.load (std::memory_order_relaxed) != e)
            m_audioEpoch.store (e, std::memory_order_release);
    }
    /** Timer side: puts `pattern` into a slot; the old one waits for the audio side. */
    void replaceSlot (int context, int group, StepPattern* pattern);
    /** Timer side: releases what the audio side can no longer be reading. */
    void releaseAcknowledged();
    /** Timer side: reads every requested slot from its folder and publishes it
        (no file: the slot empties). */
    void loadRequestedPatterns();
    void releaseAll();

    VConvertFrequencyBeat m_freqConvert;
    SPortControlIn m_in[kInputCount];
    SPortControlOut m_out[kOutputCount];

    std::atomic<StepPattern*> m_current[kContexts][kSlots] = {};
    /** Patterns taken out of a slot, with the epoch the audio side must reach. */
    std::vector<std::pair<StepPattern*, std::uint32_t>> m_retired;
    /** Patterns changed by the timer side since this one was made. */
    std::atomic<std::uint32_t> m_publishEpoch { 0 };
    /** The newest publication the audio side has seen at the start of a voice call. */
    std::atomic<std::uint32_t> m_audioEpoch { 0 };
    std::int32_t m_loadRequests[kContexts][kGroups] = {};
};

/** Registers Step, Track, StepPattern and VLFOGate; answers how many failed. */
int RegisterStepPatternNodeClasses();
/** Adds them to the DSP library's class registration (done at static
    initialisation whenever this library is linked). */
void AddStepPatternNodeClasses();
} // namespace VDSP
