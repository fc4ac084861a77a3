#pragma once

#include <algorithm>
#include "dsp/framework/IDSPAdaptor2.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/VDSPEngineFlags.h"
#include "dsp/framework/VDSPNodeAdaptorMod.h"
#include "dsp/framework/VstEventRecords.h"
#include "dsp/support/ResamplerFixed.h"
#include "foundation/VObject.h"
#include "foundation/VString.h"

#include <limits>
#include <memory>
#include <vector>

namespace VDSP
{
class VDSPAdaptor;
class VMidiInRoot;

/** The four per-part settings of an engine part, read and written as floats. */
class VDSPAdaptorSettings
{
public:
    explicit VDSPAdaptorSettings (VDSPAdaptor* owner) : m_owner (owner) {}
    virtual ~VDSPAdaptorSettings() = default;
    virtual int GetParameterCount() const { return 4; }
    virtual void GetParameterName (int index, VFoundation::VString& name) const;
    virtual float GetParameterValue (int index) const;
    virtual void SetParameterValue (int index, float value);

private:
    VDSPAdaptor* m_owner;
};

/** One engine part: a voice-graph root, an arpeggiator slot, six insert
    slots, the buffers and resamplers between host and engine rate, the
    parameter caches and the queue of host event lists.

    Everything the audio thread touches is allocated by the constructor;
    Process, StoreEvents and the parameter setters allocate, lock and wait on
    nothing. Engine buffers are sized for the largest oversampling factor. */
class VDSPAdaptor : public IDSPAdaptor2, public VFoundation::VObject, public IDSPSlotOwner
{
    V_DECLARE_CLASS (VDSPAdaptor)

    static constexpr int kMaxParameters = 512;
    static constexpr int kMaxOversample = 8;
    static constexpr int kInsertSlotCount = 6;
    static constexpr int kClipboardColumns = 96;
    static constexpr int kMaxQueuedLists = 128;
    static constexpr int kOwnEventCapacity = 1024;
    /** -160 dBFS: a pad whose output peak stays below it counts as quiet.
        What a sleeping pad keeps in its filters and envelopes is below it
        too, so that even behind the racks' gain a woken pad sounds nothing
        above the plug-in's silence (-120 dBFS) before its note. */
    static constexpr float kQuietLevel = 1.0e-8f;
    static constexpr float kQuietHoldSeconds = 0.1f;
    static constexpr float kQuietHoldInsertsSeconds = 2.0f;

    /** Called from Process on the audio thread. */
    class ITickCallback
    {
    public:
        virtual void TickCallback() = 0;
        virtual void InvalidateParameter (int index) = 0;

    protected:
        ~ITickCallback() = default;
    };

    /** Makes the generated root of an engine at a processor level (1 SSE2,
        2 SSE4.1, 3 AVX, 4 AVX+FMA); null for an unknown name or level. */
    using RootFactory = IDSPRoot* (*) (const char* engineName, int level);
    /** Installs the factory used without a graph path (null: no generated roots). */
    static void SetRootFactory (RootFactory factory);
    static RootFactory GetRootFactory();
    /** The processor level the constructor builds for (0: none). */
    static int ChooseRootLevel (int maxVoices);

    VDSPAdaptor (const char* engineName, const char* graphPath, VDSPEngineFlags& flags, int maxVoices,
                 int songInfoValue, int oversample, int blockLengthMax, int blockLength, float maxSampleRate,
                 float sampleRate, int inputChannels, int outputChannels, bool modEnabled);
    ~VDSPAdaptor() override;
    VDSPAdaptor (const VDSPAdaptor&) = delete;
    VDSPAdaptor& operator= (const VDSPAdaptor&) = delete;

    // IDSPAdaptor2
    int GetParameterCount() const override { return m_paramCount; }
    float GetParameterValue01 (int i) const override { return m_target[i]; }
    void SetParameterValue01 (int i, float v) override;
    float GetParameterValueMod01 (int i, int slot) const override { return m_root->GetParameterMod01 (slot, i); }
    void SetParameterValueMod01 (int i, int slot, float v) override { m_root->SetParameterFastMod (slot, i, v); }
    void GetParameterInformation (SParameterInfo& info, VDSPPortConvert::ConvertType type) override;
    void SetParameterValue01Smooth (int i, float v) override;
    int GetParameterSnapMode (int i) const override;
    int GetParameterOutCount() const override { return m_root->GetParameterOutCount(); }
    /** At most the part's voice count, also where the block context is laid out for more lanes. */
    void SetVoiceCount (int n) override { m_root->SetVoiceCount (std::min (n, m_maxVoices)); }
    void SetUnisonCount (int n) override { m_root->SetUnisonCount (n); }

    // IDSPSlotOwner
    SongInfo* GetSlotSongInfo() override { return m_songInfo; }

    virtual VMidiInRoot* GetMidiInRoot() const;
    virtual void SetSampleRate (float rate);
    virtual float GetSampleRate() const { return m_sampleRate; }
    virtual void SetBlockLengthMax (int n);
    virtual void SetBlockLength (int n);
    virtual void InitializeSongInfo();
    virtual void UpdateSampleRate();
    virtual SongInfo* GetSongInfo() const { return m_songInfo; }
    virtual void GetParameterName (int i, VFoundation::VString& name) const;
    virtual int GetIndexForParamNamed (const char* name) const { return m_root->GetParameterIndexForName (name); }
    virtual void GetParameterNameMod (int slot, int i, VFoundation::VString& name) const;
    virtual float GetParameterValueInternal01 (int i) const { return m_root->GetParameter01 (i); }
    virtual float GetParameterSummed01 (int i, int voice) const { return m_root->GetParameterSummed01 (i, voice); }
    virtual void GetParameterInformation (const SPortControlIn* port, SParameterInfo& info,
                                          VDSPPortConvert::ConvertType type);
    virtual void GetParameterInformationMod (int slot, SParameterInfo& info, VDSPPortConvert::ConvertType type,
                                             bool nameOnly);
    virtual void SetParameterInformation (SParameterInfo& info);
    virtual bool GetParameterIsEnum (int i) const { return m_root->GetParameterIsEnum (i); }
    virtual bool GetParameterHasMod (int i) const { return m_modEnabled && m_root->GetParameterHasMod (i); }
    virtual void SetParameterInformationMod (int slot, SParameterInfo& info);
    virtual void ClearParameterValueMod (int slot, int i) { SetParameterValueMod01 (i, slot, GetParameterValue01 (i)); }
    virtual void GetParameterOutName (int i, VFoundation::VString& name) const;
    virtual float GetParameterOutDisplay (int i) const { return m_root->GetParameterOutDisplay (i); }
    virtual void ModClear (int slot);
    virtual void ModClearAll();
    virtual void ModSwap (int a, int b);
    virtual void ModCopy (int slot);
    virtual void ModPaste (int slot, bool withSources);
    virtual bool GetProcessLevelChanged (int level) const { return m_processLevel != (level == 4 ? 4 : 2); }
    virtual void SetProcessLevel (int level);
    virtual int GetVoiceCount() const;
    virtual int GetUnisonCount() const;
    virtual void SetOversampleCurrent (int n);
    virtual void SetOversampleRealtime (int n);
    virtual void SetOversampleRender (int n);
    virtual int GetOversampleCurrent() const { return m_oversampleCurrent; }
    virtual int GetOversampleRealtime() const { return m_oversampleRealtime; }
    virtual int GetOversampleRender() const { return m_oversampleRender; }
    virtual VFoundation::VObject* GetSerializable() const;
    virtual void GetVU (float& left, float& right) const
    {
        left = m_vu[0];
        right = m_vu[1];
    }

    SPortControlIn* GetControlInPort (int i) const;
    void SetSongGate (float gate);
    void Suspend();
    void Resume();
    void SetOutputGain (float gain) { m_outputGain = gain; }
    /** Sets the level meters; a raised meter (a note-on) also wakes a
        sleeping pad at once. */
    void SetVU (float left, float right)
    {
        m_vu[0] = left;
        m_vu[1] = right;
        if (left > kQuietLevel || right > kQuietLevel)
        {
            m_wokenFromSleep = m_wokenFromSleep || IsAsleep();
            m_quietSamples = 0;
            m_asleep = false;
        }
    }
    /** True while the skip-when-quiet test skips the pad: at the start of a
        cell of the grid, no key of it was held and its output had stayed
        below kQuietLevel for the hold time (kQuietHoldSeconds, or
        kQuietHoldInsertsSeconds while one of its insert effects is switched
        on, so that their echoes and tails are not cut); until a note-on
        raises its meters. */
    bool IsAsleep() const { return m_asleep; }
    VDSPAdaptorSettings& GetSettings() { return m_settings; }
    IDSPRoot* GetRoot() const { return m_root.get(); }
    VDSPNodeAdaptorMod* GetInsertSlot (int k) const { return m_inserts[static_cast<size_t> (k)]; }
    VDSPNodeAdaptorMod* GetArpeggiatorSlot() const { return m_arp; }
    bool IsPrepared() const { return m_prepared; }
    /** Rows and row length of the engine output buffer. */
    int GetEngineOutRows() const { return m_engineOutRows; }
    int GetEngineRowLength() const { return m_rowLength; }

    // Block processing (audio thread) ------------------------------------------
    void StoreEvents (VstEvents* list);
    /** Renders one host block. sharedCuts (ascending, sharedCutCount of them)
        are samples of the block where the parts that play together cut their
        sub-blocks (their events): this part ends a sub-block there too and
        carries the cell on through it, as across a host block's end, so
        that parts running the same grid stay in step. Positions outside 1 to
        sampleCount - 1 are ignored. */
    void Process (float** inputs, float** outputs, int sampleCount, bool replace, ITickCallback* callback,
                  bool skipWhenSilent, const int* sharedCuts = nullptr, int sharedCutCount = 0);

    /** A host block in progress, so that several parts can run their
        sub-blocks in step (Process runs one part's whole block with it):
        BeginBlock, then for every sub-block NextSubBlock, the root's nodes
        and FinishSubBlock. start and length describe the sub-block that
        NextSubBlock returned. */
    struct BlockRun
    {
        float** outputs = nullptr;
        int sampleCount = 0;
        float keep = 0.0f;
        ITickCallback* callback = nullptr;
        bool skipWhenSilent = false;
        const int* sharedCuts = nullptr;
        int sharedCutCount = 0;
        int start = 0;
        int length = 0;
        int stalls = 0;
        int nextShared = 0;
        bool freshStart = false;
        bool ended = false;
    };
    /** The block's start (what Process does before its sub-blocks); false
        when there is nothing to render (no root, or the pad slept through
        the whole block), and the block is then complete. With replace the
        outputs are cleared when it returns true; otherwise they are left
        as they were. */
    bool BeginBlock (BlockRun& run, float** outputs, int sampleCount, bool replace, ITickCallback* callback,
                     bool skipWhenSilent, const int* sharedCuts = nullptr, int sharedCutCount = 0);
    /** Moves on to the next sub-block that renders (the ones a sleeping pad
        skips pass by here) and sets the context up for it; false at the
        block's end, which it then completes. */
    bool NextSubBlock (BlockRun& run);
    /** After the root's nodes ran for the sub-block: inserts, song position,
        output and the quiet count. */
    void FinishSubBlock (BlockRun& run);
    static void ProcessBlank (float** inputs, float** outputs, int channelCount, int sampleCount, bool replace);

private:
    int AudioDispatchPendingEvents (int start, int end, int sampleCount, ITickCallback* callback);
    int AudioProcessArp (int start, int end);
    void AudioProcessFX();
    void AudioResampleProcessToOutputs (float** outputs, int start, float keep);
    void deliver (VstEvent* event, bool own, ITickCallback* callback);
    void trackQuiet (int samples);
    int quietHoldSamples() const;
    bool sleepThroughBlock (int sampleCount, ITickCallback* callback);
    /** Moves the song position on by a number of host-rate samples. */
    void advanceSongPhase (int hostSamples);
    float summed (int index, int voice, float absent) const;
    float* outRow (int r) { return m_engineOut.data() + static_cast<size_t> (r) * static_cast<size_t> (m_rowLength); }
    void swapValues (IDSPAdaptor2& target, int count, int a, int b);
    void releaseSlots();
    void prepareNow();

    static VDSPAdaptor* ms_modClipboardInstance;
    static RootFactory ms_rootFactory;

    // Construction numbers
    int m_songInfoValue = 0;
    int m_maxVoices = 0;
    int m_blockLengthMaxInit = 0;
    float m_maxSampleRate = 0.0f;
    float m_sampleRate = 0.0f;
    int m_blockLength = 0;
    int m_blockLengthMax = 0;
    int m_rowLength = 0; ///< engine-rate row length: maximum block length x largest factor

    int m_oversampleCurrent = 1;
    int m_oversampleRealtime = 1;
    int m_oversampleRender = 1;

    int m_ownDispatched = 0;
    int m_arpOn = 0;
    int m_arpPosition = 0;

    // The control grid: cells of one block length at fixed positions of the
    // sample stream, whatever the host's block boundaries.
    std::int64_t m_streamPosition = 0; ///< host-rate samples since streaming began
    bool m_cellOpen = false;           ///< the stream stands inside a cell (the next block continues it)
    int m_deliveredCount = 0;          ///< MIDI events handed on, to tell when a sub-block starts at one
    bool m_wokenBeforeEvent = false;   ///< woken by a note-on of this block that has not been delivered yet
    bool m_wokenFromSleep = false;     ///< the meters were raised while the pad slept, since the last block began

    std::vector<VDSPNodeAdaptorMod*> m_inserts;
    VDSPNodeAdaptorMod* m_arp = nullptr;
    VDSPAdaptorSettings m_settings { this };

    float m_outputGain = 0.0f;
    float m_songGate = 0.0f;
    float m_fx1[2] = { 0.0f, 1.0f };
    float m_fx2[2] = { 0.0f, 1.0f };

    int m_smoothIndex = -1;
    int m_paramCount = 0;
    int m_inputChannels = 0;
    int m_outputChannels = 0;
    int m_inResamplerCount = 0;
    int m_outResamplerCount = 0;
    int m_processLevel = 2;

    bool m_prepared = false;
    bool m_forceUpdate = true;
    bool m_modEnabled = false;

    SongInfo* m_songInfo = nullptr;
    std::unique_ptr<IDSPRoot> m_root;

    int m_engineInRows = 0;
    int m_engineOutRows = 0;
    std::vector<float> m_engineIn;
    std::vector<float> m_engineOut;
    std::vector<float*> m_engineInPtrs;
    std::vector<const float*> m_engineOutPtrs;
    std::vector<float> m_resampledIn;
    std::vector<float> m_resampledOut;
    std::unique_ptr<ResamplerFixed[]> m_outResamplers;
    std::unique_ptr<ResamplerFixed[]> m_inResamplers;

    std::vector<float> m_clipValues;
    std::vector<float> m_clipInserts; ///< 6 x 96
    bool m_clipFilled = false;
    int m_clipSource = -1;
    int m_clipVia = -1;

    int m_queuedEventTotal = 0;
    VDSPEngineFlags m_flags;

    int m_queuedCount = 0;
    VstEvents* m_queued[kMaxQueuedLists] = {};
    int m_readPos[kMaxQueuedLists] = {};

    float m_target[kMaxParameters] = {};
    float m_current[kMaxParameters] = {};

    VstEventsFixed<kOwnEventCapacity> m_ownList;
    std::vector<VstMidiEvent> m_ownStorage;

    float m_vu[2] = { 0.0f, 0.0f };
    /** Host samples the output has stayed below kQuietLevel (a new part
        starts asleep); see IsAsleep. */
    static constexpr int kAsleepFromTheStart = std::numeric_limits<int>::max() / 2;
    int m_quietSamples = kAsleepFromTheStart;
    /** Set where a cell of the grid begins once m_quietSamples reaches the
        hold time; cleared by a note-on's meters. */
    bool m_asleep = true;
    bool m_insertsOn = false;

    int m_idxAuxMode1 = -1, m_idxFxLevel1 = -1, m_idxAuxMode2 = -1, m_idxFxLevel2 = -1, m_idxMasterVolume = -1;
    int m_idxFxPower[kInsertSlotCount] = { -1, -1, -1, -1, -1, -1 };
    int m_idxGlobalFxPower = -1, m_idxGlobalArpPower = -1, m_idxHold = -1;
};
} // namespace VDSP
