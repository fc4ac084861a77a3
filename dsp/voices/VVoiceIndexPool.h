#pragma once

#include "dsp/framework/SongInfo.h"
#include "foundation/VArray.h"

#include <cstdint>

namespace VDSP
{
/** One note as the voice allocator keeps it. The same record serves the
    held notes, the priority order, the voices and the queued note events. */
struct SVoiceNote
{
    enum Flags : std::uint8_t
    {
        kSounding = 0x01,  ///< a note-on event was issued for this voice and no note-off since
        kNoteOption = 0x02, ///< handed to the voice's note-on; cleared when a note gets a voice
        kSustained = 0x04, ///< the key went up while the sustain switch was on
        kNew = 0x08,       ///< set on every new held note
        kKeyDown = 0x10,
        kCulled = 0x20     ///< a voice of this key fell silent while the key was up
    };

    std::uint32_t serial = 0;
    std::int8_t position = -1; ///< index in the held-note list when copied
    std::int8_t channel = -1;
    std::int8_t key = -1;
    std::int8_t velocity = -1; ///< note-on velocity, or the release velocity once released
    std::int8_t slot = -1;     ///< voice slot, -1 for none
    std::int8_t unison = -1;   ///< which of the note's unison voices; -1 in held notes
    std::int8_t reserved = -1;
    std::uint8_t flags = 0;

    bool has (std::uint8_t bits) const { return (flags & bits) != 0; }
    bool isHeld() const { return has (kKeyDown | kSustained); }
};

/** The voice allocator's interface towards the graph roots. */
class VVoiceIndexPool
{
public:
    virtual int SetVoiceCount (int count) = 0;
    virtual void ClearToNote() = 0;
    virtual ~VVoiceIndexPool() = default;
};

/** Chooses which held notes sound on which of up to N voice slots, lets
    released voices ring on in the room that is left, and queues the note-on
    and note-off events that the MIDI-in root applies to its voices.

    Every list has a fixed size and the four per-key tables are allocated once
    at construction: nothing here allocates, locks or waits, so all of it runs
    on the audio thread. No operation may overlap another. */
template <int N>
class VVoiceIndexPoolImpl : public VVoiceIndexPool
{
public:
    static_assert (N > 0 && N <= 127, "voice slots are kept in 8 bits");

    static constexpr int kMaxHeld = 128;
    static constexpr int kMaxEvents = 128;
    static constexpr int kKeys = 128;

    enum Priority
    {
        kNewest = 0,
        kOldest = 1,
        kHighest = 2,
        kLowest = 3,
        kHardest = 4,
        kSoftest = 5
    };

    VVoiceIndexPoolImpl();
    ~VVoiceIndexPoolImpl() override = default;
    VVoiceIndexPoolImpl (const VVoiceIndexPoolImpl&) = delete;
    VVoiceIndexPoolImpl& operator= (const VVoiceIndexPoolImpl&) = delete;

    void InitAll();
    void SetSongInfo (const SongInfo* info) { m_songInfo = info; }

    void NoteOn (int channel, int key, int velocity);
    void NoteOff (int channel, int key, int velocity);
    void AllNotesOff();
    void AllSoundOff() { AllNotesOff(); }
    void ReleaseHeld();
    void RetriggerAllNotes();
    void UpdatePriorities();
    bool CullVoices();

    int SetVoiceCount (int count) override;
    void ClearToNote() override { m_eventCount = 0; }

    void GetVoicesToProcess (SongInfo& info);
    void GetMidiNotesDown (int*& current, int*& previous);
    int GetMidiNotePriorityForVoice (int slot) const;
    int FindVoice (int channel, int key, int velocity, int& position) const;

    int GetKeyHi (int bound) const;
    int GetKeyLow (int bound) const;
    int GetKeyOld() const;
    int GetKeyNew() const;
    int GetVelOld() const;
    int GetVelNew() const;

    // Switches the root writes.
    void SetSustain (bool on) { m_sustain = on; }
    bool GetSustain() const { return m_sustain; }
    void SetAutoSustain (bool on) { m_autoSustain = on; }
    bool GetAutoSustain() const { return m_autoSustain; }
    void SetPriorityMode (int mode) { m_priorityMode = mode; }
    int GetPriorityMode() const { return m_priorityMode; }

    // What the root reads.
    int GetVoiceBudget() const { return m_budget; }
    int GetHeldCount() const { return m_heldCount; }
    int GetKeysDownCount() const { return m_keysDown; }
    int GetHeldNoteCount() const { return m_heldNum; }
    const SVoiceNote& GetHeldNote (int i) const { return m_held[i]; }
    int GetPriorityCount() const { return m_priorityNum; }
    const SVoiceNote& GetPriorityNote (int i) const { return m_priority[i]; }
    int GetVoiceRecordCount() const { return m_voiceNum; }
    const SVoiceNote& GetVoiceRecord (int i) const { return m_voices[i]; }
    int GetEventCount() const { return m_eventCount; }
    const SVoiceNote& GetEvent (int i) const { return m_events[i]; }
    /** Takes the last queued event off the list; false when there is none. */
    bool PopLastEvent (SVoiceNote& event);
    float GetKeyVelocity (int key) const { return m_keyVelocity[key]; }
    float GetReleaseVelocity (int key) const { return m_releaseVelocity[key]; }

private:
    bool beats (const SVoiceNote& a, const SVoiceNote& b) const;
    void queueEvent (const SVoiceNote& record);
    void removeHeld (int index);
    bool slotIsSilent (int slot) const;

    SVoiceNote m_held[kMaxHeld];
    SVoiceNote m_priority[kMaxHeld];
    SVoiceNote m_voices[N];
    SVoiceNote m_previousVoices[N];
    SVoiceNote m_events[kMaxEvents];
    int m_heldNum = 0;
    int m_priorityNum = 0;
    int m_voiceNum = 0;
    int m_previousVoiceNum = 0;
    int m_eventCount = 0;

    VFoundation::VArray1<int> m_keysDownTable;
    VFoundation::VArray1<int> m_previousKeysDownTable;
    VFoundation::VArray1<float> m_keyVelocity;
    VFoundation::VArray1<float> m_releaseVelocity;

    int m_priorityMode = kLowest;
    int m_budget = 1;
    std::uint32_t m_serialCounter = 0;
    int m_keysDown = 0;
    int m_heldCount = 0;
    bool m_sustain = false;
    bool m_autoSustain = false;
    const SongInfo* m_songInfo = nullptr;
};

extern template class VVoiceIndexPoolImpl<32>;
} // namespace VDSP
