#include "dsp/voices/VVoiceIndexPool.h"

#include <algorithm>
#include <cmath>

namespace VDSP
{
template <int N>
VVoiceIndexPoolImpl<N>::VVoiceIndexPoolImpl()
{
    InitAll();
}

template <int N>
void VVoiceIndexPoolImpl<N>::InitAll()
{
    m_heldNum = 0;
    m_priorityNum = 0;
    m_voiceNum = 0;
    m_previousVoiceNum = 0;
    m_eventCount = 0;
    m_keysDownTable.init_aligned (kKeys, 0);
    m_previousKeysDownTable.init_aligned (kKeys, 0);
    m_keyVelocity.init_aligned (kKeys, 0.0f);
    m_releaseVelocity.init_aligned (kKeys, 0.0f);
}

template <int N>
void VVoiceIndexPoolImpl<N>::NoteOn (int channel, int key, int velocity)
{
    // Auto-sustain: the first key pressed after all keys went up ends the
    // sustain of everything that is still held.
    if (m_sustain && m_keysDown == 0 && m_autoSustain)
        for (int i = 0; i < m_heldNum; ++i)
            m_held[i].flags &= static_cast<std::uint8_t> (~(SVoiceNote::kKeyDown | SVoiceNote::kSustained));

    const std::uint32_t serial = m_serialCounter++;

    if (m_heldNum < kMaxHeld)
    {
        // Only a stored note counts as a key down: a note-off for a note that
        // was never stored matches nothing and could not take the count back.
        ++m_keysDown;

        SVoiceNote& note = m_held[m_heldNum];
        note = SVoiceNote();
        note.serial = serial;
        note.position = static_cast<std::int8_t> (m_heldNum);
        note.channel = static_cast<std::int8_t> (channel);
        note.key = static_cast<std::int8_t> (key);
        note.velocity = static_cast<std::int8_t> (velocity);
        note.flags = SVoiceNote::kKeyDown | SVoiceNote::kNew;
        ++m_heldNum;
    }

    UpdatePriorities();
}

template <int N>
void VVoiceIndexPoolImpl<N>::NoteOff (int channel, int key, int velocity)
{
    bool released = false;
    for (int i = 0; i < m_heldNum; ++i)
    {
        SVoiceNote& note = m_held[i];
        if (! note.isHeld() || note.key != key || note.channel != channel)
            continue;

        // A repeated note-off for a key that is only sustained must not take
        // the count of another key that is still down.
        if (note.has (SVoiceNote::kKeyDown) && m_keysDown > 0)
            --m_keysDown;
        note.flags &= static_cast<std::uint8_t> (~(SVoiceNote::kKeyDown | SVoiceNote::kSustained));
        if (m_sustain)
            note.flags |= SVoiceNote::kSustained;
        note.velocity = static_cast<std::int8_t> (velocity);
        released = true;
    }

    if (released)
        UpdatePriorities();
}

template <int N>
void VVoiceIndexPoolImpl<N>::AllNotesOff()
{
    for (int i = 0; i < m_heldNum; ++i)
    {
        SVoiceNote& note = m_held[i];
        note.flags &= static_cast<std::uint8_t> (~(SVoiceNote::kKeyDown | SVoiceNote::kSustained));
        if (m_sustain)
            note.flags |= SVoiceNote::kSustained;
    }
    // No record is down any more, and the note-offs that follow match none.
    m_keysDown = 0;
    UpdatePriorities();
}

template <int N>
void VVoiceIndexPoolImpl<N>::ReleaseHeld()
{
    for (int i = 0; i < m_heldNum; ++i)
        m_held[i].flags &= static_cast<std::uint8_t> (~SVoiceNote::kSustained);
    UpdatePriorities();
}

template <int N>
void VVoiceIndexPoolImpl<N>::RetriggerAllNotes()
{
    for (int i = 0; i < m_voiceNum; ++i)
        m_voices[i].flags &= static_cast<std::uint8_t> (~SVoiceNote::kSounding);
    UpdatePriorities();
}

template <int N>
bool VVoiceIndexPoolImpl<N>::beats (const SVoiceNote& a, const SVoiceNote& b) const
{
    switch (m_priorityMode)
    {
        case kNewest:  return a.serial > b.serial;
        case kOldest:  return a.serial < b.serial;
        case kHighest: return a.key > b.key;
        case kLowest:  return a.key < b.key;
        case kHardest: return a.velocity > b.velocity;
        case kSoftest: return a.velocity < b.velocity;
        default:       return false;
    }
}

template <int N>
void VVoiceIndexPoolImpl<N>::removeHeld (int index)
{
    for (int i = index; i + 1 < m_heldNum; ++i)
    {
        m_held[i] = m_held[i + 1];
        m_held[i].position = static_cast<std::int8_t> (i);
    }
    --m_heldNum;
}

template <int N>
void VVoiceIndexPoolImpl<N>::queueEvent (const SVoiceNote& record)
{
    if (m_eventCount < kMaxEvents)
        m_events[m_eventCount++] = record;
}

template <int N>
void VVoiceIndexPoolImpl<N>::UpdatePriorities()
{
    // Released notes leave the held list, leaving their release velocity.
    for (int i = 0; i < m_heldNum;)
    {
        const SVoiceNote& note = m_held[i];
        if (note.isHeld())
        {
            ++i;
            continue;
        }
        if (note.key >= 0)
            m_releaseVelocity[note.key] = static_cast<float> (note.velocity);
        removeHeld (i);
    }

    for (int k = 0; k < kKeys; ++k)
        m_keysDownTable[k] = 0;
    for (int i = 0; i < m_heldNum; ++i)
    {
        const SVoiceNote& note = m_held[i];
        if (note.key < 0)
            continue;
        m_keysDownTable[note.key] = 1;
        m_keyVelocity[note.key] = static_cast<float> (note.velocity);
    }

    // Stable insertion into the priority order: among equals, the earlier
    // note-on stays first.
    m_priorityNum = 0;
    for (int i = 0; i < m_heldNum; ++i)
    {
        const SVoiceNote& note = m_held[i];
        int at = 0;
        while (at < m_priorityNum && ! beats (note, m_priority[at]))
            ++at;
        for (int j = m_priorityNum; j > at; --j)
            m_priority[j] = m_priority[j - 1];
        m_priority[at] = note;
        ++m_priorityNum;
    }
    m_heldCount = m_heldNum;

    for (int i = 0; i < m_voiceNum; ++i)
        m_previousVoices[i] = m_voices[i];
    m_previousVoiceNum = m_voiceNum;
    m_voiceNum = 0;

    // The first notes in priority order get their unison voices.
    const int unison = m_songInfo != nullptr ? m_songInfo->m_unisonCount : 1;
    for (int p = 0; p < m_priorityNum && m_voiceNum < m_budget; ++p)
    {
        for (int u = 0; u < unison && m_voiceNum < m_budget; ++u)
        {
            SVoiceNote voice = m_priority[p];
            voice.unison = static_cast<std::int8_t> (u);
            voice.reserved = 0;
            voice.flags &= static_cast<std::uint8_t> (~SVoiceNote::kNoteOption);
            voice.slot = -1;
            m_voices[m_voiceNum++] = voice;
        }
    }
    const int selected = m_voiceNum;

    // A voice that stays selected keeps its slot and whether it sounds.
    for (int i = 0; i < selected; ++i)
    {
        SVoiceNote& voice = m_voices[i];
        for (int j = 0; j < m_previousVoiceNum; ++j)
        {
            const SVoiceNote& old = m_previousVoices[j];
            if (old.serial == voice.serial && old.unison == voice.unison)
            {
                voice.slot = old.slot;
                voice.flags |= static_cast<std::uint8_t> (old.flags & SVoiceNote::kSounding);
                break;
            }
        }
    }

    // Voices that were not selected again ring on, released, while there is
    // room; the others are dropped and free their slots.
    for (int j = 0; j < m_previousVoiceNum; ++j)
    {
        const SVoiceNote& old = m_previousVoices[j];
        if (old.slot < 0)
            continue;
        bool stays = false;
        for (int i = 0; i < selected && ! stays; ++i)
            stays = m_voices[i].serial == old.serial && m_voices[i].unison == old.unison;
        if (stays || m_voiceNum >= m_budget)
            continue;
        SVoiceNote voice = old;
        voice.flags &= static_cast<std::uint8_t> (~(SVoiceNote::kKeyDown | SVoiceNote::kSustained));
        m_voices[m_voiceNum++] = voice;
    }

    // New voices, and voices whose slot lies beyond a lowered budget, take the
    // lowest free slots. A voice that moves starts afresh on its new slot: it
    // no longer counts as sounding, so a held note gets its note-on there.
    for (int i = 0; i < m_voiceNum; ++i)
    {
        SVoiceNote& voice = m_voices[i];
        if (voice.slot >= 0 && voice.slot < m_budget)
            continue;
        if (voice.slot >= m_budget)
            voice.flags &= static_cast<std::uint8_t> (~SVoiceNote::kSounding);
        for (int s = 0; s < m_budget; ++s)
        {
            bool taken = false;
            for (int j = 0; j < m_voiceNum && ! taken; ++j)
                taken = m_voices[j].slot == s;
            if (! taken)
            {
                voice.slot = static_cast<std::int8_t> (s);
                break;
            }
        }
    }

    for (int i = 0; i < m_voiceNum; ++i)
    {
        SVoiceNote& voice = m_voices[i];
        if (voice.has (SVoiceNote::kSounding) && ! voice.isHeld())
        {
            voice.flags &= static_cast<std::uint8_t> (~SVoiceNote::kSounding);
            if (voice.key >= 0)
                voice.velocity = static_cast<std::int8_t> (static_cast<int> (m_releaseVelocity[voice.key]));
            queueEvent (voice);
        }
        if (! voice.has (SVoiceNote::kSounding) && ! voice.has (SVoiceNote::kCulled) && voice.isHeld())
        {
            voice.flags |= SVoiceNote::kSounding;
            queueEvent (voice);
        }
    }
}

template <int N>
bool VVoiceIndexPoolImpl<N>::slotIsSilent (int slot) const
{
    if (m_songInfo == nullptr || slot < 0 || slot >= m_songInfo->m_voiceLevels.Count()
        || slot >= m_songInfo->m_voiceActivity.Count())
        return false;
    return std::fabs (m_songInfo->m_voiceLevels[slot]) < 1e-6f && m_songInfo->m_voiceActivity[slot] == 1.0f;
}

template <int N>
bool VVoiceIndexPoolImpl<N>::CullVoices()
{
    bool culled = false;
    for (int i = 0; i < m_voiceNum;)
    {
        const SVoiceNote& voice = m_voices[i];
        if (! slotIsSilent (voice.slot) || voice.has (SVoiceNote::kKeyDown))
        {
            ++i;
            continue;
        }

        // Only notes whose key is up fell silent with this voice; a key that
        // was pressed again meanwhile keeps its right to later note-ons.
        for (int h = 0; h < m_heldNum; ++h)
            if (m_held[h].key == voice.key && ! m_held[h].has (SVoiceNote::kKeyDown))
                m_held[h].flags |= SVoiceNote::kCulled;

        for (int j = i; j + 1 < m_voiceNum; ++j)
            m_voices[j] = m_voices[j + 1];
        --m_voiceNum;
        culled = true;
    }

    if (culled)
        UpdatePriorities();
    return culled;
}

template <int N>
int VVoiceIndexPoolImpl<N>::SetVoiceCount (int count)
{
    if (count != m_budget)
        m_budget = std::clamp (count, 1, N);
    UpdatePriorities();
    return m_budget;
}

template <int N>
bool VVoiceIndexPoolImpl<N>::PopLastEvent (SVoiceNote& event)
{
    if (m_eventCount <= 0)
        return false;
    event = m_events[--m_eventCount];
    return true;
}

template <int N>
void VVoiceIndexPoolImpl<N>::GetVoicesToProcess (SongInfo& info)
{
    info.m_voicesToProcess = 1;
    if (m_songInfo == nullptr)
        return;

    // The context's arrays are written through their data pointers: the
    // allocator marks activity in the context it was given.
    float* activity = m_songInfo->m_voiceActivity.Data();
    const int slots = std::min ({ m_songInfo->m_maxVoices, N, m_songInfo->m_voiceActivity.Count() });

    for (int i = 0; i < m_voiceNum; ++i)
    {
        const int slot = m_voices[i].slot;
        if (slot >= 0 && slot < m_songInfo->m_voiceActivity.Count())
            activity[slot] = 1.0f;
    }

    for (int i = 0; i < slots; ++i)
    {
        if (activity[i] > m_songInfo->m_killThreshold)
        {
            activity[i] = 1.0f;
            info.m_voicesToProcess = i + 1;
        }
    }
}

template <int N>
void VVoiceIndexPoolImpl<N>::GetMidiNotesDown (int*& current, int*& previous)
{
    current = m_keysDownTable.Data();
    previous = m_previousKeysDownTable.Data();
}

template <int N>
int VVoiceIndexPoolImpl<N>::GetMidiNotePriorityForVoice (int slot) const
{
    for (int i = 0; i < m_voiceNum; ++i)
        if (m_voices[i].slot == slot)
            return m_voices[i].key;
    return -1;
}

template <int N>
int VVoiceIndexPoolImpl<N>::FindVoice (int channel, int key, int velocity, int& position) const
{
    for (int i = std::max (position, 0); i < m_voiceNum; ++i)
    {
        const SVoiceNote& voice = m_voices[i];
        if ((channel == -1 || voice.channel == channel) && (key == -1 || voice.key == key)
            && (velocity == -1 || voice.velocity == velocity))
        {
            position = i + 1;
            return voice.slot;
        }
    }
    return -1;
}

template <int N>
int VVoiceIndexPoolImpl<N>::GetKeyHi (int bound) const
{
    int key = bound;
    for (int i = 0; i < m_heldNum; ++i)
        key = std::max (key, static_cast<int> (m_held[i].key));
    return key;
}

template <int N>
int VVoiceIndexPoolImpl<N>::GetKeyLow (int bound) const
{
    int key = bound;
    for (int i = 0; i < m_heldNum; ++i)
        key = std::min (key, static_cast<int> (m_held[i].key));
    return key;
}

namespace
{
template <bool Newest>
int findBySerial (const SVoiceNote* notes, int count)
{
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (best < 0 || (Newest ? notes[i].serial > notes[best].serial : notes[i].serial < notes[best].serial))
            best = i;
    return best;
}
} // namespace

template <int N>
int VVoiceIndexPoolImpl<N>::GetKeyOld() const
{
    const int i = findBySerial<false> (m_held, m_heldNum);
    return i < 0 ? 0 : m_held[i].key;
}

template <int N>
int VVoiceIndexPoolImpl<N>::GetKeyNew() const
{
    const int i = findBySerial<true> (m_held, m_heldNum);
    return i < 0 ? 0 : m_held[i].key;
}

template <int N>
int VVoiceIndexPoolImpl<N>::GetVelOld() const
{
    const int i = findBySerial<false> (m_held, m_heldNum);
    return i < 0 ? 0 : m_held[i].velocity;
}

template <int N>
int VVoiceIndexPoolImpl<N>::GetVelNew() const
{
    const int i = findBySerial<true> (m_held, m_heldNum);
    return i < 0 ? 0 : m_held[i].velocity;
}

template class VVoiceIndexPoolImpl<32>;
} // namespace VDSP
