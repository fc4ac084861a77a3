#include "dsp/nodes/VOscDrumRomple.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/VSourceMath.h"
#include "foundation/VApp.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"
#include "foundation/VXMLFile.h"

#include <utility>

using namespace VFoundation;

namespace VDSP
{
//==============================================================================
// Sample database

std::atomic<VOscDrumRomple::SampleDatabase*> VOscDrumRomple::s_sampleDatabase { nullptr };

SString VOscDrumRomple::DefaultSampleFolder()
{
    SString folder;
    if (VString* documents = VApplicationFolders::GetUserDocumentsFolder())
    {
        folder = *documents;
        documents->Release();
    }
    folder.AppendPathComponent ("Morvantix");
    folder.AppendPathComponent ("Ombrelith");
    folder.AppendPathComponent ("WaveData");
    return folder;
}

VOscDrumRomple::SampleDatabase* VOscDrumRomple::GetDB()
{
    static std::once_flag once;
    std::call_once (once, [] {
        auto* db = new SampleDatabase();
        s_sampleDatabase.store (db, std::memory_order_release);
        db->AddPath (DefaultSampleFolder().CString(), true);
    });
    return s_sampleDatabase.load (std::memory_order_acquire);
}

void VOscDrumRomple::SampleDatabase::AddPath (const char* path, bool primary)
{
    if (path == nullptr)
    {
        VLog::Trace ("SampleDatabase: ignoring a null sample folder\n");
        return;
    }
    std::lock_guard<std::mutex> guard (m_lock);
    folders.emplace_back (path);
    if (primary)
        primaryFolder = path;
    rescanLocked();
}

void VOscDrumRomple::SampleDatabase::Rescan()
{
    std::lock_guard<std::mutex> guard (m_lock);
    rescanLocked();
}

void VOscDrumRomple::SampleDatabase::rescanLocked()
{
    for (const SString& folder : folders)
    {
        const auto files = VFileManager::DirectoryContentsAtPathEx (folder.CString(), "", kMetadataExtension, true, true);
        if (! files)
            continue;
        for (int i = 0; i < files->Count(); ++i)
        {
            const VFileInfo* info = files->TypedObjectAtIndex (i);
            if (info == nullptr || info->isDirectory)
                continue;
            SString uuid;
            if (! ReadUUIDFromMetadata (info->filename.CString(), uuid))
                continue;
            SString samplePath = info->filename;
            samplePath.DeletePathExtension();
            samples[uuid] = samplePath;
        }
    }
}

bool VOscDrumRomple::SampleDatabase::ReadUUIDFromMetadata (const char* metadataPath, SString& uuid)
{
    VXMLFile file;
    if (! file.OpenFileForRead (metadataPath, "root"))
    {
        VLog::Trace ("SampleDatabase: skipping sample metadata \"%s\": it cannot be read\n", metadataPath);
        return false;
    }
    VString value;
    const bool found = file.SerializeObject ("UUID", value);
    file.CloseFile();
    if (! found || value.IsEmpty())
    {
        VLog::Trace ("SampleDatabase: skipping sample metadata \"%s\": it has no UUID\n", metadataPath);
        return false;
    }
    uuid = value;
    return true;
}

bool VOscDrumRomple::SampleDatabase::Lookup (const SampleID& uuid, SString& path) const
{
    if (uuid.IsEmpty())
        return false;
    std::lock_guard<std::mutex> guard (m_lock);
    const auto it = samples.find (uuid);
    if (it == samples.end())
        return false;
    path = it->second;
    return true;
}

std::vector<SString> VOscDrumRomple::SampleDatabase::GetFolders() const
{
    std::lock_guard<std::mutex> guard (m_lock);
    return folders;
}

SString VOscDrumRomple::SampleDatabase::GetPrimaryFolder() const
{
    std::lock_guard<std::mutex> guard (m_lock);
    return primaryFolder;
}

int VOscDrumRomple::SampleDatabase::SampleCount() const
{
    std::lock_guard<std::mutex> guard (m_lock);
    return static_cast<int> (samples.size());
}

//==============================================================================
// Multisample and state

bool VOscDrumRomple::Multisample::Load()
{
    SString path;
    if (! GetDB()->Lookup (uuid, path))
        return false;
    VWave* loaded = VWave::WaveFromFile (path.CString());
    if (loaded == nullptr)
        return false;
    waves[0] = loaded;
    loaded->Release();
    return true;
}

void VOscDrumRomple::Multisample::Clear()
{
    for (auto& slot : waves)
        slot.reset();
}

bool VOscDrumRomple::Multisample::IsEmpty() const
{
    for (const auto& slot : waves)
        if (slot)
            return false;
    return true;
}

V_IMPLEMENT_CLASS_RECORD (VOscDrumRomple::StateData, VObject, "VOscDrumRomple::StateData")
VOscDrumRomple::StateData* VOscDrumRomple::StateData::New() { return new StateData(); }
void VOscDrumRomple::StateData::InitializeClass() {}
void VOscDrumRomple::StateData::UninitializeClass() {}

VOscDrumRomple::StateData::StateData() : VObject (TheClass()) {}

VObject* VOscDrumRomple::StateData::Copy() const
{
    auto* copy = new StateData();
    copy->wave = wave;
    copy->grain = grain;
    return copy;
}

//==============================================================================
// Node

V_IMPLEMENT_CLASS (VOscDrumRomple, VDSPNode)

VOscDrumRomple::VOscDrumRomple() : VDSPNodeTmplStateful (TheClass())
{
    m_pitch = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_gate = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_waveLayer = SPortControlIn ("WaveLayer", 0.0f, 0.0f, 16.0f, sc_int);
    m_grainStart = SPortControlIn ("GrainStart", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_grainLength = SPortControlIn ("GrainLength", "1 ms", "1 ms", "500 ms", sc_time);
    m_grainRatio = SPortControlIn ("GrainRatio", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_grainFade = SPortControlIn ("GrainFade", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_grainPitch = SPortControlIn ("GrainPitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_waveAmp = SPortControlIn ("WaveAmp", "0 dB", "-oo dB", "36 dB", sc_amp_log);
    m_grainAmp = SPortControlIn ("GrainAmp", "0 dB", "-oo dB", "36 dB", sc_amp_log);
}

VOscDrumRomple& VOscDrumRomple::operator= (const VOscDrumRomple& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmplStateful::operator= (other);
    m_pitch = other.m_pitch;
    m_gate = other.m_gate;
    m_waveLayer = other.m_waveLayer;
    m_grainStart = other.m_grainStart;
    m_grainLength = other.m_grainLength;
    m_grainRatio = other.m_grainRatio;
    m_grainFade = other.m_grainFade;
    m_grainPitch = other.m_grainPitch;
    m_waveAmp = other.m_waveAmp;
    m_grainAmp = other.m_grainAmp;
    waveLayer = other.waveLayer;
    grainLayer = other.grainLayer;
    retiredWaveLayer = other.retiredWaveLayer;
    retiredGrainLayer = other.retiredGrainLayer;
    retirePending.store (other.retirePending.load());
    return *this;
}

const VDSPPortTable<VOscDrumRomple>& VOscDrumRomple::GetPortTable()
{
    static const auto table = VDSPPortTable<VOscDrumRomple>()
                                  .Out (&VOscDrumRomple::m_out1)
                                  .Out (&VOscDrumRomple::m_out2)
                                  .In (&VOscDrumRomple::m_pitch)
                                  .In (&VOscDrumRomple::m_gate)
                                  .In (&VOscDrumRomple::m_waveLayer)
                                  .In (&VOscDrumRomple::m_grainStart)
                                  .In (&VOscDrumRomple::m_grainLength)
                                  .In (&VOscDrumRomple::m_grainRatio)
                                  .In (&VOscDrumRomple::m_grainFade)
                                  .In (&VOscDrumRomple::m_grainPitch)
                                  .In (&VOscDrumRomple::m_waveAmp)
                                  .In (&VOscDrumRomple::m_grainAmp);
    return table;
}

bool VOscDrumRomple::GetStringsFromState (const DSPNodeState* state, DSPStringState& out) const
{
    const auto* data = state != nullptr ? dynamic_cast<const StateData*> (state->m_payload.get()) : nullptr;
    if (const VString* name = GetDisplayName())
        out.m_targetNodeName = *name;
    out.AddParam ("SampleUUID", data != nullptr ? data->wave.uuid.CString() : "");
    out.AddParam ("GrainUUID", data != nullptr ? data->grain.uuid.CString() : "");
    return true;
}

VObjectRef<DSPNodeState> VOscDrumRomple::GetStateFromStrings (const DSPStringState* strings)
{
    auto* data = new StateData();
    if (strings != nullptr)
    {
        // The pairs are read by position, in the order GetStringsFromState writes them.
        if (strings->m_params.Count() > 0 && strings->m_params[0] != nullptr)
            data->wave.uuid = strings->m_params[0]->m_value;
        if (strings->m_params.Count() > 1 && strings->m_params[1] != nullptr)
            data->grain.uuid = strings->m_params[1]->m_value;
    }
    data->wave.Load();
    data->grain.Load();

    VObjectRef<DSPNodeState> state;
    state.adopt (new DSPNodeState (this));
    state->m_payload.adopt (data);
    return state;
}

void VOscDrumRomple::moveLayer (Multisample& from, Multisample& to)
{
    for (int i = 0; i < kLayerSlots; ++i)
        to.waves[i] = std::move (from.waves[i]);
}

void VOscDrumRomple::takeLayer (const Multisample& from, Multisample& to)
{
    for (int i = 0; i < kLayerSlots; ++i)
        to.waves[i] = from.waves[i].get();
}

// retirePending: 0 nothing retired, 1 retired layers wait for Idle, 2 Idle is
// releasing them, 3 the audio thread is writing them.
bool VOscDrumRomple::DSPEngineUpdateState()
{
    std::int32_t seen = retirePending.load (std::memory_order_acquire);
    if (seen == 2)
        return false; // the timer is letting go of the last retired layers; take the state next block
    if (! retirePending.compare_exchange_strong (seen, 3, std::memory_order_acq_rel))
        return false;

    if (! DSPUpdateState())
    {
        retirePending.store (seen, std::memory_order_release);
        return false;
    }

    // Layers retired by an earlier swap that Idle has not reached yet: let go
    // of them here. The wave cache holds every wave, so nothing is freed.
    retiredWaveLayer.Clear();
    retiredGrainLayer.Clear();
    moveLayer (waveLayer, retiredWaveLayer);
    moveLayer (grainLayer, retiredGrainLayer);
    if (const auto* data = static_cast<const StateData*> (CurrentState()))
    {
        takeLayer (data->wave, waveLayer);
        takeLayer (data->grain, grainLayer);
    }
    if (auto* voices = Voices())
        for (int v = 0; v < AllocatedVoiceCount(); ++v)
            voices[v].wave = nullptr;
    retirePending.store (1, std::memory_order_release);
    return true;
}

void VOscDrumRomple::ProcessBuffer (const SongInfo* info)
{
    DSPEngineUpdateState();
    auto* voices = Voices();
    if (voices == nullptr || info == nullptr)
        return;
    const int count = m_poly ? (info->m_voicesToProcess < AllocatedVoiceCount() ? info->m_voicesToProcess : AllocatedVoiceCount()) : 1;
    for (int v = 0; v < count; ++v)
        voices[v].ProcessBuffer (info);
}

void VOscDrumRomple::Idle()
{
    std::int32_t expected = 1;
    if (! retirePending.compare_exchange_strong (expected, 2, std::memory_order_acq_rel))
        return;
    retiredWaveLayer.Clear();
    retiredGrainLayer.Clear();
    retirePending.store (0, std::memory_order_release);
}

//==============================================================================
// Voice

void VOscDrumRomple::Voice::Reset()
{
    position = 0.0f;
    lastGate = 0;
    wave = nullptr;
    layer = -1;
}

void VOscDrumRomple::Voice::ProcessBuffer (const SongInfo* info)
{
    VOscDrumRomple& node = *m_node;
    const int v = m_voiceIndex;
    const int n = info->m_blockLength;
    const int stride = node.AllocatedVoiceCount();
    float* out1 = node.m_out1.m_buffer;
    float* out2 = node.m_out2.m_buffer;
    if (out1 == nullptr || out2 == nullptr)
        return;

    const auto silence = [&] {
        for (int s = 0; s < n; ++s)
            out1[s * stride + v] = out2[s * stride + v] = 0.0f;
    };

    const float pitch = SourceMath::Clamp (node.m_pitch.GetVoiceValue (v), -126.0f, 126.0f);
    const float ratio = SourceMath::Exp2Cubic (pitch);

    // The layer port admits 16 while the slots are 0..15: 16 plays slot 15.
    const float layerValue = SourceMath::Clamp (node.m_waveLayer.GetVoiceValue (v), 0.0f, 16.0f);
    std::int32_t newLayer = SourceMath::RoundToInt (layerValue);
    if (newLayer > kLayerSlots - 1)
        newLayer = kLayerSlots - 1;

    const float gate = node.m_gate.GetVoiceValue (v);
    const bool trigger = gate > static_cast<float> (lastGate);
    if (trigger)
        position = 0.0f;
    lastGate = SourceMath::RoundToInt (gate);

    if (trigger || newLayer != layer)
        wave = node.waveLayer.waves[newLayer].get();
    layer = newLayer;

    if (wave == nullptr)
    {
        silence();
        return;
    }
    const int length = wave->GetLengthInSamples();
    if (! (position < static_cast<float> (length)))
    {
        silence();
        return;
    }

    const float gain = SourceMath::AmpLogGain (SourceMath::Clamp (node.m_waveAmp.GetVoiceValue (v), -126.0f, 126.0f));
    const float speed = ratio * (wave->GetSampleRate() / info->m_internalSampleRate);
    const float* c0 = wave->GetBuffer (0);
    const float* c1 = wave->GetChannelCount() > 1 ? wave->GetBuffer (1) : nullptr;
    const std::int32_t mask = wave->GetLengthInSamplesPow2() - 1;

    for (int s = 0; s < n; ++s)
    {
        // A position past the sample's end plays silence until the next trigger.
        if (! (position < static_cast<float> (length)))
        {
            out1[s * stride + v] = out2[s * stride + v] = 0.0f;
            continue;
        }
        const std::int32_t i = static_cast<std::int32_t> (position); // position >= 0: truncation
        const float f = position - static_cast<float> (i);
        const std::int32_t k = i & mask;
        const float s0 = c0[k] + (c0[k + 1] - c0[k]) * f;
        const float s1 = c1 != nullptr ? c1[k] + (c1[k + 1] - c1[k]) * f : s0;
        out1[s * stride + v] = s0 * gain;
        out2[s * stride + v] = s1 * gain;
        position += speed;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kOscDrumRompleClasses[] = {
        &VOscDrumRomple::StateData::TheClass,
        &VOscDrumRomple::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterOscDrumRompleClasses);
} // namespace

int RegisterOscDrumRompleClasses()
{
    return RegisterClassList (kOscDrumRompleClasses,
                              static_cast<int> (sizeof (kOscDrumRompleClasses) / sizeof (kOscDrumRompleClasses[0])));
}
} // namespace VDSP
