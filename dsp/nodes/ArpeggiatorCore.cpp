#include "dsp/nodes/ArpeggiatorCore.h"

#include "foundation/VCrypto.h"

#include <cmath>
#include <cstring>

using VFoundation::VRand;

namespace VDSP
{
namespace arp
{
    int RoundHalfUp (double x) { return static_cast<int> (std::floor (x + 0.5)); }

    int RoundHalfAway (double x) { return static_cast<int> (x < 0.0 ? x - 0.5 : x + 0.5); }

    double Clamp (double x, double lo, double hi) { return x > hi ? hi : (x >= lo ? x : lo); }

    int Mod (int a, int b) { return b > 0 ? ((a % b) + b) % b : 0; }
} // namespace arp

namespace
{
    int divFloor (int a, int b) { return b > 0 ? (a - arp::Mod (a, b)) / b : 0; }
} // namespace

//==============================================================================
void NoteLists::AddNote (const NoteInfo& info)
{
    if (count >= kMaxNotes || count < 0)
        return;
    auto insert = [this, &info] (NoteInfo* list, auto ahead) {
        int at = 0;
        while (at < count && ahead (list[at]))
            ++at;
        for (int i = count; i > at; --i)
            list[i] = list[i - 1];
        list[at] = info;
    };
    insert (byVelocity, [&info] (const NoteInfo& e) { return e.velocity > info.velocity; });
    insert (byPitch, [&info] (const NoteInfo& e) { return e.pitch < info.pitch; });
    insert (byOrder, [&info] (const NoteInfo& e) { return e.order < info.order; });
    ++count;
}

void NoteLists::RemoveNote (const NoteInfo& info)
{
    if (count <= 0)
        return;
    auto remove = [this, &info] (NoteInfo* list) {
        for (int i = 0; i < count; ++i)
            if (list[i].pitch == info.pitch)
            {
                for (int k = i; k < count - 1; ++k)
                    list[k] = list[k + 1];
                return true;
            }
        return false;
    };
    remove (byPitch);
    remove (byVelocity);
    if (remove (byOrder))
        --count;
}

//==============================================================================
ArpVoiceCore::ArpVoiceCore()
{
    std::memset (m_keyDown, 0, sizeof (m_keyDown));
    std::memset (m_keyChannel, -1, sizeof (m_keyChannel));
    std::memset (m_member, 0, sizeof (m_member));
    for (auto& v : m_memberValue)
        v = -1;
    for (int c = 0; c < 16; ++c)
    {
        m_slideAtNoteOn[c] = 0;
        m_pressure[c] = 0;
        m_bend[c] = 8192;
        m_slide[c] = 0;
        m_outNote[c] = -1;
        m_outOwner[c] = 0;
    }
    std::memset (m_offs, 0, sizeof (m_offs));
    std::memset (m_expr, 0, sizeof (m_expr));
    VRand::seed (m_rand);
}

void ArpVoiceCore::ResetCore (double stepStart)
{
    std::memset (m_keyDown, 0, sizeof (m_keyDown));
    std::memset (m_keyChannel, -1, sizeof (m_keyChannel));
    ClearArpeggio();
    m_heldCount = 0;
    m_orderStamp = 0;
    m_patternPos = 0;
    m_sequenceLength = 16;
    m_currentNote = -1;
    for (int c = 0; c < 16; ++c)
    {
        m_pressure[c] = 0;
        m_bend[c] = 8192;
        m_slide[c] = 0;
        m_outNote[c] = -1;
    }
    // The queues keep their entries, so pending note-offs still go out.
    m_stepPos = 0.0;
    m_nextStepStart = m_stepIndex = m_seqCounter = stepStart;
    m_lastSongPos = 0.0;
    m_lastRestart = 0.0;
    VRand::seed (m_rand);
}

void ArpVoiceCore::RestartTiming (double start)
{
    m_stepPos = 0.0;
    m_nextStepStart = m_stepIndex = m_seqCounter = start;
}

void ArpVoiceCore::ClearArpeggio()
{
    m_lists.count = 0;
    std::memset (m_member, 0, sizeof (m_member));
    for (auto& v : m_memberValue)
        v = -1;
}

void ArpVoiceCore::AddMember (int note, int velocity, int channel)
{
    note &= 0x7F;
    m_member[note] = true;
    m_memberValue[note] = 0;
    m_lists.AddNote (NoteInfo { velocity, m_orderStamp++, note, channel & 0x0F });
}

void ArpVoiceCore::RemoveMember (int note)
{
    note &= 0x7F;
    m_member[note] = false;
    m_memberValue[note] = -1;
    NoteInfo info {};
    info.pitch = note;
    m_lists.RemoveNote (info);
}

void ArpVoiceCore::RemoveUnheldMembers()
{
    for (int note = 0; note < 128; ++note)
        if (m_member[note] && ! m_keyDown[note])
            RemoveMember (note);
}

void ArpVoiceCore::TakeExpression (int status, int channel, int data1, int data2)
{
    channel &= 0x0F;
    int value = 0;
    if (status == 0xE0)
        value = m_bend[channel] = (data1 & 0x7F) + 128 * (data2 & 0x7F);
    else if (status == 0xD0)
        value = m_pressure[channel] = data1 & 0x7F;
    else
        value = m_slide[channel] = data2 & 0x7F;
    for (int out = 1; out < 16; ++out)
    {
        if (m_outNote[out] < 0 || m_outOwner[out] != channel)
            continue;
        const int next = (m_exprTail + 1) % kQueueSize;
        if (next == m_exprHead)
            return; // full: the event is dropped
        std::uint8_t* e = m_expr[m_exprTail];
        e[0] = static_cast<std::uint8_t> (status + out);
        if (status == 0xE0)
        {
            e[1] = static_cast<std::uint8_t> (value & 0x7F);
            e[2] = static_cast<std::uint8_t> ((value >> 7) & 0x7F);
        }
        else if (status == 0xD0)
        {
            e[1] = static_cast<std::uint8_t> (value);
            e[2] = 0;
        }
        else
        {
            e[1] = 74;
            e[2] = static_cast<std::uint8_t> (value);
        }
        m_exprTail = next;
    }
}

void ArpVoiceCore::SendMidiEvent (int status, int data1, int data2, int delta, VstEvents* events)
{
    if ((status & 0xF0) == 0x80)
        m_outNote[status & 0x0F] = -1;
    if (events == nullptr || events->numEvents < 0 || events->numEvents >= kEventCapacity)
        return; // the list is full: the event is dropped
    auto* e = reinterpret_cast<VstMidiEvent*> (events->events[events->numEvents]);
    if (e == nullptr)
        return;
    std::memset (e, 0, sizeof (VstMidiEvent));
    e->type = kVstMidiType;
    e->byteSize = static_cast<int> (sizeof (VstMidiEvent));
    e->deltaFrames = delta;
    e->midiData[0] = static_cast<char> (status);
    e->midiData[1] = static_cast<char> (data1);
    e->midiData[2] = static_cast<char> (data2);
    ++events->numEvents;
}

int ArpVoiceCore::SendNoteOn (int note, int, int channel, int velocity, bool first, int delta, VstEvents* events)
{
    channel &= 0x0F;
    int out = 1;
    while (out < 16 && m_outNote[out] >= 0)
        ++out;
    if (out >= 16)
        return 0;
    m_outNote[out] = note;
    m_outOwner[out] = channel;
    SendMidiEvent (0xB0 + out, 74, m_slideAtNoteOn[channel] & 0x7F, delta, events);
    SendMidiEvent (0x90 + out, note, velocity & 0x7F, delta, events);
    SendMidiEvent (0xD0 + out, m_pressure[channel] & 0x7F, 0, delta, events);
    SendMidiEvent (0xE0 + out, m_bend[channel] & 0x7F, (m_bend[channel] >> 7) & 0x7F, delta, events);
    SendMidiEvent (0xB0 + out, 74, m_slide[channel] & 0x7F, delta, events);
    if (first)
        SendMidiEvent (0xB0 + out, 135, 127, delta, events); // the engine's arpeggio-start marker
    return out;
}

void ArpVoiceCore::SendQueuedExpression (VstEvents* events)
{
    while (m_exprHead != m_exprTail)
    {
        const std::uint8_t* e = m_expr[m_exprHead];
        SendMidiEvent (e[0], e[1], e[2], 0, events);
        m_exprHead = (m_exprHead + 1) % kQueueSize;
    }
}

void ArpVoiceCore::SendDueNoteOffs (int start, int length, VstEvents* events)
{
    // Oldest first; a due entry behind one that is not due yet waits.
    while (m_offHead != m_offTail && m_offs[m_offHead].due <= length)
    {
        const NoteOff& off = m_offs[m_offHead];
        SendMidiEvent (off.message[0], off.message[1], off.message[2], start + 1, events);
        m_offHead = (m_offHead + 1) % kQueueSize;
    }
}

void ArpVoiceCore::FlushNoteOffs (int delta, VstEvents* events)
{
    while (m_offHead != m_offTail)
    {
        const NoteOff& off = m_offs[m_offHead];
        SendMidiEvent (off.message[0], off.message[1], off.message[2], delta, events);
        m_offHead = (m_offHead + 1) % kQueueSize;
    }
}

bool ArpVoiceCore::QueueNoteOff (int due, int status, int data1, int data2)
{
    const int next = (m_offTail + 1) % kQueueSize;
    if (next == m_offHead)
        return false;
    NoteOff& off = m_offs[m_offTail];
    off.due = due;
    off.message[0] = static_cast<std::uint8_t> (status);
    off.message[1] = static_cast<std::uint8_t> (data1);
    off.message[2] = static_cast<std::uint8_t> (data2);
    m_offTail = next;
    return true;
}

void ArpVoiceCore::AgeNoteOffs (int length)
{
    for (int e = m_offHead; e != m_offTail; e = (e + 1) % kQueueSize)
        m_offs[e].due -= length;
}

double ArpVoiceCore::StepsPerBeat (float rate)
{
    if (! (std::fabs (rate) < 12.0f))
        return rate >= 12.0f ? 1e10 : 1e-10;
    const float n = std::ceil (rate - 0.5f); // the nearest integer, a half going down
    const float d = rate - n;
    const int k = static_cast<int> (std::floor (-3.0f * d + 0.5f));
    float snapped = n + static_cast<float> (k) * -0.4150375f;
    snapped = snapped > 126.0f ? 126.0f : (snapped < -126.0f ? -126.0f : snapped);
    const float whole = std::floor (snapped);
    const float f = snapped - whole;
    const float p = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.079440236f));
    return std::ldexp (static_cast<double> (p), static_cast<int> (whole));
}

double ArpVoiceCore::GlideAmount (double p, double slew)
{
    const double f = p - std::floor (p);
    return f > 0.5 ? 0.0 : arp::Clamp ((std::fabs (2.0 * (f - 0.5)) - (1.0 - slew)) / slew, 0.0, 1.0);
}

int ArpVoiceCore::ChooseNote (const WalkParams& p, NoteInfo& entry, bool& first)
{
    first = false;
    const int c = p.count;
    int note = -1;
    if (c <= 0)
        ++m_patternPos;
    else
    {
        const int P = p.patternLength;
        if (m_patternPos >= P)
        {
            m_patternPos = 0;
            if (p.resetSeq)
                m_seqCounter = 0.0;
        }
        if (p.seqResetArp && p.q == 0)
            m_patternPos = 0;

        int octave = divFloor (m_patternPos, c);
        int raw = m_patternPos;
        bool backward = false;
        if (p.mode == kModeFwdRev)
        {
            const int h = P / 2;
            if (m_patternPos >= h)
            {
                const int j = m_patternPos - h;
                backward = true;
                if (p.range <= 1)
                {
                    raw = j;
                    octave = 0;
                }
                else
                {
                    raw = c + j - 1;
                    octave = p.range - divFloor (raw, c);
                }
            }
        }
        else if (p.mode == kModeManual && p.manualValues != nullptr)
            raw = static_cast<int> (std::floor (static_cast<double> (P) * static_cast<double> (p.manualValues[p.q]) * 0.999));
        first = raw == 0;
        const int i = arp::Mod (raw, c);

        const NoteInfo* list = m_lists.byPitch;
        bool fromStart = true;
        switch (p.priority)
        {
            case 0: list = m_lists.byOrder; fromStart = true; break;      // Newest
            case 1: list = m_lists.byOrder; fromStart = false; break;     // Oldest
            case 2: list = m_lists.byPitch; fromStart = false; break;     // Highest
            case 3: list = m_lists.byPitch; fromStart = true; break;      // Lowest
            case 4: list = m_lists.byVelocity; fromStart = true; break;   // Hardest
            default: list = m_lists.byVelocity; fromStart = false; break; // Softest
        }
        if (backward)
            fromStart = ! fromStart;
        entry = fromStart ? list[i] : list[c - 1 - i];
        note = entry.pitch + 12 * octave;
        ++m_patternPos;
    }
    if (p.mode == kModeRnd)
    {
        const std::uint32_t x = m_rand;
        m_rand = x * VRand::kMul + VRand::kAdd;
        const std::uint32_t bits = (x >> 9) | 0x40000000u;
        float u;
        std::memcpy (&u, &bits, sizeof (u));
        m_patternPos = static_cast<int> (std::floor (static_cast<double> (p.patternLength + 1) * ((u - 3.0f) * 0.5 + 0.5) * 0.999));
    }
    return note;
}
} // namespace VDSP
