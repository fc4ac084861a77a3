#include "dsp/nodes/VOscMultisample.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VApp.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"

#include <cstdlib>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VOscMultisample::StateData, VObject, "VOscMultisample::StateData")
VOscMultisample::StateData* VOscMultisample::StateData::New() { return new StateData(); }
void VOscMultisample::StateData::InitializeClass() {}
void VOscMultisample::StateData::UninitializeClass() {}

VOscMultisample::StateData::StateData() : VObject (TheClass()) {}

VObject* VOscMultisample::StateData::Copy() const
{
    auto* copy = new StateData();
    copy->waveDataName = waveDataName;
    return copy;
}

//==============================================================================
V_IMPLEMENT_CLASS (VOscMultisample, VDSPNode)

VOscMultisample::VOscMultisample() : VDSPNodeTmplStateful (TheClass())
{
    m_gate = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_pitch = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_grainStart = SPortControlIn ("GrainStart", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_grainLength = SPortControlIn ("GrainLength", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_grainRatio = SPortControlIn ("GrainRatio", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_grainFade = SPortControlIn ("GrainFade", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_grainInv = SPortControlIn ("GrainInv", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_grainPWM = SPortControlIn ("GrainPWM", 1.0f, 0.0f, 1.0f, sc_percentage);

    const SString folder = ZoneFolder();
    if (! folder.IsEmpty())
        BuildZones (folder.CString());
}

VOscMultisample& VOscMultisample::operator= (const VOscMultisample& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmplStateful::operator= (other);
    m_gate = other.m_gate;
    m_pitch = other.m_pitch;
    m_grainStart = other.m_grainStart;
    m_grainLength = other.m_grainLength;
    m_grainRatio = other.m_grainRatio;
    m_grainFade = other.m_grainFade;
    m_grainInv = other.m_grainInv;
    m_grainPWM = other.m_grainPWM;
    zones = other.zones;
    return *this;
}

const VDSPPortTable<VOscMultisample>& VOscMultisample::GetPortTable()
{
    static const auto table = VDSPPortTable<VOscMultisample>()
                                  .Out (&VOscMultisample::m_out1)
                                  .Out (&VOscMultisample::m_out2)
                                  .In (&VOscMultisample::m_gate)
                                  .In (&VOscMultisample::m_pitch)
                                  .In (&VOscMultisample::m_grainStart)
                                  .In (&VOscMultisample::m_grainLength)
                                  .In (&VOscMultisample::m_grainRatio)
                                  .In (&VOscMultisample::m_grainFade)
                                  .In (&VOscMultisample::m_grainInv)
                                  .In (&VOscMultisample::m_grainPWM);
    return table;
}

bool VOscMultisample::GetStringsFromState (const DSPNodeState* state, DSPStringState& out) const
{
    const auto* data = state != nullptr ? dynamic_cast<const StateData*> (state->m_payload.get()) : nullptr;
    if (const VString* name = GetDisplayName())
        out.m_targetNodeName = *name;
    out.AddParam ("WaveData", data != nullptr ? data->waveDataName.CString() : "");
    return true;
}

VObjectRef<DSPNodeState> VOscMultisample::GetStateFromStrings (const DSPStringState* strings)
{
    auto* data = new StateData();
    if (strings != nullptr && strings->m_params.Count() > 0 && strings->m_params[0] != nullptr)
        data->waveDataName = strings->m_params[0]->m_value;
    VObjectRef<DSPNodeState> state;
    state.adopt (new DSPNodeState (this));
    state->m_payload.adopt (data);
    return state;
}

//==============================================================================
// Zone table

SString VOscMultisample::ZoneFolder()
{
    SString folder;
    try
    {
        const char* manufacturer = VApp::GetManufacturerName();
        const char* module = VApp::GetModuleName();
        VString* applications = VApplicationFolders::GetApplicationsDirectory();
        if (applications != nullptr)
        {
            folder = *applications;
            applications->Release();
        }
        folder.AppendPathComponent (manufacturer);
        folder.AppendPathComponent (module);
        folder.AppendPathComponent ("WaveData");
    }
    catch (...)
    {
        VLog::Trace ("VOscMultisample: the module is not named, so there is no wave data folder\n");
        folder = "";
    }
    return folder;
}

bool VOscMultisample::ParseZoneName (const char* fileName, WaveData& zone)
{
    if (fileName == nullptr)
        return false;
    const char* const keys[4] = { "nl", "nh", "vl", "vh" };
    std::int32_t* const fields[4] = { &zone.noteLow, &zone.noteHigh, &zone.velocityLow, &zone.velocityHigh };
    std::int32_t values[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        const char* at = std::strstr (fileName, keys[k]);
        if (at == nullptr)
            return false;
        values[k] = static_cast<std::int32_t> (std::atoi (at + 2));
    }
    for (int k = 0; k < 4; ++k)
        *fields[k] = values[k];
    zone.rootFrequency = 261.6f;
    return true;
}

void VOscMultisample::BuildZones (const char* folder)
{
    const auto files = VFileManager::DirectoryContentsAtPath (folder, "wav", true, true, false, false);
    if (! files)
        return;
    for (int i = 0; i < files->Count(); ++i)
    {
        const VFileInfo* info = files->TypedObjectAtIndex (i);
        if (info == nullptr || info->isDirectory)
            continue;
        WaveData zone;
        const SString name = info->filename.GetLastPathComponent();
        if (! ParseZoneName (name.CString(), zone))
            continue;
        VWave* wave = VWave::WaveFromFile (info->filename.CString());
        if (wave == nullptr)
        {
            VLog::Trace ("VOscMultisample: \"%s\" could not be loaded and gives no zone\n", info->filename.CString());
            continue;
        }
        zone.wave = wave;
        wave->Release();
        zones.push_back (zone);
    }
}

const VOscMultisample::WaveData* VOscMultisample::FindZone (int note, int velocity) const
{
    for (const auto& zone : zones)
        if (zone.noteLow <= note && note <= zone.noteHigh && zone.velocityLow <= velocity && velocity <= zone.velocityHigh)
            return &zone;
    return nullptr;
}

//==============================================================================
// Voice

void VOscMultisample::Voice::PrepareStream (const SongInfo* info)
{
    const int frames = info != nullptr && info->m_blockLengthMax > kAccumulationFrames ? info->m_blockLengthMax
                                                                                        : kAccumulationFrames;
    accumulation.init (frames, 0.0f);
}

void VOscMultisample::Voice::Reset()
{
    zone = nullptr;
    lastGate = 0;
    normGain = 0.0f;
    grainCount = 0;
}

void VOscMultisample::Voice::Grain::Process (int n, float* out, const float* samples, int lowest, int end)
{
    const auto sample = [samples, lowest, end] (std::int32_t j) { return j >= lowest && j < end ? samples[j] : 0.0f; };
    std::int32_t direction = state;
    for (int k = 0; k < n; ++k)
    {
        if (phase < fade)
            direction = 1;
        else if (phase < length - fade)
            direction = 0;
        else if (phase < length)
            direction = -1;
        else
        {
            state = -2;
            return;
        }
        envelope += static_cast<float> (direction) * step * rate;
        const float p = start + phase;
        const std::int32_t i = static_cast<std::int32_t> (p); // truncation toward zero
        const float x = p - static_cast<float> (SourceMath::FloorToInt (p));
        const float y0 = sample (i - 1), y1 = sample (i), y2 = sample (i + 1), y3 = sample (i + 2);
        const float a1 = (y2 - y0) / 2.0f;
        const float a2 = y0 - 2.5f * y1 + 2.0f * y2 - y3 / 2.0f;
        const float a3 = (y3 - y0) / 2.0f + 1.5f * (y1 - y2);
        const float s = y1 + x * (a1 + x * (a2 + x * a3));
        out[k] += s * (envelope * envelope * envelope) * gain;
        phase += rate;
    }
    state = direction;
}

void VOscMultisample::Voice::ProcessBuffer (const SongInfo* info)
{
    VOscMultisample& node = *m_node;
    node.DSPUpdateState();

    const int v = m_voiceIndex;
    const int frames = info->m_blockLength;
    const int stride = node.AllocatedVoiceCount();
    float* out1 = node.m_out1.m_buffer;
    float* out2 = node.m_out2.m_buffer;
    if (out1 == nullptr || out2 == nullptr)
        return;

    const float freq = SourceMath::Exp2Cubic (node.m_pitch.GetVoiceValue (v)) * info->m_referenceFrequency;

    const float gate = node.m_gate.GetVoiceValue (v);
    if (gate > static_cast<float> (lastGate))
    {
        zone = nullptr;
        if (VMidiInRoot* root = node.GetMidiInRoot())
            if (const VMidiInRoot::Voice* midiVoice = root->GetVoice (v))
                zone = node.FindZone (midiVoice->m_key, midiVoice->m_velocity);
        for (auto& grain : grains)
            grain.state = -2;
        nextGrain = 0.0f;
    }
    lastGate = static_cast<std::int32_t> (SourceMath::Clamp (gate, -2.0e9f, 2.0e9f)); // truncation

    const bool playable = zone != nullptr && zone->wave && frames <= accumulation.Count();
    const VWave* wave = playable ? zone->wave.get() : nullptr;
    const float rate = wave != nullptr ? freq * (wave->GetSampleRate() / info->m_internalSampleRate) / zone->rootFrequency : 0.0f;
    if (wave == nullptr || ! (rate > 0.0f))
    {
        for (int s = 0; s < frames; ++s)
            out1[s * stride + v] = out2[s * stride + v] = 0.0f;
        return;
    }

    const float R = rate;
    const int L = wave->GetLengthInSamples();
    // Grain position 0 reads wave frame 4; reads stay within frames 0 .. L - 1.
    const float* samples = wave->GetBuffer (0) + 4;
    const int lowest = -4;
    const int end = L - 4;
    float* acc = accumulation.Data();
    for (int s = 0; s < frames; ++s)
        acc[s] = 0.0f;

    int pos = 0;
    while (pos < frames)
    {
        const float t = nextGrain;
        if (t <= R)
        {
            const float period = SourceMath::Clamp (1000.0f + 2000.0f * (node.m_grainLength.GetVoiceValue (v) - 0.5f), 5.0f, 3.0e38f);
            const float pwm = 2.0f * node.m_grainPWM.GetVoiceValue (v) - 1.0f;
            const float parity = (grainCount & 1u) != 0 ? -1.0f : 1.0f;
            nextGrain = (t + period) * (1.0f + pwm * parity);

            for (auto& grain : grains)
            {
                if (grain.state != -2)
                    continue;
                const float fadeAmount = node.m_grainFade.GetVoiceValue (v) * 4.0f * period;
                grain.fade = fadeAmount > 1.0f ? fadeAmount : 1.0f;
                grain.length = period + 2.0f * grain.fade;
                const float wanted = static_cast<float> (L) * SourceMath::Clamp (node.m_grainStart.GetVoiceValue (v), 0.0f, 1.0f);
                const float latest = static_cast<float> (L) - grain.length;
                grain.start = wanted < latest ? wanted : latest;
                grain.step = 1.0f / grain.fade;
                grain.rate = R * (1.0f + pwm);
                grain.gain = node.m_grainInv.GetVoiceValue (v) > 0.5f ? parity : 1.0f;
                grain.phase = -t;
                grain.envelope = -t * grain.step;
                grain.state = 1;
                ++grainCount;
                break;
            }
        }

        // Frames until the next grain is due, at least 1.
        const float due = SourceMath::Clamp (nextGrain + 1.0f, 1.0f, static_cast<float> (frames - pos));
        const int n = static_cast<int> (due);

        float norm = 0.0f;
        for (auto& grain : grains)
        {
            if (grain.state == -2)
                continue;
            grain.Process (n, acc + pos, samples, lowest, end);
            norm += grain.envelope * grain.envelope * grain.envelope;
        }

        const float target = 1.0f / (norm + 0.0001f);
        for (int k = 0; k < n; ++k)
        {
            normGain += (target - normGain) * 0.03125f;
            const float value = normGain * acc[pos + k];
            out1[(pos + k) * stride + v] = value;
            out2[(pos + k) * stride + v] = value;
            nextGrain -= R;
        }
        pos += n;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kOscMultisampleClasses[] = {
        &VOscMultisample::StateData::TheClass,
        &VOscMultisample::TheClass,
    };

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterOscMultisampleClasses);
} // namespace

int RegisterOscMultisampleClasses()
{
    return RegisterClassList (kOscMultisampleClasses,
                              static_cast<int> (sizeof (kOscMultisampleClasses) / sizeof (kOscMultisampleClasses[0])));
}
} // namespace VDSP
