#include "dsp/nodes/VArpeggiator2.h"

#include "dsp/nodes/ArpeggiatorsLibrary.h"
#include "dsp/nodes/VArpeggiator3.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VCrypto.h"
#include "foundation/VLog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
using arp::RoundHalfUp;

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VArpeggiator2::ConvertMode, VConvertEnum, "VArpeggiator2::ConvertMode")
VArpeggiator2::ConvertMode* VArpeggiator2::ConvertMode::New() { return new ConvertMode(); }
void VArpeggiator2::ConvertMode::InitializeClass() {}
void VArpeggiator2::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VArpeggiator2::ConvertMode::s_ConvertMode { nullptr };

VArpeggiator2::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "Fwd", "FwdRev", "Rnd", "Manual" })
        AppendItem (name);
}

VArpeggiator2::ConvertMode* VArpeggiator2::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS_RECORD (VArpeggiator2::StateData, VObject, "VArpeggiator2::StateData")
VArpeggiator2::StateData* VArpeggiator2::StateData::New() { return new StateData(); }
void VArpeggiator2::StateData::InitializeClass() {}
void VArpeggiator2::StateData::UninitializeClass() {}

VArpeggiator2::StateData::StateData() : VObject (TheClass())
{
    for (float& s : m_steps)
        s = 0.5f;
}

VObject* VArpeggiator2::StateData::Copy() const
{
    auto* copy = new StateData();
    std::memcpy (copy->m_steps, m_steps, sizeof (m_steps));
    return copy;
}

//==============================================================================
V_IMPLEMENT_CLASS (VArpeggiator2, VDSPNode)

VArpeggiator2::VArpeggiator2() : VDSPNodeTmplStateful (TheClass())
{
    m_sync = SPortControlIn ("Sync", 1.0f, 0.0f, 1.0f, sc_switch);
    m_in[kInputEnable] = SPortControlIn ("ArpInputEnable", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kHold] = SPortControlIn ("ArpHold", 0.0f, 0.0f, 2.0f, sc_int);
    m_in[kRate] = SPortControlIn ("ArpRate", "1/16 note", "1 note", "1/32 note", sc_frequency_beat, &m_sync);
    m_in[kRun] = SPortControlIn ("ArpRun", 1.0f, 0.0f, 1.0f, sc_switch);
    m_in[kTempo] = SPortControlIn ("ArpTempo", 120.0f, 30.0f, 240.0f, sc_double);
    m_in[kMode] = SPortControlIn ("ArpMode", 0, ConvertMode::GetConvertor());
    m_in[kRange] = SPortControlIn ("ArpRange", 1.0f, 1.0f, 4.0f, sc_int);
    m_in[kPriority] = SPortControlIn ("ArpPriority", 3, VMidiInRoot::ConvertPriority::GetConvertor());
    m_in[kGateTime] = SPortControlIn ("ArpGateTime", 0.75f, 0.1f, 4.0f, sc_percentage);
    m_in[kSwing] = SPortControlIn ("ArpSwing", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kSequenceLength] = SPortControlIn ("ArpSequenceLength", 16.0f, 0.0f, 32.0f, sc_int);
    m_in[kSequenceSlew] = SPortControlIn ("ArpSequenceSlew", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kResetSeq] = SPortControlIn ("ArpResetSeq", 1.0f, 0.0f, 1.0f, sc_switch);
    m_in[kSeqResetArp] = SPortControlIn ("ArpSeqResetArp", 1.0f, 0.0f, 1.0f, sc_switch);
    m_in[kRetrig] = SPortControlIn ("ArpRetrig", 1.0f, 0.0f, 1.0f, sc_switch);
    for (float& s : m_steps)
        s = 0.5f;
}

VArpeggiator2& VArpeggiator2::operator= (const VArpeggiator2& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmplStateful::operator= (other);
    m_sync = other.m_sync;
    for (int i = 0; i < kInputCount; ++i)
        m_in[i] = other.m_in[i];
    std::memcpy (m_steps, other.m_steps, sizeof (m_steps));
    return *this;
}

const VDSPPortTable<VArpeggiator2>& VArpeggiator2::GetPortTable()
{
    static const auto table = VDSPPortTable<VArpeggiator2>().In (&VArpeggiator2::m_in);
    return table;
}

bool VArpeggiator2::DSPEngineUpdateState()
{
    if (! DSPUpdateState())
        return false;
    if (const auto* data = dynamic_cast<const StateData*> (CurrentState()))
        std::memcpy (m_steps, data->m_steps, sizeof (m_steps));
    return true;
}

bool VArpeggiator2::GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const
{
    strings.m_targetNodeName = "";
    strings.m_params.RemoveAllObjects();
    const auto* data = state != nullptr ? dynamic_cast<const StateData*> (state->m_payload.get()) : nullptr;
    for (int i = 0; i < kSteps; ++i)
    {
        char name[16], value[64];
        std::snprintf (name, sizeof (name), "Step_%d", i);
        std::snprintf (value, sizeof (value), "%f", data != nullptr ? static_cast<double> (data->m_steps[i]) : 0.5);
        strings.AddParam (name, value);
    }
    return true;
}

VObjectRef<DSPNodeState> VArpeggiator2::GetStateFromStrings (const DSPStringState* strings)
{
    VObjectRef<DSPNodeState> state;
    const int count = strings != nullptr ? strings->m_params.Count() : 0;
    if (count == 0)
        return state;
    auto* data = new StateData();
    state.adopt (new DSPNodeState (this));
    state->m_payload.adopt (data);
    if (count != kSteps)
        VLog::Trace ("VArpeggiator2: the saved state holds %d step values instead of %d; steps without a value keep 0.5.\n",
                     count, kSteps);
    // Values are taken by position, whatever the tuples are named.
    for (int i = 0; i < kSteps && i < count; ++i)
    {
        const DSPParamTuple* tuple = strings->m_params[i];
        const char* text = tuple != nullptr ? tuple->m_value.CString() : nullptr;
        char* end = nullptr;
        const float v = text != nullptr ? std::strtof (text, &end) : 0.0f;
        if (text == nullptr || end == text || ! std::isfinite (v))
        {
            VLog::Trace ("VArpeggiator2: step %d of the saved state is not a number (\"%s\"); it keeps 0.5.\n", i,
                         text != nullptr ? text : "");
            continue;
        }
        data->m_steps[i] = v;
    }
    return state;
}

bool VArpeggiator2::SetMidi (const unsigned char* message)
{
    Voice* voices = Voices();
    return voices == nullptr || message == nullptr || voices[0].SetMidi (message);
}

void VArpeggiator2::ProcessMidi (const SongInfo* info, int start, int length, VstEvents* events, float* out)
{
    if (Voice* voices = Voices())
        voices[0].ProcessMidi (info, start, length, events, out);
}

bool VArpeggiator2::HasQueuedEntries() const
{
    const Voice* voices = Voices();
    return voices != nullptr && voices[0].HasQueuedNoteOffs();
}

//==============================================================================
float VArpeggiator2::Voice::in (int input) const { return m_node->m_in[input].GetVoiceValue (m_voiceIndex); }

void VArpeggiator2::Voice::Reset()
{
    ResetCore (static_cast<double> (-0.9f)); // the first step fires at step position 0.1
    const double first = m_node != nullptr ? static_cast<double> (m_node->m_steps[0]) : 0.0;
    m_prevValue = m_curValue = m_outValue = first;
}

bool VArpeggiator2::Voice::SetMidi (const unsigned char* message)
{
    const int status = message[0] & 0xF0;
    const int channel = message[0] & 0x0F;
    const int data1 = message[1] & 0x7F;
    const int data2 = message[2] & 0x7F;
    if (status == 0x90 && data2 > 0)
        return ReceiveNoteOn (channel, data1, data2);
    if (status == 0x80 || status == 0x90)
        return ReceiveNoteOff (channel, data1, 0);
    const bool expression = status == 0xE0 || status == 0xD0 || (status == 0xB0 && data1 == 74);
    if (! expression || ! (in (kInputEnable) > 0.5f))
        return true;
    TakeExpression (status, channel, data1, data2);
    return false;
}

bool VArpeggiator2::Voice::ReceiveNoteOn (int channel, int note, int velocity)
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
        RestartTiming (-1.0);
    if (! enabled)
    {
        if (before == 0 && in (kResetSeq) > 0.5f)
            RestartTiming (-1.0);
        return true;
    }
    if (before == 0 && in (kHold) > 0.5f)
        ClearArpeggio();
    if (! m_member[note])
        AddMember (note, velocity, channel);
    m_slideAtNoteOn[channel] = m_slide[channel];
    return false;
}

bool VArpeggiator2::Voice::ReceiveNoteOff (int, int note, int)
{
    note &= 0x7F;
    if (! m_keyDown[note])
        return true;
    m_keyDown[note] = false;
    m_keyChannel[note] = -1;
    m_heldCount = m_heldCount > 0 ? m_heldCount - 1 : 0;
    const bool enabled = in (kInputEnable) > 0.5f;
    if (in (kHold) < 0.5f && enabled && m_member[note])
    {
        RemoveMember (note);
        return false;
    }
    if (m_member[note] && enabled)
        return false; // latched
    return true;
}

void VArpeggiator2::Voice::ProcessMidi (const SongInfo* constInfo, int start, int length, VstEvents* events, float* out)
{
    VArpeggiator2& node = *m_node;
    node.DSPEngineUpdateState();
    if (events == nullptr || constInfo == nullptr)
        return;
    // The slot's block context: the arpeggiator sets its tempo while it is
    // the tempo master and clears the arpeggio-start voice.
    auto* info = const_cast<SongInfo*> (constInfo);

    // Rate
    const double w = StepsPerBeat (in (kRate));
    m_stepsPerBeat = w;

    // Tempo
    if (! (info->m_songGate > 0.5f))
    {
        float tempo = in (kTempo);
        tempo = tempo > 1.0f ? tempo : 1.0f;
        info->m_tempo = tempo;
        info->m_inverseTempo = 1.0f / tempo;
        info->m_quarterNotesPerSecond = tempo / 60.0f;
        info->m_secondsPerQuarterNote = 60.0f / tempo;
    }
    else
    {
        // The port shows the host tempo (its value plus the slot's
        // connection), and keeps it once the transport stops.
        SPortControlIn& port = node.m_in[kTempo];
        const float* connection = port.GetConnection();
        port.SetValue (info->m_tempo - (connection != nullptr ? connection[m_voiceIndex] : 0.0f));
    }

    // Block parameters
    const int mode = RoundHalfUp (arp::Clamp (in (kMode), 0.0, 3.0));
    const int range = RoundHalfUp (arp::Clamp (in (kRange), 0.0, 4.0));
    const int priority = RoundHalfUp (arp::Clamp (in (kPriority), 0.0, 5.0));
    int L = RoundHalfUp (arp::Clamp (in (kSequenceLength), -1e6, 1e6));
    L = L < 1 ? 1 : (L > kSteps ? kSteps : L);
    const double gate = in (kGateTime);
    const double swing = in (kSwing);
    double slew = in (kSequenceSlew);
    slew = slew > 0.0001 ? slew : 0.0001;
    const int c = m_lists.count;
    int P = c * range;
    if (mode == kModeFwdRev && c >= 1)
        P = range == 1 ? 2 * c - 2 : 2 * c * range;

    // Hold and enable transitions
    const bool hold = in (kHold) > 0.5f;
    const bool enable = in (kInputEnable) > 0.5f;
    if (! hold && m_prevHold)
        RemoveUnheldMembers();
    if (! enable)
    {
        if (m_prevEnable)
        {
            info->m_arpVoiceIndex = -1;
            if (! hold)
                ClearArpeggio();
        }
    }
    else if (! hold && ! m_prevEnable)
        RemoveUnheldMembers();
    m_prevHold = hold;
    m_prevEnable = enable;

    // Step clock
    const double tempo = static_cast<double> (info->m_tempo);
    const double samplesPerBeat = static_cast<double> (info->m_sampleRate) / (tempo / 60.0);
    const double samplesPerStep = samplesPerBeat / w;
    if (! (samplesPerStep > 0.0) || ! std::isfinite (samplesPerStep))
        return; // no sample rate yet
    const double endPos = static_cast<double> (length) / samplesPerBeat + info->m_songPhase;
    double p0 = m_stepPos;
    const double marker = static_cast<double> (info->m_songGateOut);
    if (marker != m_lastRestart)
    {
        p0 = w * m_lastSongPos;
        m_lastRestart = marker;
    }
    const double p1 = p0 + static_cast<double> (length) / samplesPerStep;

    // Swing
    const double k = std::trunc (m_stepIndex);
    const bool odd = std::fmod (k, 2.0) != 0.0;
    const double o = odd ? swing / 2.0 : 0.0;
    const double gateFactor = odd ? gate * (1.0 - swing / 2.0) : gate * (1.0 + swing / 2.0);
    const double nextIndex = m_stepIndex + 1.0;
    const double T = nextIndex + o;

    const double a = GlideAmount (p1, slew);

    // Queued expression, then the note-offs that are due.
    SendQueuedExpression (events);
    SendDueNoteOffs (start, length, events);

    if (p1 > T && p1 > m_stepIndex)
    {
        m_nextStepStart = T;
        m_stepIndex = nextIndex;
        m_seqCounter += 1.0;
        while (p1 > (m_stepIndex + 1.0) + o && p1 > m_stepIndex)
        {
            m_stepIndex += 1.0;
            m_nextStepStart = m_stepIndex + o;
        }
        if (std::floor (m_seqCounter) >= L)
            m_seqCounter -= L;
        const int q = arp::Mod (static_cast<int> (std::floor (m_seqCounter)), L);

        // Note choice
        const int previousNote = m_currentNote;
        NoteInfo entry {};
        bool first = false;
        const WalkParams walk { mode, range, priority, c, P, q, in (kResetSeq) >= 0.5f, in (kSeqResetArp) >= 0.5f,
                                node.m_steps };
        m_currentNote = ChooseNote (walk, entry, first);

        // Sequence values
        m_prevValue = m_curValue;
        m_curValue = node.m_steps[arp::Mod (static_cast<int> (std::floor (m_seqCounter)), L)];

        // Emission; notes beyond the MIDI range are not sent.
        if (m_currentNote >= 0 && m_currentNote <= 127)
        {
            const int offset = static_cast<int> ((T - p0) * samplesPerStep);
            if (previousNote == m_currentNote)
                FlushNoteOffs (start + 1, events);
            const int lastSample = start + length - 1;
            int delta = start + (offset > 0 ? offset : 0) + 1;
            delta = delta < lastSample ? delta : lastSample;
            const int channel = SendNoteOn (m_currentNote, entry.pitch, entry.channel, entry.velocity, first, delta, events);
            if (channel > 0)
                QueueNoteOff (static_cast<int> (std::floor (samplesPerStep * gateFactor)), 0x80 + channel, m_currentNote,
                              m_pressure[entry.channel & 0x0F] & 0xFF);
        }
    }

    AgeNoteOffs (length);
    m_lastSongPos = endPos;
    m_stepPos = p1;
    m_outValue = m_curValue + a * (m_prevValue - m_curValue);
    if (out != nullptr)
        out[0] = static_cast<float> (m_outValue);
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kArpeggiatorClasses[] = {
        &VArpeggiator2::ConvertMode::TheClass,
        &VArpeggiator2::StateData::TheClass,
        &VArpeggiator2::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterArpeggiatorClasses);
} // namespace

int RegisterArpeggiatorClasses()
{
    return RegisterClassList (kArpeggiatorClasses,
                              static_cast<int> (sizeof (kArpeggiatorClasses) / sizeof (kArpeggiatorClasses[0])));
}

void AddArpeggiatorClasses()
{
    AddLibraryClassProvider (&RegisterArpeggiatorClasses);
    AddLibraryClassProvider (&RegisterArpeggiator3Classes);
}
} // namespace VDSP
