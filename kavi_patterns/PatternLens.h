#pragma once

// The base of every pattern source and lens: asked for a window of beats, a
// lens appends the notes of that window to the caller's list.

#include "kavi_patterns/ExpressiveNote.h"
#include "kavi_patterns/LimitedArray.h"
#include "kavi_patterns/PatternGate.h"
#include "kavi_patterns/PatternParameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace kavi
{
class DefiniteLength
{
public:
    virtual ~DefiniteLength() = default;
    virtual double getLengthInBeats() const = 0;
};

class NotesClipHolder
{
public:
    NotesClipHolder();
    virtual ~NotesClipHolder() = default;

    PatternParameter<double> clipStartOffset;
    PatternParameter<int> transpose;
    ExpressiveNoteClip clip;
};

using LiveNotes = LimitedArray<juce::MPENote, 24>;

class LiveNotesSidechain
{
public:
    virtual ~LiveNotesSidechain() = default;
    virtual void notesUpdated() {}

    /** Copies the held notes in and tells the lens. Lenses that read the
        list from other threads override this to hand it over safely. */
    virtual void handOverNotes (const LiveNotes& held)
    {
        notes = held;
        notesUpdated();
    }

    LiveNotes notes;
};

class SourcePatternCacher
{
public:
    virtual ~SourcePatternCacher() = default;
    virtual void cacheInvalidated() = 0;
};

class NotePattern
{
public:
    virtual ~NotePattern() = default;
    virtual void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) = 0;
};

class PatternLens : public NotePattern
{
public:
    PatternLens();
    ~PatternLens() override = default;

    virtual double getLongestSourceLength() const;
    virtual std::vector<PatternParamBase*> getAllParams() = 0;
    virtual std::vector<PatternParamBase*> getParamsForUI() { return getAllParams(); }
    virtual const DefiniteLength* getDefiniteLength() const { return nullptr; }
    virtual LiveNotesSidechain* getLiveNoteSidechain() { return nullptr; }
    virtual SourcePatternCacher* getSourceCacher() { return nullptr; }
    virtual NotesClipHolder* getActiveNotesClip() { return nullptr; }
    virtual LimitedArray<NotesClipHolder*, 16> getNotesClips() { return {}; }
    virtual void sourceChanged() {}
    /** Called at the end of every restore, for lenses that follow their tree. */
    virtual void stateRestored() {}

    /** Adopts the tree: gate child, uid, parameters and clips (message thread). */
    void restore (juce::ValueTree tree);

    NoteList& getScratchBuffer();
    void removeNotesInsideRegions (NoteList& notes) const;
    void removeNotesOutsideRegions (NoteList& notes) const;

    /** Asks the source, when there is one, for the window. */
    void fetchSource (double startBeat, double endBeat, NoteList& into)
    {
        if (source != nullptr)
            source->getNotesInWindow (startBeat, endBeat, into);
    }

    juce::ValueTree state;
    EuclideanGate gate;
    NoteList scratchNotes, messageThreadScratchNotes;
    NotePattern* source = nullptr;
    int32_t lensUid = 0;

    /** The process-wide uid counter; tests may reset it. */
    static int32_t uidCounter;

    static bool isMessageThread();

    JUCE_DECLARE_NON_COPYABLE (PatternLens)
};

namespace it
{
/** A stable remove over a container with a predicate; returns the new end. */
template <typename Container>
typename Container::iterator remove_if (Container& c, const std::function<bool (const typename Container::value_type&)>& pred)
{
    return std::remove_if (c.begin(), c.end(), pred);
}
} // namespace it
} // namespace kavi
