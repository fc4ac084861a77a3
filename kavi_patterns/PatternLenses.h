#pragma once

// The lenses that reshape a source's notes: timing, accents and expression,
// muting, combining, slicing and arpeggiation.

#include "kavi_patterns/PatternSources.h"

#include <optional>

namespace kavi
{
//==============================================================================
class DelayLens : public PatternLens
{
public:
    DelayLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &division, &taps, &fade, &noteLength, &transpose }; }

    PatternParameter<int> taps, division;
    PatternParameter<float> fade, noteLength;
    PatternParameter<int> transpose;
};

class ShuffleLens : public PatternLens
{
public:
    ShuffleLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &swing, &division }; }

    PatternParameter<float> swing;
    PatternParameter<int> division;
};

class LegatoLens : public PatternLens
{
public:
    using Rule = std::function<bool (ExpressiveNote&, const ExpressiveNote&)>;

    LegatoLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &threshold, &lookahead, &gap, &active }; }

    PatternParameter<float> threshold, lookahead, gap;
    PatternParameter<int> active;
    Rule rule;

protected:
    struct NoRestore
    {
    };
    explicit LegatoLens (NoRestore);
    bool legatoRule (ExpressiveNote& note, const ExpressiveNote& following) const;
};

class OverlapGuardLens : public LegatoLens
{
public:
    OverlapGuardLens();
    std::vector<PatternParamBase*> getAllParams() override { return { &threshold, &lookahead, &global, &active }; }

    PatternParameter<int> global;

private:
    bool overlapRule (ExpressiveNote& note, const ExpressiveNote& following) const;
};

class HumaniseLens : public PatternLens
{
public:
    HumaniseLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &position, &length, &velocity }; }

    PatternParameter<double> position, length, velocity;
};

class QuantiseTimeLens : public PatternLens
{
public:
    QuantiseTimeLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &noteOnStrength, &noteOffStrength, &division }; }

    PatternParameter<float> noteOnStrength, noteOffStrength;
    PatternParameter<int> division, active;
};

//==============================================================================
class AccentLens : public PatternLens
{
public:
    AccentLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &type, &frequency, &division, &startOffset, &accent, &deaccent }; }
    void applyAccent (ExpressiveNote& note, float multiplier) const;

    static const juce::Identifier velocityId, lengthId;

    PatternParameter<int> division, frequency, startOffset;
    PatternParameter<float> accent, deaccent;
    PatternParameterChoice type;
};

class ExpressionBindLens : public PatternLens
{
public:
    ExpressionBindLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return {}; }

    /** Written by the owner; read by whichever thread asks for notes. */
    void bind (std::optional<uint8_t> channel, std::optional<uint16_t> expressionId);

    std::atomic<int32_t> boundChannel { -1 };      // -1: unset
    std::atomic<int32_t> boundExpressionId { -1 }; // -1: unset
};

class MutingLens : public PatternLens
{
public:
    MutingLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return {}; }
};

class CombiningLens : public PatternLens
{
public:
    CombiningLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return {}; }
    double getLongestSourceLength() const override;

    static constexpr int maxInputs = 64;

    /** Slot changes (message thread) take inputsLock; readers take each slot
        atomically, so the audio thread never waits for a slot change. */
    void resizeInputs (int count);
    void setInput (int index, NotePattern* input);
    NotePattern* getInput (int index) const;
    int getNumInputs() const noexcept { return numInputs.load(); }

    juce::CriticalSection inputsLock;

private:
    std::array<std::atomic<NotePattern*>, maxInputs> inputs {};
    std::atomic<int> numInputs { 0 };
};

//==============================================================================
class SliceRepeatLens : public PatternLens
{
public:
    SliceRepeatLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &slice, &sliceDivisions, &division }; }

    /** The repeated slice for explicit settings; `withSourceThrough` adds the
        source's notes where the gate does not apply. */
    void appendRepeated (double startBeat, double endBeat, int sliceIndex, int lengthInSteps, int divisionValue,
                         bool withSourceThrough, NoteList& notes);

    PatternParameter<int> slice, sliceDivisions, division;
};

class SliceChooseLens : public PatternLens
{
public:
    SliceChooseLens();
    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &seed, &variant, &division, &active }; }
    void sourceChanged() override;

    PatternParameter<int> seed, variant, division, active;
    SliceRepeatLens innerLens;
};

class SliceRearrangeLens : public PatternLens, public LensParamListener, public DefiniteLength
{
public:
    SliceRearrangeLens();
    ~SliceRearrangeLens() override;

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &permutation, &length, &division }; }
    const DefiniteLength* getDefiniteLength() const override { return this; }
    double getLengthInBeats() const override { return length.getFloat(); }
    void lensParamChanged (const juce::Identifier&) override;
    void stateRestored() override { listenToState(); }
    void listenToState();

    /** The slice that plays in place of absolute slice k with D slices per cycle. */
    long long slotFor (long long k, int D) const noexcept;

    PatternParameter<int> permutation;
    PatternParameter<double> length;
    PatternParameter<int> division;

    static constexpr int maxSlices = 32;

private:
    void rebuildArrangement();

    // Two fixed tables; the message thread fills the idle one and publishes
    // it, so a reader never sees storage freed or resized under it.
    std::array<std::array<std::atomic<int>, maxSlices>, 2> tables {};
    std::array<std::atomic<int>, 2> tableSizes {};
    std::atomic<int> activeTable { 0 };
    juce::ValueTree listenedTree;
};

//==============================================================================
class ArpeggiateLens : public PatternLens, public LiveNotesSidechain, public SourcePatternCacher, public LensParamListener
{
public:
    ArpeggiateLens();
    ~ArpeggiateLens() override;

    void getNotesInWindow (double startBeat, double endBeat, NoteList& notes) override;
    std::vector<PatternParamBase*> getAllParams() override { return { &pattern, &permutation, &octaves, &transpose, &resetOnLoop, &division }; }
    LiveNotesSidechain* getLiveNoteSidechain() override { return this; }
    SourcePatternCacher* getSourceCacher() override { return this; }
    void notesUpdated() override;
    void handOverNotes (const LiveNotes& held) override;
    void cacheInvalidated() override;
    void lensParamChanged (const juce::Identifier&) override;
    void stateRestored() override { listenToState(); }
    void listenToState();

    void addNoteToBuffer (int step, int noteIndex, ExpressiveNote& note, NoteList& notes, const LiveNotes& held);
    /** The (octave, held-note index) that a step plays. */
    std::pair<int, int> chooseForStep (int step, const LiveNotes& held) const;

    static juce::Array<juce::Identifier> getPatternOptions();
    static const juce::Identifier asPlayedChoice, upChoice, downChoice, upDownChoice, downUpChoice,
        upUpDownChoice, downDownUpChoice, randomChoice;

    PatternParameterChoice pattern;
    PatternParameter<int> permutation, octaves, transpose, resetOnLoop;
    PatternParameter<double> division;
    bool takeHeldNoteExpression = true;
    LoopingNotePattern sourceCache;

    /** The held notes in arpeggio order, as the calling thread may read them. */
    LiveNotes currentHeldNotes();

private:
    void reorderHeldNotes();

    // The held notes: `notes` (raw) and `ordered` change only under
    // heldLock. The audio side only tries it and otherwise keeps its copy.
    juce::SpinLock heldLock;
    LiveNotes ordered, audioCopy, pendingRaw;
    std::atomic<bool> pendingHandOver { false };
    juce::ValueTree listenedTree;
};
} // namespace kavi
