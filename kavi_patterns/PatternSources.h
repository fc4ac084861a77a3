#pragma once

// Pattern sources that make notes of their own: the looping clip, the groove
// kit of sixteen clips, the metro sequence and the Euclidean rhythms.

#include "kavi_patterns/PatternLens.h"

namespace kavi
{
class LoopingNotePattern : public PatternLens, public DefiniteLength, public NotesClipHolder
{
public:
    LoopingNotePattern();

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override;
    const DefiniteLength* getDefiniteLength() const override { return this; }
    double getLengthInBeats() const override { return length.getFloat(); }
    NotesClipHolder* getActiveNotesClip() override { return this; }
    LimitedArray<NotesClipHolder*, 16> getNotesClips() override;

    /** The clip's notes that start in [startBeat, endBeat) of the looped
        time line, without asking the source. `firstIndex` receives the list
        position of the first note emitted (-1 for none). */
    void appendLoopedNotes (double startBeat, double endBeat, NoteList& notes, int* firstIndex = nullptr);

    PatternParameter<double> length;
};

class GrooveKitPatterns : public PatternLens, public DefiniteLength, public LiveNotesSidechain
{
public:
    GrooveKitPatterns();

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override;
    std::vector<PatternParamBase*> getParamsForUI() override { return { &selector, &numLoops, &length }; }
    const DefiniteLength* getDefiniteLength() const override { return this; }
    double getLengthInBeats() const override { return length.getFloat(); }
    NotesClipHolder* getActiveNotesClip() override;
    LimitedArray<NotesClipHolder*, 16> getNotesClips() override;

    int getSelectedClipIndex() const;
    juce::String normalisedSelector (double value) const;

    PatternParameter<double> length;
    PatternParameter<int> numLoops;
    PatternParameter<float> selector;
    LimitedArray<LoopingNotePattern, 16> clips;
};

class MetroPattern : public PatternLens, public DefiniteLength
{
public:
    struct StepParams
    {
        StepParams();
        PatternParameter<int> noteNumber, numSteps, stepBehaviour;
    };

    MetroPattern();

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override;
    const DefiniteLength* getDefiniteLength() const override { return this; }
    double getLengthInBeats() const override;

    PatternParameter<int> baseNote, division;
    std::array<StepParams, 8> stages;
};

class EuclidPattern : public PatternLens, public DefiniteLength
{
public:
    EuclidPattern();

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override;
    std::vector<PatternParamBase*> getParamsForUI() override;
    const DefiniteLength* getDefiniteLength() const override { return this; }
    double getLengthInBeats() const override { return patternLength.getFloat(); }

    PatternParameter<int> numSteps, numHits, offset, noteNumber, channel;
    PatternParameter<float> velocity, noteLength;
    PatternParameter<double> patternLength;
};

class SimplifiedEuclidPattern : public PatternLens, public LensParamListener, public DefiniteLength
{
public:
    SimplifiedEuclidPattern();
    ~SimplifiedEuclidPattern() override;

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override { inner.getNotesInWindow (startBeat, endBeat, notes); }
    std::vector<PatternParamBase*> getAllParams() override;
    std::vector<PatternParamBase*> getParamsForUI() override;
    const DefiniteLength* getDefiniteLength() const override { return this; }
    double getLengthInBeats() const override { return inner.patternLength.getFloat(); }
    void sourceChanged() override;
    void lensParamChanged (const juce::Identifier&) override;
    void stateRestored() override { listenToState(); }

    /** Follows the lens's current tree and derives the inner settings. */
    void listenToState();

    static std::pair<int, double> getStepsAndLength (int division, int tupletIndex);
    static const juce::Array<juce::Identifier>& getTupletOptions();

    static const juce::Identifier dotted, straight, triplet;

    EuclidPattern inner;
    PatternParameter<int> division;
    PatternParameterChoice tuplet;

private:
    juce::ValueTree listenedTree;
};
} // namespace kavi
