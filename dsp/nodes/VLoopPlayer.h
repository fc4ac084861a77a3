#pragma once

// Plays sound files either on the steps of a step pattern or as tempo-locked
// loops, with a tape stop (the stopper) and a loop repeat (the freezer).
//
// Resources come from resource path 1 of the graph's MIDI-input root: step
// patterns "NNN*.vrellpattern" fill 32 pattern slots, waves "NNN*.wav" (or
// the files of a "NNN.multisample" folder) fill 32 wave slots of 64 entries.
// The engine timer's Idle loads them; the audio thread reads the current
// objects through atomics and keeps uncounted wave pointers per voice. An
// object replaced on the timer side is kept until every voice has let go of
// it: the timer raises the drop generation, the audio thread drops its
// cached waves at its next block and acknowledges that generation, and only
// then does the timer release what it retired before.

#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VStepPattern.h"
#include "dsp/support/VWave.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VDSP
{
class VLoopPlayer : public VDSPNodeTmpl<VLoopPlayer>
{
    V_DECLARE_CLASS (VLoopPlayer)

    static constexpr int kSlotCount = 32;
    static constexpr int kEntryCount = 64;
    static constexpr int kFreezeBufferCount = 4;
    static constexpr int kFreezeBufferLength = 1000000;
    static constexpr int kTicksPerBeat = 96;

    VLoopPlayer();
    ~VLoopPlayer() override;
    VLoopPlayer& operator= (const VLoopPlayer& other);

    static const VDSPPortTable<VLoopPlayer>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Seq/A-LoopPlayer"; }

    void PrepareStream (const SongInfo*) override {}
    /** Retires every pattern and wave and marks every slot for loading. */
    void ResourcePathsChanged() override;
    /** Timer side: releases what the audio side let go of, loads marked
        slots, and makes the freeze buffers voices asked for. */
    void Idle() override;

    /** Whether a pattern is fit to play: steps come from its resolution
        (at least one clock per step) and every track it holds has steps.
        Logs why when it is not. */
    static bool IsPlayablePattern (const StepPattern& pattern, const char* path);

    // Read access (tests and the audio side)
    StepPattern* CurrentPattern (int slot) const;
    VWave* CurrentWave (int slot, int entry) const;
    bool IsPatternLoadPending (int slot) const { return m_patternLoad[slot].load (std::memory_order_acquire) != 0; }
    bool IsWaveLoadPending (int slot) const { return m_waveLoad[slot].load (std::memory_order_acquire) != 0; }
    int RetiredCount() const { return static_cast<int> (m_retired.size()); }

    class Voice : public VDSPVoiceTmpl<VLoopPlayer>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        float previousGate = 0.0f;
        float previousClock = 0.0f;
        std::int32_t tick = 0;
        std::int32_t stepCountdown = 0;
        VWave* cachedWave = nullptr; ///< not counted: the slots hold it
        float position = 0.0f;
        std::int32_t currentWaveSlot = 0;
        std::int32_t currentTrack = 0;
        float previousTrigger = 0.0f;
        float stopperGain = 1.0f;
        std::int32_t freezerState = 0;
        bool previousFreezerSwitch = false;
        std::int32_t freezePlayBuffer = 2;
        std::int32_t freezeRecordBuffer = 3;
        std::int32_t freezeWritePosition = 0;
        std::int32_t freezeReadPosition = 0;

        /** Made by Idle on the voice's first loop playback (set before ready). */
        VFoundation::VArray1<float> freezeBuffers[kFreezeBufferCount];
        std::atomic<std::int32_t> freezeWanted { 0 };
        std::atomic<std::int32_t> freezeReady { 0 };

    private:
        void writeSilence (const SongInfo* info);
        void renderAudio (const SongInfo* info, float pitchFactor, bool loopMode);
    };

    enum
    {
        kGateInput = 0,
        kClockInput,
        kEnableInput,
        kSwingInput,
        kPatternSelectInput,
        kPitchInput,
        kWaveIndexInput,
        kPlaybackModeInput,
        kStopperEnableInput,
        kStopperRateInput,
        kFreezerEnableInput,
        kFreezerLengthInput,
        kSyncInput
    };
    enum
    {
        kGateOut = 0,
        kVelOut,
        kStepOut,
        kSelectOut,
        kPitchOut
    };

    SPortAudioOut m_out { "Out" };
    SPortControlIn m_in[13];
    SPortControlOut m_outs[5];

private:
    struct Retired
    {
        VFoundation::VObject* object;
        std::uint32_t generation; ///< released once the audio side acknowledged it
    };

    /** Replaces a current object; the old one waits for the audio side.
        Returns whether anything was retired. */
    template <class T>
    bool replaceCurrent (std::atomic<T*>& slot, T* object);
    void releaseAcknowledged();
    void requestDrop();
    /** Audio side: drops every voice's cached wave when a drop is asked for. */
    void acknowledgeDrop();
    void loadPatternSlot (int slot, const VFoundation::SString& base);
    void loadWaveSlot (int slot, const VFoundation::SString& base);
    void makeWantedFreezeBuffers();

    std::atomic<StepPattern*> m_patterns[kSlotCount] {};
    std::atomic<VWave*> m_waves[kSlotCount][kEntryCount] {};
    std::vector<Retired> m_retired;
    bool m_dropNeeded = false;

    std::atomic<std::uint32_t> m_dropGeneration { 0 };
    std::atomic<std::uint32_t> m_ackGeneration { 0 };
    std::atomic<std::int32_t> m_patternLoad[kSlotCount] {};
    std::atomic<std::int32_t> m_waveLoad[kSlotCount] {};
};

/** Registers VLoopPlayer with the class registry; answers how many have no record. */
int RegisterLoopPlayerClasses();
} // namespace VDSP
