#pragma once

#include "synth_engine/BrimselSynth.h"
#include "synth_engine/CParamManager.h"
#include "synth_engine/CPatchManager.h"
#include "synth_engine/SynthStates.h"
#include "synth_engine/CStaticTimer.h"
#include "synth_engine/DIZeruvBase.h"
#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/ISynth.h"
#include "dsp/framework/VstEventRecords.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "dsp/voices/VoiceLaneBatch.h"
#include "foundation/VObject.h"
#include "foundation/VStringMap.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace SynthEngine
{
/** A per-pad MIDI queue: a VstEvents list whose pointers point, for life,
    into the queue's own pool of events. Appends past 1024 are dropped. */
struct MidiQueue
{
    static constexpr int kCapacity = 1024;
    MidiQueue();
    bool Append (const VstMidiEvent& e);
    void Clear() { list.numEvents = 0; }
    int Count() const { return list.numEvents; }
    const VstMidiEvent& At (int i) const { return pool[static_cast<size_t> (i)]; }
    VstEvents* Events() { return list.AsList(); }

    VstEventsFixed<kCapacity> list;
    std::vector<VstMidiEvent> pool;
};

/** Single-producer, single-consumer ring of MIDI events into the engine.
    Other events may fill it up to a reserve kept for note-offs, so a full
    ring never swallows the end of a note. */
class MidiEventRing
{
public:
    static constexpr int kCapacity = 256;
    static constexpr int kNoteOffReserve = 64;
    MidiEventRing() : entries (static_cast<size_t> (kCapacity)) {}
    /** Writer side; false when the event was dropped. */
    bool Push (const VstMidiEvent& e);
    /** Reader side (audio thread); false when empty. */
    bool Pop (VstMidiEvent& e);
    int Size() const;
    int DroppedCount() const { return dropped.load(); }

private:
    std::vector<VstMidiEvent> entries;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> dropped { 0 };
};

/** Takes single MIDI events for the next block. */
class IVstEventNoteTarget
{
public:
    virtual ~IVstEventNoteTarget() = default;
    virtual void VstEventAtDeltaTime (VstMidiEvent* event) = 0;
};

/** The effect, DSP and event faces of a synth. */
class IDNASynth
{
public:
    virtual ~IDNASynth() = default;
    virtual DIZeruv::VIAudioEffectX* VST() = 0;
    virtual VDSP::VDSPAdaptor* DSP() = 0;
    virtual IVstEventNoteTarget* EventTarget() = 0;
    virtual void ReloadSkin() = 0;
};

/** Whether a MIDI event ends a note (note off, or note on at velocity 0). */
bool IsNoteOff (const VstMidiEvent& e);

/** The sixteen-pad drum engine as the host sees it: one effect owning one
    engine part per pad, MIDI routed by pad key and bound channel, and the
    pads' parameter managers behind 18944 interleaved host parameters. */
class SynthWendrimMulti : public DIZeruv::DIZeruvBase,
                          public DIZeruv::DIZeruvMIDIAdapter,
                          public DIZeruv::ISynth,
                          public IDNASynth,
                          public IVstEventNoteTarget,
                          public VFoundation::VObject,
                          public IParamClient,
                          public BrimselAPI::BrimselSynth,
                          private DIZeruv::CAutoTimerCallback
{
    V_DECLARE_CLASS (SynthWendrimMulti)
public:
    static constexpr int kPads = 16;
    static constexpr int kFirstKey = 36;
    static constexpr int kParamsPerPad = CParamManager::kSlotCount;
    /** How far (in host samples) the host's song position may lie from the
        one a part counted before it moves the part's. */
    static constexpr double kSongPhaseToleranceSamples = 4.0;

    explicit SynthWendrimMulti (DIZeruv::DIZeruvFactory& factory);
    ~SynthWendrimMulti() override;

    // Life cycle
    void Initialize() override;
    void Uninitialize() override;
    bool close() override;
    void suspend() override;
    void resume() override;
    void setSampleRate (float rate) override;
    void setBlockSize (int) override {}
    void WatchdogTimer() override;
    virtual void CheckAndUpdateProcessLevel (int hostLevel);

    // Block processing
    int processEvents (VstEvents* events) override;
    void processReplacing (float** inputs, float** outputs, int sampleFrames) override;
    void process (float** inputs, float** outputs, int sampleFrames) override { processReplacing (inputs, outputs, sampleFrames); }
    /** Queues one event from a thread other than the audio thread. */
    void VstEventAtDeltaTime (VstMidiEvent* event) override;
    bool ProcessMidiEvent (const VstMidiEvent* event) override;
    /** With the shared grid on, every pad also cuts its sub-blocks where any
        pad's events fall, so that all pads run one grid of sub-blocks (each
        sounds as on its own grid); off (the default), each pad cuts at its
        own events only. Any thread; takes effect from the next block. */
    void SetSharedSubBlockGrid (bool on) { sharedGrid.store (on); }
    bool SharedSubBlockGrid() const { return sharedGrid.load(); }
    /** With pads in step on (the default), the pads run their sub-blocks
        side by side, each round the ones that start first, so that the
        pads playing one voice run their voices' envelopes, oscillators,
        mixers and filters as the lanes of vectors; off, each pad renders its whole block in turn. Both sound
        the same to the bit. Host blocks longer than kStepBlockMax always run
        pad by pad. Any thread; takes effect from the next block. */
    void SetPadsInStep (bool on) { padsInStep.store (on); }
    bool PadsInStep() const { return padsInStep.load(); }
    static constexpr int kStepBlockMax = 4096;
    /** How many pads run in step at a time: the widest batch. */
    static constexpr int kStepGroup = 8;
    virtual void UpdatePreProcess (int sampleFrames);
    virtual void UpdatePostProcess (int sampleFrames, float** outputs);
    virtual void UpdateInternalClock();

    // Host queries
    int canDo (const char* text) override;
    VstIntPtr vendorSpecific (int index, VstIntPtr value, void* ptr, float opt) override;
    int getVendorVersion() override { return 2000; }
    bool getOutputProperties (int index, VstPinProperties* properties) override;
    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    void getParameterName (int index, char* text) override;
    void getParameterDisplay (int index, char* text) override;
    void getParameterLabel (int, char* text) override { if (text != nullptr) text[0] = 0; }
    bool getParameterProperties (int index, DIZeruv::VstParameterPropertiesRecord* p) override;
    bool callAudioMaster (int opcode, int index, VstIntPtr value, void* ptr, float opt) override;
    void getProgramName (char* name, bool) override;
    int getProgram() override { return programIndex; }
    void setProgramName (char* name) override;
    bool updateDisplay() override;

    // Parameter manager client
    void DSPSendPerf (int which, int channel, float value) override;
    void FlagCreateUndoPoint() override;
    void FlagUpdate() override {}
    void ExtPitchBend (float) override {}
    // Second hosting interface
    void ISynth_AllNotesOff() override { allNotesOffRequest = 1; }
    void ISynth_Destroy() override { close(); }
    void ISynth_Reset() override;
    void SetHostPointer (DIZeruv::ISynthHost* host) override { hostPointer = host; }
    DIZeruv::ISynthHost* GetHostPointer() const { return hostPointer; }
    int GetPublicModSourceCount() override;
    void GetPublicModSourceName (int index, char* text, int size) override;
    virtual bool IsUndoValid() const { return undoValid != 0; }

    // Paths and settings
    virtual std::string GetBasePath();
    virtual std::string GetFactorySettingsPath() { return GetBasePath() + "/Settings"; }
    virtual std::string GetResourcePath() { return GetBasePath() + "/Resources"; }
    virtual std::string GetUserSettingsPath();
    virtual std::string GetUserFilesPath();
    virtual std::string GetUserOrFactorySettingsFile (const char* name);
    virtual std::string GetDefaultPatchForFXClass (const char* fxClass);
    virtual void UpdateIOConfiguration();
    virtual void UpdateUIConfiguration (bool);
    void SetOversampling (int realtime, int render) override;
    virtual void SetUIScaling (int index);
    virtual void SavePreferences();
    virtual void ResetPreferences();
    void ReloadSkin() override {}

    // State transfer between the running parts, float and string states
    virtual void CopyDSPToFloats (SynthFloatState& state, int part);
    virtual void UIRequestPublishStateToDSP();
    virtual void CopyFloatsToDSP();
    virtual void CopyFloatsToDSPFast();
    virtual void UIUpdateAfterStateFlush();
    virtual void SaveFloatStateToStringState (const SynthFloatState& state, SynthStringState& out, int part);
    virtual void LoadFloatStateFromStringState (const SynthStringState& in, SynthFloatState& state, int part);
    virtual void SetFloatValueFromTuple (const SynthParamTuple& tuple, SynthFloatPreset& preset, VDSP::VDSPAdaptor* adaptor, int part);
    virtual void RebindState (SynthFloatState& state, int, int part);

    // Chunks and programs
    int getChunk (void** data, int isPreset) override;
    int setChunk (void* data, int byteSize, int index) override;
    bool getProgramNameIndexed (int category, int index, char* text) override;
    virtual int rebindProgramIndex();
    /** Sets pad (index % 16)'s parameter index / 16 back to its value in the
        last applied default state. */
    virtual void ResetParameter (int index);
    /** Writes the whole engine state document into a text. */
    bool WriteStateDocument (VFoundation::VString& text);
    /** Whether a chunk's path names a file or folder below the engine's own
        folders or a folder registered with AddTrustedPresetFolder. */
    bool IsOwnPath (const std::string& path);
    /** Adds a folder whose kit and pad files chunks may name (the sound
        library's preset folders); process-wide, any thread. */
    static void AddTrustedPresetFolder (const std::string& folder);

    // Kits and pads
    virtual void LoadMultiPresetFromFile (const char* path);
    virtual bool SaveMultiPreset (const char* path);
    virtual bool SaveOnePresetToFile (const char* path, int pad);
    virtual bool LoadOnePresetFromFile (const char* path, int pad);
    // Kit export and the pad-preset dialogs are not part of this engine.
    virtual void ExportMultiPreset() {}
    virtual void LoadMultiPreset() {}
    virtual void LoadOnePreset (int) {}
    virtual std::string SaveOnePreset (int) { return {}; }
    virtual bool LoadQuickPreset (int, const char* path, bool keepCurrent, int pad);
    virtual bool ApplyDefaultPreset (int pad);
    virtual void UpdatePresetNameFromFile (SynthStringState& state, const char* path);
    virtual VDSP::VDSPNode* GetNodeNamed (int part, const char* name);

    // Drum-kit interface
    bool AddSamplePathToDatabase (const std::string& path, bool makeDefault) noexcept override;
    bool RescanSamplePaths() noexcept override;
    bool LoadSampleToPad (int, const std::string&, bool, bool) noexcept override { return false; }
    bool GetPathOfSampleOnPad (int, std::string&) noexcept override { return false; }
    bool GetNameOfPadInKit (const std::string& kitPath, int pad, std::string& name) noexcept override;
    bool LoadPadFromKitToPad (const std::string& kitPath, int sourcePad, int targetPad, bool, bool) noexcept override;
    bool LoadKit (const std::string& path, bool) noexcept override;
    bool SaveKit (const std::string& path, bool) noexcept override;
    bool LoadPad (const std::string& path, int pad, bool) noexcept override;
    bool SavePad (const std::string& path, int pad, bool) noexcept override;
    std::string GetNameOfPad (int pad) noexcept override;
    std::string GetUUIDOfPad (int pad) noexcept override;

    // Access
    SynthStringState& PadStringState (int pad) { return padStringStates[pad]; }
    SynthFloatState& PadFloatState (int pad) { return padFloatStates[pad]; }
    SynthFloatState& LastAppliedState() { return lastAppliedState; }
    CPatchManager& PatchManager() { return patchManager; }
    const std::string& ProgramName() const { return programNameText; }
    const std::string& LastPath() const { return lastPath; }
    const std::string& CurrentPresetPath() const { return currentPresetPath; }
    VFoundation::VString& UUID() { return uuid; }
    int ModSlotCount() const { return modSlotCount; }
    DIZeruv::VIAudioEffectX* VST() override { return this; }
    VDSP::VDSPAdaptor* DSP() override { return adaptors[0]; }
    IVstEventNoteTarget* EventTarget() override { return this; }
    VDSP::VDSPAdaptor* Adaptor (int pad) const { return adaptors[static_cast<size_t> (pad)]; }
    CParamManager& ParamManager (int pad) { return paramManagers[static_cast<size_t> (pad)]; }
    const MidiQueue& PadQueue (int pad) const { return padQueues[static_cast<size_t> (pad)]; }
    int ChannelPad (int channel) const { return channelPad[channel & 15]; }
    bool IsNoteHeld (int note) const { return noteHeld[note & 127] != 0; }
    bool IsReady() const { return ready.load() != 0; }
    int PendingProcessLevel() const { return pendingProcessLevel.load(); }
    int ProcessCallCount() const { return processCallCount.load(); }
    int StateFlushCountdown() const { return stateFlushCountdown.load(); }
    int UIScalingIndex() const { return uiScalingIndex; }
    VFoundation::VStringMap& IOMap() { return ioMap; }
    VFoundation::VStringMap& CategoryMap() { return categoryMap; }
    VFoundation::VStringMap& UIMap() { return uiMap; }
    const MidiEventRing& EventRing() const { return eventRing; }
    void SetProgramNameForTesting (const char* name);
    /** The thread the synth treats as its main thread. */
    bool OnMainThread() const;

private:
    void ATC_Tick() override { WatchdogTimer(); }
    void routeEvent (const VstMidiEvent& e);
    /** Whether this synth reads its graph from a file ("VaZedu" only). */
    bool IsGraphFileSynth() const;
    void LinkContentFolderOnDesktop();
    void SaveStartupKit();
    void setProgramNameText (const std::string& name);
    bool readKit (const std::string& path, SynthStringState* records);
    bool readStateDocument (VFoundation::VXMLFile& file, std::string& savedName);
    bool loadPadDocument (VFoundation::VXMLFile& file, const char* nameSource, int pad);
    static std::string newUuid();
    std::string engineName() const { return factory.name; }
    void applyPendingLevelAndResume();
    struct LockGuard;
    bool takeProcessingLock (bool bounded);
    void releaseProcessingLock();

    DIZeruv::ProcessingLock ownLock;
    DIZeruv::ISynthHost* hostPointer = nullptr;
    DIZeruv::ProcessingLock& processingLock()
    {
        DIZeruv::ProcessingLock* hostLock = hostPointer != nullptr ? hostPointer->GetProcessingLock() : nullptr;
        return hostLock != nullptr ? *hostLock : ownLock;
    }
    std::string basePath;
    VFoundation::VStringMap ioMap { "io" };
    VFoundation::VStringMap categoryMap { "categories" };
    VFoundation::VStringMap uiMap { "ui" };
    std::vector<VDSP::VDSPAdaptor*> adaptors;
    std::vector<CParamManager> paramManagers;
    std::vector<MidiQueue> padQueues;
    char noteHeld[128] = {};
    int noteHolding[128];
    bool notesChanged = false;
    std::atomic<int> watchdogCounter { 999 };
    /** Whose turn it is with the engine's block-side state (the parameter
        queues, the roots, the pending level): nobody's, a block's, or the
        watchdog tick's, which stands in for the blocks while none come.
        Taken by compare-and-swap only: the tick skips when a block has it;
        a real-time block that finds the tick inside stays silent, an offline
        one waits for it (the tick holds it for a moment and waits for nothing). */
    enum EngineTurn : int { engineFree = 0, engineBlock = 1, engineWatchdog = 2 };
    std::atomic<int> engineTurn { engineFree };
    bool takeEngineTurn (EngineTurn who);
    bool takeEngineTurnForBlock();
    std::atomic<int> processCallCount { 0 };
    MidiQueue drainQueue;
    std::atomic<bool> sharedGrid { false };
    std::atomic<bool> padsInStep { true };
    /** Each pad's stereo output while the pads run in step (kStepBlockMax
        frames a channel), summed in pad order after the block. */
    std::vector<float> padOutputs;
    VDSP::VoiceLaneBatch laneBatch;
    void processPadsInStep (float** outputs, int sampleFrames, int cuts);
    /** The block's shared cuts (ascending), room for every queued event. */
    std::vector<int> sharedCuts;
    int collectSharedCuts (int sampleFrames);
    std::atomic<int> ready { 1 };
    std::atomic<int> pendingProcessLevel { 2 };
    std::atomic<int> allNotesOffRequest { 0 };
    std::atomic<int> stateFlushCountdown { 0 };
    std::atomic<int> stateFlushed { 0 };
    std::atomic<int> programIndex { 0 };
    char programName[256] = {};
    int channelPad[16];
    MidiEventRing eventRing;
    unsigned long long mainThread = 0;
    bool suppressDisplayUpdate = false;
    int undoPointPending = 0;
    int undoValid = 0;
    int uiScalingIndex = 3;
    bool uninitialized = false;

    SynthStringState padStringStates[kPads];
    SynthFloatState padFloatStates[kPads];
    SynthFloatState lastAppliedState;
    int modSlotCount = 16;
    VFoundation::VString uuid { "" }, description { "" }, tags { "" };
    std::string programNameText, lastPath, currentPresetPath, lastPadPresetPath;
    CPatchManager patchManager;
    std::unique_ptr<CPatchLoaderSynth2> patchLoader;
};
} // namespace SynthEngine
