#pragma once

// The drum voice's sample source. Each voice plays one sound file from its
// start whenever its gate rises, resampled to the voice's pitch and scaled by
// a gain. The file is named by a sample UUID held in the node's state; the
// process-wide sample database maps UUIDs to the sound files found beside
// ".kavimetadata" files in registered folders.
//
// Threads: waves are loaded where a sound's state is built from its strings
// (never on the audio thread); the audio thread swaps the published state in
// at the start of a block and only moves wave references; the engine timer's
// Idle lets go of what the audio thread swapped out.

#include "dsp/framework/VDSPNodeTmplStateful.h"
#include "dsp/support/VWave.h"
#include "foundation/SString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace VDSP
{
class VOscDrumRomple : public VDSPNodeTmplStateful<VOscDrumRomple>
{
    V_DECLARE_CLASS (VOscDrumRomple)

    using SampleID = VFoundation::SString;

    static constexpr int kLayerSlots = 16;

    //==========================================================================
    /** UUID -> sound file, filled from the metadata files of the registered
        folders. Every operation takes the database's own lock; the audio
        thread never calls it. */
    class SampleDatabase
    {
    public:
        SampleDatabase() = default;
        SampleDatabase (const SampleDatabase&) = delete;
        SampleDatabase& operator= (const SampleDatabase&) = delete;

        /** Appends `path` to the folders (duplicates stay), makes it the
            primary folder when `primary`, then rescans every folder. */
        void AddPath (const char* path, bool primary);
        /** Scans every folder, first to last; later files overwrite earlier
            entries of the same UUID. Nothing is ever removed. */
        void Rescan();

        /** The sound file of `uuid`; false (and `path` untouched) when the
            UUID is empty or unknown. */
        bool Lookup (const SampleID& uuid, VFoundation::SString& path) const;

        std::vector<VFoundation::SString> GetFolders() const;
        VFoundation::SString GetPrimaryFolder() const;
        int SampleCount() const;

        /** The UUID of one metadata file; false (with a log line) when the
            file cannot be read or holds no non-empty "UUID". */
        static bool ReadUUIDFromMetadata (const char* metadataPath, VFoundation::SString& uuid);

        static constexpr const char* kMetadataExtension = "kavimetadata";

    private:
        void rescanLocked();

        mutable std::mutex m_lock;
        std::map<SampleID, VFoundation::SString> samples;
        std::vector<VFoundation::SString> folders;
        VFoundation::SString primaryFolder;
    };

    /** The database, made (with the default folder registered and scanned)
        by the first call from any thread. */
    static SampleDatabase* GetDB();
    /** The default folder: the user's documents folder + "Morvantix/Ombrelith/WaveData". */
    static VFoundation::SString DefaultSampleFolder();

    //==========================================================================
    /** Up to 16 waves under one sample UUID; only slot 0 is ever filled. */
    struct Multisample
    {
        VFoundation::VObjectRef<VWave> waves[kLayerSlots];
        SampleID uuid;

        /** Resolves `uuid` through the database and puts its wave in slot 0;
            slot 0 keeps what it held when nothing loads. Off the audio thread. */
        bool Load();
        /** Empties every slot (the UUID stays). */
        void Clear();
        bool IsEmpty() const;
    };

    /** The node's state: the main sample and the grain sample. Stored in
        saved sounds as the two UUIDs. */
    class StateData : public VFoundation::VObject
    {
        V_DECLARE_CLASS (StateData)
        StateData();
        VFoundation::VObject* Copy() const override;

        Multisample wave;
        Multisample grain;
    };

    //==========================================================================
    VOscDrumRomple();
    VOscDrumRomple& operator= (const VOscDrumRomple& other);

    static const VDSPPortTable<VOscDrumRomple>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-OscDrumRomple"; }

    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& out) const override;
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override;

    void PrepareStream (const SongInfo*) override {}
    /** Block start: takes a newly published state; returns whether one was taken. */
    bool DSPEngineUpdateState() override;
    /** Swaps the state in, then runs voices 0 .. voices-to-process - 1. */
    void ProcessBuffer (const SongInfo* info) override;
    /** Timer side: lets go of the layers the audio thread swapped out. */
    void Idle() override;

    /** Whether swapped-out layers wait for Idle. */
    bool IsRetirePending() const { return retirePending.load (std::memory_order_acquire) != 0; }
    const Multisample& WaveLayer() const { return waveLayer; }
    const Multisample& RetiredWaveLayer() const { return retiredWaveLayer; }

    class Voice : public VDSPVoiceTmpl<VOscDrumRomple>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        VWave* wave = nullptr; ///< not counted: the node's wave layer holds it
        float position = 0.0f;
        std::int32_t lastGate = 0;
        std::int32_t layer = -1;
    };

    enum
    {
        kPitchInput = 0,
        kGateInput,
        kWaveLayerInput,
        kGrainStartInput,
        kGrainLengthInput,
        kGrainRatioInput,
        kGrainFadeInput,
        kGrainPitchInput,
        kWaveAmpInput,
        kGrainAmpInput
    };

    SPortAudioOut m_out1 { "Out1" };
    SPortAudioOut m_out2 { "Out2" };
    SPortControlIn m_pitch;
    SPortControlIn m_gate;
    SPortControlIn m_waveLayer;
    SPortControlIn m_grainStart;
    SPortControlIn m_grainLength;
    SPortControlIn m_grainRatio;
    SPortControlIn m_grainFade;
    SPortControlIn m_grainPitch;
    SPortControlIn m_waveAmp;
    SPortControlIn m_grainAmp;

private:
    /** Moves every wave reference of `from` into the empty `to` (no count changes). */
    static void moveLayer (Multisample& from, Multisample& to);
    /** `to` (empty) takes a reference to each wave of `from`. */
    static void takeLayer (const Multisample& from, Multisample& to);

    Multisample waveLayer;
    Multisample grainLayer;
    Multisample retiredWaveLayer;
    Multisample retiredGrainLayer;
    std::atomic<std::int32_t> retirePending { 0 };

    static std::atomic<SampleDatabase*> s_sampleDatabase;
};

/** Registers the sample player classes (VOscDrumRomple and its state class,
    "VOscDrumRomple::StateData") with the class registry; answers how many
    have no record. */
int RegisterOscDrumRompleClasses();
} // namespace VDSP
