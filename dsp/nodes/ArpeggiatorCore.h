#pragma once

// What the arpeggiator generations share: the held-note orderings, the voice
// core with held keys, arpeggio members, expression per input channel, output
// channels 1 to 15, the note-off and expression queues, the step clock's
// fields, the note choice of the pattern walk and the MIDI emitters.

#include "dsp/framework/VstEventRecords.h"

#include <cstdint>

namespace VDSP
{
/** One held note of an arpeggio. */
struct NoteInfo
{
    std::int32_t velocity;
    std::int32_t order; ///< order stamp
    std::int32_t pitch;
    std::int32_t channel; ///< input channel 0..15
};

/** The held notes of an arpeggio in three orderings: by velocity (highest
    first), by pitch (lowest first) and by order stamp (oldest first). */
struct NoteLists
{
    static constexpr int kMaxNotes = 32;

    std::int32_t count = 0;
    NoteInfo byVelocity[kMaxNotes + 1] = {};
    NoteInfo byPitch[kMaxNotes + 1] = {};
    NoteInfo byOrder[kMaxNotes + 1] = {};

    /** Inserts the note in each ordering; ignored when 32 notes are held. */
    void AddNote (const NoteInfo& info);
    /** Removes the first entry of that pitch from each ordering. */
    void RemoveNote (const NoteInfo& info);
};

/** The per-voice core of an arpeggiator. */
class ArpVoiceCore
{
public:
    /** Events a voice adds to one event list at most (the slot's capacity). */
    static constexpr int kEventCapacity = 1024;
    static constexpr int kQueueSize = 32;

    enum Mode
    {
        kModeFwd = 0,
        kModeFwdRev,
        kModeRnd,
        kModeManual
    };

    ArpVoiceCore();
    virtual ~ArpVoiceCore() = default;

    /** Sends the note's bundle (slide at note-on, note-on, pressure, bend,
        slide, and the arpeggio-start marker when first) on the lowest free
        output channel; that channel, or 0 when none is free. */
    virtual int SendNoteOn (int note, int pitch, int channel, int velocity, bool first, int delta, VstEvents* events);
    /** Appends one MIDI event (dropped when the list is full); a note-off
        frees its output channel. */
    virtual void SendMidiEvent (int status, int data1, int data2, int delta, VstEvents* events);

    bool HasQueuedNoteOffs() const { return m_offHead != m_offTail; }

    /** Steps per beat for a rate value (log2 of steps per beat), snapped to
        straight, dotted or triplet values. */
    static double StepsPerBeat (float rate);
    /** Glide share of the previous sequence value at step position p. */
    static double GlideAmount (double p, double slew);

    /** What the pattern walk needs for one step. */
    struct WalkParams
    {
        int mode, range, priority, count, patternLength, q;
        bool resetSeq, seqResetArp;
        const float* manualValues; ///< value per sequence step for "Manual"
    };
    /** Chooses the step's note (the pattern walk); -1 without notes. Fills
        the list entry and whether it starts the pattern; may restart the
        sequence counter. */
    int ChooseNote (const WalkParams& p, NoteInfo& entry, bool& first);

protected:
    void ResetCore (double stepStart);
    void RestartTiming (double start);
    void ClearArpeggio();
    void AddMember (int note, int velocity, int channel);
    void RemoveMember (int note);
    void RemoveUnheldMembers();
    /** Stores pitch bend, pressure or slide of an input channel and queues it
        for the output channels that channel owns. */
    void TakeExpression (int status, int channel, int data1, int data2);
    void SendQueuedExpression (VstEvents* events);
    void SendDueNoteOffs (int start, int length, VstEvents* events);
    void FlushNoteOffs (int delta, VstEvents* events);
    bool QueueNoteOff (int due, int status, int data1, int data2);
    void AgeNoteOffs (int length);

public:
    // Held keys and arpeggio members
    bool m_keyDown[128];
    std::int8_t m_keyChannel[128];
    bool m_member[128];
    std::int32_t m_memberValue[128];
    NoteLists m_lists;
    std::int32_t m_orderStamp = 0;
    std::int32_t m_heldCount = 0;

    std::int32_t m_patternPos = 0;
    std::int32_t m_sequenceLength = 16;
    std::int32_t m_currentNote = -1;

    // Step clock
    double m_stepPos = 0.0;
    double m_nextStepStart = 0.0;
    double m_stepIndex = 0.0;
    double m_seqCounter = 0.0;
    double m_stepsPerBeat = 1.0;
    double m_lastSongPos = 0.0;
    double m_lastRestart = 0.0;

    // Value output
    double m_prevValue = 0.0;
    double m_curValue = 0.0;
    double m_outValue = 0.0;

    // Expression per input channel
    std::int32_t m_slideAtNoteOn[16];
    std::int32_t m_pressure[16];
    std::int32_t m_bend[16];
    std::int32_t m_slide[16];

    // Output channels 1..15
    std::int32_t m_outNote[16];
    std::int32_t m_outOwner[16];

    // Note-off queue and expression queue (31 usable entries each)
    struct NoteOff
    {
        std::int32_t due; ///< samples from the start of the current call
        std::uint8_t message[3];
    };
    NoteOff m_offs[kQueueSize];
    std::int32_t m_offHead = 0, m_offTail = 0;
    std::uint8_t m_expr[kQueueSize][3];
    std::int32_t m_exprHead = 0, m_exprTail = 0;

    std::uint32_t m_rand = 0;
};

namespace arp
{
    /** floor(x + 0.5) as an integer, the same under every rounding mode. */
    int RoundHalfUp (double x);
    /** (x < 0 ? x - 0.5 : x + 0.5) truncated. */
    int RoundHalfAway (double x);
    /** x limited to lo..hi; NaN gives lo. */
    double Clamp (double x, double lo, double hi);
    /** a modulo b, never negative (0 when b <= 0). */
    int Mod (int a, int b);
} // namespace arp
} // namespace VDSP
