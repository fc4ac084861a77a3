#include "dsp/nodes/VArpeggiator3.h"

#include "dsp/nodes/ArpeggiatorsLibrary.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VCrypto.h"
#include "foundation/VLog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{

namespace
{
    int clampi (int x, int lo, int hi) { return x < lo ? lo : (x > hi ? hi : x); }

    /** Within 1e-6 of 0.5 reads as exactly 0.5. */
    float snapHalf (float v) { return std::fabs (v - 0.5f) < 1e-6f ? 0.5f : v; }

    int byte255 (float v) { return static_cast<int> (v * 255.0f) & 0xFF; }
} // namespace

//==============================================================================
#define KAVI_ARP3_ENUM_IMPL(Name, Text, ...)                                                       \
    V_IMPLEMENT_CLASS_RECORD (VArpeggiator3::Name, VConvertEnum, Text)                             \
    VArpeggiator3::Name* VArpeggiator3::Name::New() { return new Name(); }                        \
    void VArpeggiator3::Name::InitializeClass() {}                                                 \
    void VArpeggiator3::Name::UninitializeClass() {}                                               \
    std::atomic<VObject*> VArpeggiator3::Name::s_instance { nullptr };                             \
    VArpeggiator3::Name::Name() : VConvertEnum (TheClass())                                        \
    {                                                                                              \
        for (const char* item : { __VA_ARGS__ })                                                   \
            AppendItem (item);                                                                     \
    }                                                                                              \
    VArpeggiator3::Name* VArpeggiator3::Name::GetConvertor() { return GetSharedConverter<Name> (s_instance); }

KAVI_ARP3_ENUM_IMPL (ConvertMode, "VArpeggiator3::ConvertMode", "Fwd", "FwdRev", "Rnd", "Manual")
KAVI_ARP3_ENUM_IMPL (ConvertInputMode, "VArpeggiator3::ConvertInputMode", "Off", "Arpeggi", "Step Seq")
KAVI_ARP3_ENUM_IMPL (ConvertScaleType, "VArpeggiator3::ConvertScaleType", "Chromatic", "Major", "Har Minor", "Mel Minor",
                     "Blues6 Maj", "Blues6 Min", "Blues Pent", "Pent Minor", "Pent Major", "Augmented", "Diminished",
                     "Whole Half")
KAVI_ARP3_ENUM_IMPL (ConvertScaleKey, "VArpeggiator3::ConvertScaleKey", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#",
                     "A", "A#", "B")
#undef KAVI_ARP3_ENUM_IMPL

// clang-format off
const bool VArpeggiator3::kScaleTable[12][12] = {
    //  0  1  2  3  4  5  6  7  8  9 10 11
    { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, // Chromatic
    { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 }, // Major
    { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1 }, // Har Minor
    { 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1 }, // Mel Minor
    { 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0 }, // Blues6 Maj
    { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0 }, // Blues6 Min
    { 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0 }, // Blues Pent
    { 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0 }, // Pent Minor (as saved sounds have it)
    { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0 }, // Pent Major (as saved sounds have it)
    { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }, // Augmented
    { 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0 }, // Diminished
    { 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1 }, // Whole Half
};
// clang-format on

//==============================================================================
void VArpeggiator3::MainSeqState::SetDefaults()
{
    for (int m = 0; m < kMemories; ++m)
    {
        for (int s = 0; s < kSteps; ++s)
        {
            value[m][s] = 0.5f;
            trigger[m][s] = 1;
            pitch[m][s] = 0;
            velocity[m][s] = 0.5f;
            lane4[m][s] = 0.5f;
            lane5[m][s] = 0.5f;
        }
        baseNote[m] = 60;
    }
}

bool VArpeggiator3::MainSeqState::StepChanged (int m, int s) const
{
    const auto off = [] (float v) { return std::fabs (v - 0.5f) >= 1e-6f; };
    return off (value[m][s]) || trigger[m][s] != 1 || pitch[m][s] != 0 || off (velocity[m][s]) || off (lane4[m][s])
           || off (lane5[m][s]);
}

V_IMPLEMENT_CLASS_RECORD (VArpeggiator3::StateData, VObject, "VArpeggiator3::StateData")
VArpeggiator3::StateData* VArpeggiator3::StateData::New() { return new StateData(); }
void VArpeggiator3::StateData::InitializeClass() {}
void VArpeggiator3::StateData::UninitializeClass() {}

VArpeggiator3::StateData::StateData() : VObject (TheClass())
{
    m_main.SetDefaults();
    for (auto& bank : m_sub)
        for (auto& memory : bank)
            for (float& v : memory)
                v = 0.5f;
}

VObject* VArpeggiator3::StateData::Copy() const
{
    auto* copy = new StateData();
    copy->m_main = m_main;
    std::memcpy (copy->m_sub, m_sub, sizeof (m_sub));
    return copy;
}

//==============================================================================
V_IMPLEMENT_CLASS (VArpeggiator3, VDSPNode)

VArpeggiator3::VArpeggiator3() : VDSPNodeTmplStateful (TheClass())
{
    m_sync = SPortControlIn ("Sync", 1.0f, 0.0f, 1.0f, sc_switch);
    auto sw = [] (const char* name, float v) { return SPortControlIn (name, v, 0.0f, 1.0f, sc_switch); };
    auto integer = [] (const char* name, float v, float lo, float hi) { return SPortControlIn (name, v, lo, hi, sc_int); };
    auto percent = [] (const char* name, float v, float lo, float hi) { return SPortControlIn (name, v, lo, hi, sc_percentage); };

    m_in[kInputEnable] = sw ("ArpInputEnable", 0.0f);
    m_in[kHold] = integer ("ArpHold", 0.0f, 0.0f, 2.0f);
    m_in[kRate] = SPortControlIn ("ArpRate", "1/16 note", "1 note", "1/32 note", sc_frequency_beat, &m_sync);
    m_in[kRun] = sw ("ArpRun", 1.0f);
    m_in[kTempo] = SPortControlIn ("ArpTempo", 120.0f, 30.0f, 240.0f, sc_double);
    m_in[kMode] = SPortControlIn ("ArpMode", 0, ConvertMode::GetConvertor());
    m_in[kRange] = integer ("ArpRange", 1.0f, 1.0f, 4.0f);
    m_in[kPriority] = SPortControlIn ("ArpPriority", 3, VMidiInRoot::ConvertPriority::GetConvertor());
    m_in[kGateTime] = percent ("ArpGateTime", 0.75f, 0.1f, 4.0f);
    m_in[kSwing] = percent ("ArpSwing", 0.0f, 0.0f, 1.0f);
    m_in[kSequenceLength] = integer ("ArpSequenceLength", 16.0f, 0.0f, 32.0f);
    m_in[kGateSequenceLength] = integer ("GateSequenceLength", 16.0f, 0.0f, 32.0f);
    m_in[kSequenceSlew] = percent ("ArpSequenceSlew", 0.0f, 0.0f, 1.0f);
    m_in[kResetSeq] = sw ("ArpResetSeq", 1.0f);
    m_in[kSeqResetArp] = sw ("ArpSeqResetArp", 1.0f);
    m_in[kRetrig] = sw ("ArpRetrig", 1.0f);
    m_in[kSeqMode] = SPortControlIn ("SeqMode", 1, ConvertInputMode::GetConvertor());
    m_in[kSeqStepRecord] = sw ("SeqStepRecord", 0.0f);
    m_in[kSeqStepShift] = integer ("SeqStepShift", 0.0f, -32.0f, 32.0f);
    m_in[kSeqStepShiftSel] = integer ("SeqStepShiftSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqTimeShift] = percent ("SeqTimeShift", 0.0f, -1.0f, 1.0f);
    m_in[kSeqTimeShiftSel] = integer ("SeqTimeShiftSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqPitch] = integer ("SeqPitch", 0.0f, -24.0f, 24.0f);
    m_in[kSeqPitchKey] = sw ("SeqPitchKey", 0.0f);
    m_in[kSeqPitchSel] = integer ("SeqPitchSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqDuration] = percent ("SeqDuration", 0.75f, 0.0f, 2.0f);
    m_in[kSeqDurationKey] = sw ("SeqDurationKey", 0.0f);
    m_in[kSeqDurationSel] = integer ("SeqDurationSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqVelocity] = percent ("SeqVelocity", 0.5f, 0.0f, 1.0f);
    m_in[kSeqVelocityKey] = sw ("SeqVelocityKey", 0.0f);
    m_in[kSeqVelocitySel] = integer ("SeqVelocitySel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqVar] = percent ("SeqVar", 0.5f, 0.0f, 1.0f);
    m_in[kSeqVarSel] = integer ("SeqVarSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqMemSel] = integer ("SeqMemSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqScale] = integer ("SeqScale", 1.0f, 1.0f, 8.0f);
    m_in[kSeqScaleSel] = integer ("SeqScaleSel", 0.0f, 0.0f, 3.0f);
    m_in[kSeqMem] = integer ("SeqMem", 1.0f, 1.0f, 8.0f);
    for (int n = 0; n < kSubSequencers; ++n)
    {
        char name[32];
        const int base = kSeq1Trig + 7 * n;
        std::snprintf (name, sizeof (name), "Seq%dTrig", n + 1);
        m_in[base + kSubTrig] = integer (name, 0.0f, 0.0f, 3.0f);
        std::snprintf (name, sizeof (name), "Seq%dRate", n + 1);
        m_in[base + kSubRate] = SPortControlIn (name, "1/16 note", "1 note", "1/32 note", sc_frequency_beat, &m_sync);
        std::snprintf (name, sizeof (name), "Seq%dLength", n + 1);
        m_in[base + kSubLength] = integer (name, 16.0f, 1.0f, 32.0f);
        std::snprintf (name, sizeof (name), "Seq%dSlew", n + 1);
        m_in[base + kSubSlew] = percent (name, 0.0f, 0.0f, 1.0f);
        std::snprintf (name, sizeof (name), "Seq%dStepShift", n + 1);
        m_in[base + kSubStepShift] = integer (name, 0.0f, -32.0f, 32.0f);
        std::snprintf (name, sizeof (name), "Seq%dTimeShift", n + 1);
        m_in[base + kSubTimeShift] = percent (name, 0.0f, -1.0f, 1.0f);
        std::snprintf (name, sizeof (name), "Seq%dMemSelect", n + 1);
        m_in[base + kSubMemSelect] = integer (name, 1.0f, 1.0f, 8.0f);
    }
    m_in[kScaleTranspose] = sw ("ScaleTranspose", 0.0f);
    m_in[kScaleTransposeFrom] = SPortControlIn ("ScaleTransposeFrom", 0, ConvertScaleKey::GetConvertor());
    static const int kDefaultKeys[kMemories] = { 0, 2, 4, 5, 7, 9, 11, 0 };
    for (int k = 0; k < kMemories; ++k)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "Scale%dType", k + 1);
        m_in[kScale1Type + 2 * k] = SPortControlIn (name, 0, ConvertScaleType::GetConvertor());
        std::snprintf (name, sizeof (name), "Scale%dKey", k + 1);
        m_in[kScale1Type + 2 * k + 1] = SPortControlIn (name, kDefaultKeys[k], ConvertScaleKey::GetConvertor());
    }
    m_out[kOutSeqMemSelect] = SPortControlOut ("OutSeqMemSelect");
    m_out[kOutScaleSelect] = SPortControlOut ("OutScaleSelect");
    m_out[kOutVariable] = SPortControlOut ("OutVariable");

    m_work.SetDefaults();
    for (auto& bank : m_subWork)
        for (auto& memory : bank)
            for (float& v : memory)
                v = 0.5f;
}

VArpeggiator3& VArpeggiator3::operator= (const VArpeggiator3& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmplStateful::operator= (other);
    m_sync = other.m_sync;
    for (int i = 0; i < kInputCount; ++i)
        m_in[i] = other.m_in[i];
    for (int o = 0; o < kOutputCount; ++o)
        m_out[o] = other.m_out[o];
    m_work = other.m_work;
    std::memcpy (m_subWork, other.m_subWork, sizeof (m_subWork));
    return *this;
}

const VDSPPortTable<VArpeggiator3>& VArpeggiator3::GetPortTable()
{
    static const auto table = VDSPPortTable<VArpeggiator3>().In (&VArpeggiator3::m_in).Out (&VArpeggiator3::m_out);
    return table;
}

void VArpeggiator3::mirrorParameter (int input, float value)
{
    SPortControlIn& port = m_in[input];
    if (m_slot != nullptr)
    {
        // The slot's running state: the audio side may write it, and the
        // slot applies it from the next block on.
        if (VDSPNodeAdaptorMod::NodeState* state = m_slot->GetNodeDSP())
            state->SetParameterValue01 (input, port.GetValue01FromValue (value));
    }
    else
        port.SetValue (value);
}

//==============================================================================
bool VArpeggiator3::DSPEngineUpdateState()
{
    if (! DSPUpdateState())
        return false;
    if (const auto* data = dynamic_cast<const StateData*> (CurrentState()))
    {
        m_work = data->m_main;
        std::memcpy (m_subWork, data->m_sub, sizeof (m_subWork));
    }
    if (m_slot != nullptr)
        raiseChanged();
    return true;
}

VObjectRef<DSPNodeState> VArpeggiator3::CopyState()
{
    VObjectRef<DSPNodeState> state;
    auto* data = CreateStateData (state);
    if (HasPendingState())
    {
        // A publication the audio side has not taken yet is the newest.
        const VObjectRef<DSPNodeState> latest = VDSPNodeTmplStateful::CopyState();
        const auto* pending = latest ? dynamic_cast<const StateData*> (latest->m_payload.get()) : nullptr;
        if (pending != nullptr)
        {
            data->m_main = pending->m_main;
            std::memcpy (data->m_sub, pending->m_sub, sizeof (data->m_sub));
        }
        return state;
    }
    // The working copy, with the steps recorded since the last publication.
    data->m_main = m_work;
    std::memcpy (data->m_sub, m_subWork, sizeof (data->m_sub));
    return state;
}

VArpeggiator3::StateData* VArpeggiator3::CreateStateData (VObjectRef<DSPNodeState>& state)
{
    auto* data = new StateData();
    state.adopt (new DSPNodeState (this));
    state->m_payload.adopt (data);
    return data;
}

bool VArpeggiator3::GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const
{
    const auto* data = state != nullptr ? dynamic_cast<const StateData*> (state->m_payload.get()) : nullptr;
    // A name marks the third generation's strings; never write an empty one.
    const VString* displayName = GetDisplayName();
    if (displayName != nullptr && displayName->Length() > 0)
        strings.m_targetNodeName = *displayName;
    else
        strings.m_targetNodeName = "VArpeggiator3";
    strings.m_params.RemoveAllObjects();
    if (data == nullptr)
        return false;

    char name[32];
    for (int m = 0; m < kMemories; ++m)
    {
        bool changed = false;
        for (int s = 0; s < kSteps && ! changed; ++s)
            changed = data->m_main.StepChanged (m, s);
        if (! changed)
            continue;
        char value[kSteps * 19 + 1];
        for (int s = 0; s < kSteps; ++s)
            std::snprintf (value + 19 * s, 20, "[%02X,%02X,%02X,%02X,%02X,%02X]", byte255 (data->m_main.value[m][s]),
                           data->m_main.trigger[m][s] & 0xFF, (data->m_main.pitch[m][s] & 0xFF) ^ 0x80,
                           byte255 (data->m_main.velocity[m][s]), byte255 (data->m_main.lane4[m][s]),
                           byte255 (data->m_main.lane5[m][s]));
        std::snprintf (name, sizeof (name), "Main_Mem_%d", m);
        strings.AddParam (name, value);
    }
    for (int n = 0; n < kSubSequencers; ++n)
        for (int m = 0; m < kMemories; ++m)
        {
            bool changed = false;
            for (int s = 0; s < kSteps && ! changed; ++s)
                changed = std::fabs (data->m_sub[n][m][s] - 0.5f) >= 1e-6f;
            if (! changed)
                continue;
            char value[kSteps * 2 + 1];
            for (int s = 0; s < kSteps; ++s)
                std::snprintf (value + 2 * s, 3, "%02X", byte255 (data->m_sub[n][m][s]));
            std::snprintf (name, sizeof (name), "Sub_%d_Mem_%d", n, m);
            strings.AddParam (name, value);
        }
    return true;
}

VObjectRef<DSPNodeState> VArpeggiator3::GetStateFromStrings (const DSPStringState* strings)
{
    VObjectRef<DSPNodeState> state;
    StateData* data = CreateStateData (state);
    if (strings == nullptr)
        return state;
    const int count = strings->m_params.Count();

    if (strings->m_targetNodeName.Length() == 0)
    {
        // A second-generation state: step values into lane 0 of memory 0, by position.
        if (count == 0)
            return state;
        if (count < kSteps)
            VLog::Trace ("VArpeggiator3: the saved step values hold %d entries instead of %d; the rest keep 0.5.\n", count,
                         kSteps);
        for (int i = 0; i < kSteps && i < count; ++i)
        {
            const DSPParamTuple* tuple = strings->m_params[i];
            const char* text = tuple != nullptr ? tuple->m_value.CString() : nullptr;
            char* end = nullptr;
            const float v = text != nullptr ? std::strtof (text, &end) : 0.0f;
            if (text == nullptr || end == text || ! std::isfinite (v))
            {
                VLog::Trace ("VArpeggiator3: saved step %d is not a number; it keeps 0.5.\n", i);
                continue;
            }
            data->m_main.value[0][i] = v;
            data->m_main.trigger[0][i] = 1;
            data->m_main.pitch[0][i] = 0;
            data->m_main.velocity[0][i] = data->m_main.lane4[0][i] = data->m_main.lane5[0][i] = 0.5f;
        }
        return state;
    }

    for (int t = 0; t < count; ++t)
    {
        const DSPParamTuple* tuple = strings->m_params[t];
        if (tuple == nullptr)
            continue;
        const char* name = tuple->m_name.CString();
        const char* value = tuple->m_value.CString();
        const size_t length = std::strlen (value);
        if (std::strncmp (name, "Sub_", 4) == 0)
        {
            int n = -1, m = -1;
            if (std::sscanf (name, "Sub_%d_Mem_%d", &n, &m) != 2 || n < 0 || n >= kSubSequencers || m < 0 || m >= kMemories)
            {
                VLog::Trace ("VArpeggiator3: ignoring the saved tuple \"%s\" (no such sub-sequencer memory).\n", name);
                continue;
            }
            for (int s = 0; s < kSteps; ++s)
            {
                unsigned int x = 0;
                char pair[3] = {};
                if (2u * static_cast<size_t> (s) + 2u <= length)
                    std::memcpy (pair, value + 2 * s, 2);
                char* end = nullptr;
                x = static_cast<unsigned int> (std::strtoul (pair, &end, 16));
                if (end != pair + 2)
                {
                    VLog::Trace ("VArpeggiator3: \"%s\" is malformed from step %d on; those steps keep 0.5.\n", name, s);
                    break;
                }
                data->m_sub[n][m][s] = snapHalf (static_cast<float> (x) / 255.0f);
            }
        }
        else if (std::strncmp (name, "Main_Mem", 8) == 0)
        {
            int m = -1;
            if (std::sscanf (name, "Main_Mem_%d", &m) != 1 || m < 0 || m >= kMemories)
            {
                VLog::Trace ("VArpeggiator3: ignoring the saved tuple \"%s\" (no such memory).\n", name);
                continue;
            }
            for (int s = 0; s < kSteps; ++s)
            {
                unsigned int a, b, c, d, e, f;
                int used = 0;
                if (19u * static_cast<size_t> (s) + 19u > length
                    || std::sscanf (value + 19 * s, "[%02X,%02X,%02X,%02X,%02X,%02X]%n", &a, &b, &c, &d, &e, &f, &used) != 6
                    || used != 19)
                {
                    VLog::Trace ("VArpeggiator3: \"%s\" is malformed from step %d on; those steps keep their defaults.\n",
                                 name, s);
                    break;
                }
                MainSeqState& main = data->m_main;
                main.value[m][s] = static_cast<float> (a) / 255.0f;
                main.trigger[m][s] = static_cast<std::int32_t> (b);
                main.pitch[m][s] = static_cast<std::int32_t> (c) - 128;
                main.velocity[m][s] = static_cast<float> (d) / 255.0f;
                main.lane4[m][s] = static_cast<float> (e) / 255.0f;
                main.lane5[m][s] = static_cast<float> (f) / 255.0f;
                if (! main.StepChanged (m, s))
                {
                    main.value[m][s] = main.velocity[m][s] = main.lane4[m][s] = main.lane5[m][s] = 0.5f;
                    main.trigger[m][s] = 1;
                    main.pitch[m][s] = 0;
                }
            }
        }
    }
    return state;
}

bool VArpeggiator3::SetMidi (const unsigned char* message)
{
    Voice* voices = Voices();
    return voices == nullptr || message == nullptr || voices[0].SetMidi (message);
}

void VArpeggiator3::ProcessMidi (const SongInfo* info, int start, int length, VstEvents* events, float* out)
{
    if (Voice* voices = Voices())
        voices[0].ProcessMidi (info, start, length, events, out);
}

bool VArpeggiator3::HasQueuedEntries() const
{
    const Voice* voices = Voices();
    return voices != nullptr && voices[0].HasQueuedNoteOffs();
}

void VArpeggiator3::ProcessTempo (const SongInfo* info)
{
    if (Voice* voices = Voices())
        voices[0].ProcessTempo (info);
}

//==============================================================================
void VArpeggiator3::SubVoice::Init (int index, Voice* owner)
{
    m_index = index;
    m_owner = owner;
}

void VArpeggiator3::SubVoice::Reset()
{
    m_length = m_shift = 0;
    m_nextStepStart = m_stepIndex = m_counter = m_stepsPerBeat = m_position = m_output = m_prevValue = m_curValue = 0.0;
}

void VArpeggiator3::SubVoice::Retrigger (bool)
{
    m_position = 0.0;
    m_nextStepStart = m_stepIndex = m_counter = -1.0;
}

void VArpeggiator3::SubVoice::ProcessBlock (const SongInfo* info, int, int length, float& output)
{
    const int base = kSeq1Trig + 7 * m_index;
    const auto in = [this, base] (int k) { return m_owner->in (base + k); };
    const VArpeggiator3& node = *m_owner->m_node;

    const double w = ArpVoiceCore::StepsPerBeat (in (kSubRate));
    m_stepsPerBeat = w;
    m_length = clampi (arp::RoundHalfUp (arp::Clamp (in (kSubLength), -1e6, 1e6)), 1, kSteps);
    m_shift = clampi (arp::RoundHalfUp (arp::Clamp (in (kSubStepShift), -1e6, 1e6)), -kSteps, kSteps);
    double slew = in (kSubSlew);
    slew = slew > 0.0001 ? slew : 0.0001;
    const int memory = clampi (arp::RoundHalfUp (arp::Clamp (in (kSubMemSelect), -1e6, 1e6)), 1, kMemories);
    const double t = in (kSubTimeShift);

    const double samplesPerBeat = static_cast<double> (info->m_sampleRate) / (m_owner->m_tempo / 60.0);
    const double samplesPerStep = samplesPerBeat / w;
    if (! (samplesPerStep > 0.0) || ! std::isfinite (samplesPerStep))
        return;
    const double p = m_position + static_cast<double> (length) / samplesPerStep;
    const double a = ArpVoiceCore::GlideAmount (p, slew);

    if (m_stepIndex < p && m_stepIndex + 1.0 + t < p)
    {
        m_nextStepStart = m_stepIndex + 1.0 + t;
        m_stepIndex += 1.0;
        m_counter += 1.0;
        while (p > (m_stepIndex + 1.0) + t && p > m_stepIndex)
        {
            m_stepIndex += 1.0;
            m_nextStepStart = m_stepIndex + t;
        }
        while (std::floor (m_counter) >= m_length)
            m_counter -= m_length;
        int s = static_cast<int> (std::floor (m_counter)) + m_shift;
        s = arp::Mod (s, kSteps);
        m_prevValue = m_curValue;
        m_curValue = node.m_subWork[m_index][memory - 1][s];
    }
    m_position = p;
    m_output = m_curValue + a * (m_prevValue - m_curValue);
    output = static_cast<float> (m_output);
}

//==============================================================================
VArpeggiator3::Voice::Voice()
{
    for (int n = 0; n < kSubSequencers; ++n)
        m_sub[n].Init (n, this);
    std::memset (m_everyN, 0, sizeof (m_everyN));
}

float VArpeggiator3::Voice::in (int input) const { return m_node->m_in[input].GetVoiceValue (m_voiceIndex); }

void VArpeggiator3::Voice::Reset()
{
    ResetCore (static_cast<double> (-0.9f)); // the first step fires at step position 0.1
    for (int n = 0; n < kSubSequencers; ++n)
        m_sub[n].Init (n, this); // the owner is known now; the sub-sequencers keep their state
    m_lastScaleResult = -1;
    m_recording = false;
    m_recordChannel = -1;
    m_recordPos = -1;
    std::memset (m_everyN, 0, sizeof (m_everyN));
    m_prevStepPlayed = false;
    m_prevHold = 0;
    m_prevEnable = false;
    if (m_node != nullptr)
    {
        for (float& o : m_node->m_outputs)
            o = 0.0f;
        m_prevValue = m_curValue = m_outValue = m_node->m_work.value[0][0];
    }
}

void VArpeggiator3::Voice::retriggerAll()
{
    for (auto& sub : m_sub)
        sub.Retrigger (true);
    std::memset (m_everyN, 0, sizeof (m_everyN));
}

bool VArpeggiator3::Voice::routed (int selector, float& v) const
{
    const int sel = arp::RoundHalfUp (arp::Clamp (in (selector), -1e6, 1e6));
    if (sel <= 0)
        return false;
    v = m_node->m_outputs[sel > 3 ? 3 : sel];
    return true;
}

void VArpeggiator3::Voice::ProcessTempo (const SongInfo* constInfo)
{
    auto* info = const_cast<SongInfo*> (constInfo);
    VArpeggiator3& node = *m_node;
    if (std::fabs (info->m_tempo - 1.0f) >= 1e-6f)
    {
        const double tempo = info->m_tempo;
        if (std::fabs (tempo - m_tempo) >= 1e-6)
        {
            m_tempo = tempo;
            if (node.m_slot != nullptr)
                node.mirrorParameter (kTempo, static_cast<float> (tempo));
        }
        return;
    }
    // No host tempo: this arpeggiator is the tempo master.
    float tempo = in (kTempo);
    tempo = tempo > 1.0f ? tempo : 1.0f;
    if (std::fabs (static_cast<double> (tempo) - m_tempo) >= 1e-6)
    {
        m_tempo = tempo;
        if (node.m_slot != nullptr)
            node.mirrorParameter (kTempo, tempo);
    }
    info->m_tempo = tempo;
    info->m_quarterNotesPerSecond = tempo / 60.0f;
    info->m_inverseTempo = 1.0f / tempo;
    info->m_secondsPerQuarterNote = 60.0f / tempo;
}

void VArpeggiator3::Voice::UpdateSequenceLength()
{
    VArpeggiator3& node = *m_node;
    node.mirrorParameter (kSequenceLength, static_cast<float> (m_sequenceLength));
    if (m_recordPos >= kSteps)
    {
        node.m_in[kSeqStepRecord].SetValue (0.0f);
        if (node.m_slot != nullptr)
            node.mirrorParameter (kSeqStepRecord, 0.0f);
    }
    node.raiseChanged();
}

void VArpeggiator3::Voice::recordAdvance()
{
    m_recordChannel = -1;
    ++m_recordPos;
    ++m_sequenceLength;
    UpdateSequenceLength();
}

bool VArpeggiator3::Voice::SetMidi (const unsigned char* message)
{
    const int status = message[0] & 0xF0;
    const int channel = message[0] & 0x0F;
    const int data1 = message[1] & 0x7F;
    const int data2 = message[2] & 0x7F;
    if (status == 0x90 && data2 > 0)
        return ReceiveNoteOn (channel, data1, data2);
    if (status == 0x80 || status == 0x90)
        return ReceiveNoteOff (channel, data1, 0);
    if (status == 0xB0 && data1 == 64)
    {
        if (! m_recording)
            return true;
        if (data2 > m_prevSustain && m_recordPos >= 0 && m_recordPos < kSteps)
        {
            m_node->m_work.trigger[m_recordMemory][m_recordPos] = 0; // a rest
            recordAdvance();
        }
        m_prevSustain = data2;
        return false;
    }
    const bool expression = status == 0xE0 || status == 0xD0 || (status == 0xB0 && data1 == 74);
    if (! expression || ! (in (kInputEnable) > 0.5f) || ! (in (kSeqMode) > 0.1f))
        return true;
    TakeExpression (status, channel, data1, data2);
    return false;
}

bool VArpeggiator3::Voice::ReceiveNoteOn (int channel, int note, int velocity)
{
    channel &= 0x0F;
    note &= 0x7F;
    const bool enabled = in (kInputEnable) > 0.5f;
    if (m_keyDown[note])
        return ! enabled;
    m_keyDown[note] = true;
    m_keyChannel[note] = static_cast<std::int8_t> (channel);
    const int before = m_heldCount++;

    if (before == 0 && in (kRetrig) > 0.5f)
    {
        RestartTiming (-1.0);
        retriggerAll();
    }
    if (m_recording && before == 0)
    {
        // Step recording: the note sounds, and enters the record memory.
        MainSeqState& work = m_node->m_work;
        const int M = m_recordMemory;
        m_recordChannel = channel;
        m_recordHold = 0;
        if (m_recordPos == 0)
            work.baseNote[M] = note;
        if (m_recordPos >= 0 && m_recordPos < kSteps)
        {
            work.pitch[M][m_recordPos] = note - work.baseNote[M];
            work.velocity[M][m_recordPos] = static_cast<float> (velocity) * 0.0078125f;
        }
        return true;
    }
    if (! enabled || ! (in (kSeqMode) > 0.1f))
        return true;
    const int hold = arp::RoundHalfUp (arp::Clamp (in (kHold), -1e6, 1e6));
    if (before == 0 && (hold == 1 || hold == 2))
        ClearArpeggio();
    if (! m_member[note])
        AddMember (note, velocity, channel);
    m_slideAtNoteOn[channel] = m_slide[channel];
    return false;
}

bool VArpeggiator3::Voice::ReceiveNoteOff (int channel, int note, int)
{
    channel &= 0x0F;
    note &= 0x7F;
    bool endedStep = false;
    if (m_recording && m_recordChannel >= 0 && channel == m_recordChannel)
    {
        if (m_recordPos >= 0 && m_recordPos < kSteps)
            m_node->m_work.trigger[m_recordMemory][m_recordPos] = m_recordHold > 149 ? 1 : 0;
        recordAdvance();
        endedStep = true;
    }
    if (! m_keyDown[note])
        return true;
    m_keyDown[note] = false;
    m_keyChannel[note] = -1;
    m_heldCount = m_heldCount > 0 ? m_heldCount - 1 : 0;
    if (endedStep || in (kSeqMode) < 0.1f)
        return true;
    const bool enabled = in (kInputEnable) > 0.5f;
    const int hold = arp::RoundHalfUp (arp::Clamp (in (kHold), -1e6, 1e6));
    if (hold == 0 && enabled && m_member[note])
    {
        RemoveMember (note);
        return false;
    }
    if (m_member[note] && enabled)
        return false; // latched
    return true;
}

int VArpeggiator3::Voice::ScaleProcessorTransform (int x)
{
    const int from = arp::RoundHalfUp (arp::Clamp (in (kScaleTransposeFrom), 0.0, 12.0));
    const int slot = clampi (m_scaleSlot, 0, kMemories - 1);
    const int key = arp::RoundHalfUp (arp::Clamp (in (kScale1Type + 2 * slot + 1), 0.0, 12.0));
    const int type = arp::RoundHalfUp (arp::Clamp (in (kScale1Type + 2 * slot), 0.0, 11.0));
    int d = key - from;
    if (d >= 7)
        d -= 12;
    const int n = x + d;
    int result = n;
    if (type != 0)
    {
        const bool* scale = kScaleTable[type];
        const int r = arp::Mod (n - key, 12);
        for (int i = 0; i < 24; ++i)
        {
            int candidate;
            if (scale[arp::Mod (r - i, 12)])
                candidate = n - i;
            else if (scale[arp::Mod (r + i, 12)])
                candidate = n + i;
            else
                continue;
            if (candidate != m_lastScaleResult)
            {
                result = candidate;
                break;
            }
            if (m_lastScaleInput == n)
            {
                result = m_lastScaleResult;
                break;
            }
        }
    }
    while (result < 0)
        result += 12;
    while (result > 127)
        result -= 12;
    return result;
}

void VArpeggiator3::Voice::ProcessMidi (const SongInfo* constInfo, int start, int length, VstEvents* events, float* out)
{
    VArpeggiator3& node = *m_node;
    if (node.DSPEngineUpdateState() && m_prevHold != 0)
    {
        RemoveUnheldMembers();
        m_prevHold = 0;
    }
    if (events == nullptr || constInfo == nullptr)
        return;
    auto* info = const_cast<SongInfo*> (constInfo);

    if (m_recordChannel >= 0 && m_recordHold < 4096)
        ++m_recordHold;

    // Block parameters
    const double w = StepsPerBeat (in (kRate));
    m_stepsPerBeat = w;
    const bool enable = in (kInputEnable) > 0.5f;
    const int hold = arp::RoundHalfUp (arp::Clamp (in (kHold), -1e6, 1e6));
    const double swing = in (kSwing);
    const int priority = arp::RoundHalfUp (arp::Clamp (in (kPriority), 0.0, 5.0));
    const int mode = arp::RoundHalfUp (arp::Clamp (in (kMode), 0.0, 3.0));
    const int range = arp::RoundHalfUp (arp::Clamp (in (kRange), 0.0, 4.0));
    int Lr = arp::RoundHalfUp (arp::Clamp (in (kSequenceLength), -1e6, 1e6));
    Lr = Lr < kSteps ? Lr : kSteps;
    m_sequenceLength = Lr > 0 ? Lr : 0;
    const int c = m_lists.count;
    int P = c * range;
    if (mode == kModeFwdRev && c >= 1)
        P = range == 1 ? 2 * c - 2 : 2 * c * range;
    const int inputMode = arp::RoundHalfUp (arp::Clamp (in (kSeqMode), 0.0, 2.0));
    if (inputMode != m_prevInputMode)
    {
        m_prevInputMode = inputMode;
        node.raiseChanged();
    }

    // Step-record switch
    const bool recordSwitch = in (kSeqStepRecord) > 0.5f;
    if (recordSwitch && ! m_prevRecordSwitch)
    {
        m_recording = true;
        m_recordMemory = clampi (m_memory, 0, kMemories - 1);
        m_recordPos = 0;
        m_sequenceLength = 0;
        UpdateSequenceLength();
        node.raiseChanged();
    }
    else if (! recordSwitch && m_prevRecordSwitch)
    {
        m_recording = false;
        m_recordPos = -1;
        node.raiseChanged();
    }
    m_prevRecordSwitch = recordSwitch;

    // Hold and enable transitions
    if (hold == 0 && m_prevHold != 0)
        RemoveUnheldMembers();
    if (! enable)
    {
        if (m_prevEnable)
        {
            info->m_arpVoiceIndex = -1;
            if (hold == 0)
                ClearArpeggio();
        }
    }
    else if (hold == 0 && ! m_prevEnable)
        RemoveUnheldMembers();
    if (hold == 2 && m_prevHold != 2)
    {
        // Latch and play the memory's base note, without any key.
        const int base = node.m_work.baseNote[clampi (m_memory, 0, kMemories - 1)] & 0x7F;
        m_member[base] = true;
        m_memberValue[base] = 0;
        m_lists.AddNote (NoteInfo { 64, m_orderStamp++, base, 0 });
        RestartTiming (-1.0);
        retriggerAll();
    }
    m_prevEnable = enable;
    m_prevHold = hold;

    // Sub-sequencers
    for (int n = 0; n < kSubSequencers; ++n)
    {
        float v = 0.0f;
        m_sub[n].ProcessBlock (info, start, length, v);
        node.m_outputs[n + 1] = v;
        if (out != nullptr)
            out[n + 1] = v;
    }

    // Routed parameters
    float v = 0.0f;
    int memory;
    if (routed (kSeqMemSel, v))
        memory = arp::RoundHalfAway (in (kSeqMem)) - 1 + arp::RoundHalfAway ((v - 0.5) * 8.0);
    else
        memory = arp::RoundHalfAway (in (kSeqMem)) - 1;
    memory = clampi (memory, 0, kMemories - 1);
    int stepShift = routed (kSeqStepShiftSel, v)
                        ? clampi (arp::RoundHalfUp (arp::Clamp (in (kSeqStepShift), -1e6, 1e6)), -32, 32) + arp::RoundHalfUp ((v - 0.5) * 32.0)
                        : arp::RoundHalfUp (arp::Clamp (in (kSeqStepShift), -1e6, 1e6));
    m_stepShift = stepShift;
    const double t = routed (kSeqTimeShiftSel, v) ? arp::Clamp (in (kSeqTimeShift) + (v - 0.5), -1.0, 1.0) : in (kSeqTimeShift);
    const int pitch = arp::RoundHalfUp (arp::Clamp (in (kSeqPitch), -1e6, 1e6)) + (routed (kSeqPitchSel, v) ? arp::RoundHalfUp ((v - 0.5) * 48.0) : 0);
    const double duration = routed (kSeqDurationSel, v) ? arp::Clamp (in (kSeqDuration) + (v - 0.5), -1.0, 2.0) : in (kSeqDuration);
    const double velocity = routed (kSeqVelocitySel, v) ? arp::Clamp (in (kSeqVelocity) + (v - 0.5), -1.0, 1.0) : in (kSeqVelocity);
    const bool velocityKey = in (kSeqVelocityKey) >= 0.5f;
    const double variable = routed (kSeqVarSel, v) ? arp::Clamp (in (kSeqVar) + (v - 0.5), -1.0, 1.0) : in (kSeqVar);
    int scaleSlot = arp::RoundHalfUp (arp::Clamp (in (kSeqScale), -1e6, 1e6)) - 1;
    if (routed (kSeqScaleSel, v))
        scaleSlot += arp::RoundHalfUp ((v - 0.5) * 8.0);
    m_scaleSlot = clampi (scaleSlot, 0, kMemories - 1);

    // Step clock
    const double samplesPerBeat = static_cast<double> (info->m_sampleRate) / (m_tempo / 60.0);
    const double samplesPerStep = samplesPerBeat / w;
    if (! (samplesPerStep > 0.0) || ! std::isfinite (samplesPerStep))
        return;
    const double endPos = static_cast<double> (length) / samplesPerBeat + info->m_songPhase;
    double p0 = m_stepPos;
    const double marker = static_cast<double> (info->m_songGateOut);
    if (marker != m_lastRestart)
    {
        p0 = w * m_lastSongPos;
        m_lastRestart = marker;
    }
    const double p1 = p0 + static_cast<double> (length) / samplesPerStep;
    double slew = in (kSequenceSlew);
    slew = slew > 0.0001 ? slew : 0.0001;
    const double a = GlideAmount (p1, slew);

    SendQueuedExpression (events);
    SendDueNoteOffs (start, length, events);

    const double T = (m_stepIndex + 1.0) + t;
    if (p1 > T && Lr >= 1 && p1 > m_stepIndex)
    {
        const bool odd = std::fmod (std::trunc (m_stepIndex), 2.0) != 0.0;
        const double o = odd ? swing / 2.0 : 0.0;
        m_nextStepStart = T;
        m_stepIndex += 1.0;
        m_seqCounter += 1.0;
        double x = m_stepIndex + 1.0 + o;
        while (x < p1 && m_stepIndex < p1)
        {
            m_nextStepStart = x + t;
            m_stepIndex += 1.0;
            x = m_stepIndex + 1.0 + o + t;
        }
        const int L = m_sequenceLength > 0 ? m_sequenceLength : 1;
        if (std::floor (m_seqCounter) >= L)
            m_seqCounter -= L;
        const int q = arp::Mod (static_cast<int> (std::floor (m_seqCounter)), L);
        const int offset = static_cast<int> ((T - p0) * samplesPerStep);
        const int lastSample = start + length - 1;
        int delta = start + (offset > 0 ? offset : 0) + 1;
        delta = delta < lastSample ? delta : lastSample;

        const int previousNote = m_currentNote;
        m_currentNote = -1;
        const MainSeqState& work = node.m_work;
        if (inputMode != kInputStepSeq)
        {
            NoteInfo entry {};
            bool first = false;
            const WalkParams walk { mode, range, priority, c, P, q, in (kResetSeq) >= 0.5f, in (kSeqResetArp) >= 0.5f,
                                    work.value[memory] };
            const int note = ChooseNote (walk, entry, first);
            m_prevValue = m_curValue;
            m_curValue = work.value[memory][arp::Mod (arp::Mod (static_cast<int> (std::floor (m_seqCounter)), L) + stepShift, kSteps)];
            if (inputMode == kInputArpeggi && note >= 0 && note <= 127)
            {
                m_currentNote = note;
                if (previousNote == note)
                    FlushNoteOffs (start + 1, events);
                const int channel = SendNoteOn (note, entry.pitch, entry.channel, entry.velocity, first, delta, events);
                if (channel > 0)
                    QueueNoteOff (static_cast<int> (std::floor ((duration - t) * samplesPerStep)), 0x80 + channel, note,
                                  m_pressure[entry.channel & 0x0F] & 0xFF);
            }
            else if (note >= 0)
                m_currentNote = note;
        }
        else if (c > 0 && ! m_recording)
        {
            NoteInfo root;
            switch (priority)
            {
                case 0: root = m_lists.byOrder[c - 1]; break;   // Newest
                case 1: root = m_lists.byOrder[0]; break;       // Oldest
                case 2: root = m_lists.byPitch[c - 1]; break;   // Highest
                case 3: root = m_lists.byPitch[0]; break;       // Lowest
                case 4: root = m_lists.byVelocity[0]; break;    // Hardest
                default: root = m_lists.byVelocity[c - 1]; break; // Softest
            }
            const int s = arp::Mod (q + stepShift, kSteps);
            m_prevValue = m_curValue;
            m_curValue = static_cast<double> (work.pitch[memory][s]) / 48.0 + 0.5;

            bool plays = false;
            switch (work.trigger[memory][s])
            {
                case 1: plays = true; break;
                case 2: plays = variable > 0.5; break;
                case 3:
                {
                    const std::uint32_t r = m_rand;
                    m_rand = r * VRand::kMul + VRand::kAdd;
                    const std::uint32_t bits = (r >> 9) | 0x40000000u;
                    float u;
                    std::memcpy (&u, &bits, sizeof (u));
                    plays = (static_cast<double> (u) - 3.0) * 0.5 + 0.5 + variable > 1.0;
                    break;
                }
                case 4:
                {
                    int every = static_cast<int> (variable * 5.0 + 1.0);
                    every = every > 1 ? every : 1;
                    plays = m_everyN[s] % every == 0;
                    ++m_everyN[s];
                    break;
                }
                case 5: plays = m_prevStepPlayed; break;
                case 6: plays = ! m_prevStepPlayed; break;
                default: plays = false; break;
            }
            m_prevStepPlayed = plays;
            if (plays)
            {
                const int input = pitch + root.pitch + work.pitch[memory][s];
                const int note = ScaleProcessorTransform (input);
                m_lastScaleResult = note;
                m_lastScaleInput = input;
                m_currentNote = note;
                int vel = (velocityKey ? root.velocity - 64 : 0)
                          + static_cast<int> ((velocity + static_cast<double> (work.velocity[memory][s]) - 0.5) * 127.0);
                vel = clampi (vel, 0, 127);
                const int channel = SendNoteOn (note, root.pitch, root.channel, vel, false, delta, events);
                if (channel > 0)
                    QueueNoteOff (static_cast<int> (std::floor (duration * samplesPerStep)), 0x80 + channel, note, 64);
            }
        }
    }

    AgeNoteOffs (length);
    m_lastSongPos = endPos;
    m_stepPos = p1;
    m_outValue = m_curValue + a * (m_prevValue - m_curValue);
    node.m_outputs[0] = static_cast<float> (m_outValue);
    if (out != nullptr)
        out[0] = static_cast<float> (m_outValue);
    m_memory = memory;

    if (node.ControlOutValueArray().Count() >= kOutputCount * node.AllocatedVoiceCount())
    {
        node.ControlOutValues (kOutSeqMemSelect)[m_voiceIndex] = static_cast<float> (memory);
        node.ControlOutValues (kOutScaleSelect)[m_voiceIndex] = static_cast<float> (m_scaleSlot);
        node.ControlOutValues (kOutVariable)[m_voiceIndex] = static_cast<float> (variable * 100.0);
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kArpeggiator3Classes[] = {
        &VArpeggiator3::ConvertMode::TheClass,      &VArpeggiator3::ConvertInputMode::TheClass,
        &VArpeggiator3::ConvertScaleType::TheClass, &VArpeggiator3::ConvertScaleKey::TheClass,
        &VArpeggiator3::StateData::TheClass,        &VArpeggiator3::TheClass,
    };

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterArpeggiator3Classes);
} // namespace

int RegisterArpeggiator3Classes()
{
    return RegisterClassList (kArpeggiator3Classes,
                              static_cast<int> (sizeof (kArpeggiator3Classes) / sizeof (kArpeggiator3Classes[0])));
}
} // namespace VDSP
