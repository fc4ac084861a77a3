#pragma once

// The note that the pattern engine passes around, its tree form, and the
// clip that keeps a stored note list in a value tree and hands it to the
// audio side without making that side wait.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kavi
{
struct ExpressiveNote
{
    /** Four (identifier, value) slots that travel with every message a note
        becomes. A slot with a null identifier is free. */
    struct MetaData
    {
        using Entry = std::pair<juce::Identifier, juce::var>;
        std::array<Entry, 4> items;

        /** Replaces the value under `id`, or takes the first free slot; a full
            record drops the new key. */
        void setItem (const juce::Identifier& id, const juce::var& value);
        /** The value under `id`, void when no slot holds it. */
        juce::var getItem (const juce::Identifier& id) const;
        /** All four identifiers null and all four values void. */
        bool isEmpty() const noexcept;
    };

    struct Expression
    {
        enum class Type : int32_t
        {
            pitchbend = 0,
            timbre = 1,
            pressure = 2
        };

        double startBeat = 0.0;
        float value = 0.0f;
        Type type = Type::timbre;
    };

    static const juce::Identifier noteIndexId;     // "noteIndex"
    static const juce::Identifier layerIndexId;    // "layerIndex"
    static const juce::Identifier mpeExpressionId; // "mpeExpressionId"
    static const juce::Identifier loopIndexId;     // "loopIndexId"

    juce::Uuid noteUid;
    int32_t channel = 1;
    int32_t noteNumber = 60;
    float initialTimbre = 0.5f;
    float velocityOn = 0.5f;
    float velocityOff = 0.5f;
    double startBeat = 0.0;
    double lengthInBeats = 0.0;
    int32_t numDivisions = 1;
    bool complete = false;
    MetaData metaData;
    std::vector<Expression> expressions;

    /** A new "ExpressiveNoteClip" tree holding the notes in list order. */
    static juce::ValueTree serialiseClip (const std::vector<ExpressiveNote>& notes);
    /** The notes of a clip tree, in child order (unsorted); empty for an invalid tree. */
    static std::vector<ExpressiveNote> restoreClip (const juce::ValueTree& clip);
};

using NoteList = std::vector<ExpressiveNote>;

namespace NoteOps
{
inline bool startsFirst (const ExpressiveNote& a, const ExpressiveNote& b) { return a.startBeat < b.startBeat; }
inline bool startsFirstAndLowerNote (const ExpressiveNote& a, const ExpressiveNote& b)
{
    return a.startBeat < b.startBeat || (a.startBeat == b.startBeat && a.noteNumber < b.noteNumber);
}
} // namespace NoteOps

//==============================================================================
/** A stored note list kept in a value tree (message thread) and handed to the
    audio side through a pending list and a try-lock. */
class ExpressiveNoteClip
{
public:
    ExpressiveNoteClip();
    ~ExpressiveNoteClip();

    /** Binds the clip to `parent` itself when it is a clip tree, else to its
        first clip child, else to a new clip child; rereads the notes. */
    void setState (juce::ValueTree parent);
    /** Replaces the stored notes; from other threads the work is posted to
        the message thread and does nothing if the clip is gone by then. */
    void setNotes (NoteList newNotes, juce::UndoManager* undo);

    /** Audio side: takes a newer list if one waits and the lock is free. */
    void takeNewNotesIfReady() noexcept;

    const juce::ValueTree& getState() const noexcept { return state; }

    juce::CriticalSection lock;
    std::atomic<int32_t> hasNewNotes { 0 };
    NoteList pendingNotes;
    NoteList notes;

private:
    struct StateListener : juce::ValueTree::Listener
    {
        explicit StateListener (ExpressiveNoteClip& c) : clip (c) {}
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
        void valueTreeRedirected (juce::ValueTree&) override {}
        ExpressiveNoteClip& clip;
    };

    void rereadIntoPending();
    void applyNotes (const NoteList& list, juce::UndoManager* undo);

    juce::ValueTree state;
    std::unique_ptr<StateListener> stateListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExpressiveNoteClip)
    JUCE_DECLARE_NON_COPYABLE (ExpressiveNoteClip)
};
} // namespace kavi
