#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/PatternLenses.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kavi
{
using P = ids::Patterns;

const juce::Identifier ArpeggiateLens::asPlayedChoice { "As played" };
const juce::Identifier ArpeggiateLens::upChoice { "Up" };
const juce::Identifier ArpeggiateLens::downChoice { "Down" };
const juce::Identifier ArpeggiateLens::upDownChoice { "Up Down" };
const juce::Identifier ArpeggiateLens::downUpChoice { "Down Up" };
const juce::Identifier ArpeggiateLens::upUpDownChoice { "Up Up Down" };
const juce::Identifier ArpeggiateLens::downDownUpChoice { "Down Down Up" };
const juce::Identifier ArpeggiateLens::randomChoice { "Random" };

juce::Array<juce::Identifier> ArpeggiateLens::getPatternOptions()
{
    return { asPlayedChoice, upChoice, downChoice, upDownChoice, downUpChoice, upUpDownChoice, downDownUpChoice, randomChoice };
}

ArpeggiateLens::ArpeggiateLens()
    : pattern (P::pattern, "Pattern", getPatternOptions(), 1),
      permutation (P::permutation, 0, "Permute", 0, 256, 1),
      octaves (P::octaves, 1, "Octaves", 1, 4, 1),
      transpose (P::transpose, 0, "Transpose", -24, 24, 1),
      resetOnLoop (P::resetOnLoop, 0, "Loop reset", 0, 1, 1),
      division (P::division, 0.0, "Advance regular", 0.0, 8.0, 0.0)
{
    restore (juce::ValueTree (P::ArpeggiateLens));
}

ArpeggiateLens::~ArpeggiateLens() { listenedTree.removeListener (this); }

void ArpeggiateLens::listenToState()
{
    listenedTree.removeListener (this);
    listenedTree = state;
    listenedTree.addListener (this);
}

void ArpeggiateLens::lensParamChanged (const juce::Identifier&)
{
    pattern.refreshFromTree();
    permutation.refreshFromTree();
    notesUpdated();
}

//==============================================================================
void ArpeggiateLens::reorderHeldNotes()
{
    ordered.clear();
    for (auto& n : notes)
    {
        if (n.midiChannel < 1 || n.midiChannel > 16 || n.initialNote >= 128)
            break;
        ordered.add (n);
    }

    auto byNote = [] (const juce::MPENote& a, const juce::MPENote& b) { return a.initialNote < b.initialNote; };
    if ((int) pattern.getFloat() != 1)
        std::sort (ordered.begin(), ordered.end(), byNote);
    for (int p = (int) permutation.getFloat(); --p >= 0;)
        std::next_permutation (ordered.begin(), ordered.end(), byNote);
}

void ArpeggiateLens::notesUpdated()
{
    if (isMessageThread())
    {
        const juce::SpinLock::ScopedLockType sl (heldLock);
        reorderHeldNotes();
        return;
    }
    const juce::SpinLock::ScopedTryLockType sl (heldLock);
    if (sl.isLocked())
        reorderHeldNotes();
    else
    {
        pendingRaw = notes;
        pendingHandOver.store (true);
    }
}

void ArpeggiateLens::handOverNotes (const LiveNotes& held)
{
    if (isMessageThread())
    {
        const juce::SpinLock::ScopedLockType sl (heldLock);
        notes = held;
        reorderHeldNotes();
        return;
    }

    const juce::SpinLock::ScopedTryLockType sl (heldLock);
    if (sl.isLocked())
    {
        notes = held;
        reorderHeldNotes();
        pendingHandOver.store (false);
    }
    else
    {
        // The message thread is reordering: keep the list and hand it over
        // on the next call from this side.
        pendingRaw = held;
        pendingHandOver.store (true);
    }
}

LiveNotes ArpeggiateLens::currentHeldNotes()
{
    if (isMessageThread())
    {
        const juce::SpinLock::ScopedLockType sl (heldLock);
        return ordered;
    }

    const juce::SpinLock::ScopedTryLockType sl (heldLock);
    if (sl.isLocked())
    {
        if (pendingHandOver.exchange (false))
        {
            notes = pendingRaw;
            reorderHeldNotes();
        }
        audioCopy = ordered;
    }
    return audioCopy;
}

//==============================================================================
void ArpeggiateLens::cacheInvalidated()
{
    if (source == nullptr)
    {
        sourceCache.clip.setNotes ({}, nullptr);
        return;
    }

    const double L = getLongestSourceLength();
    auto cacheTree = sourceCache.state;
    if (! cacheTree.hasProperty (P::lengthInBeats) || (double) cacheTree[P::lengthInBeats] != L)
        sourceCache.length.setValue (L);

    NoteList list;
    list.reserve (16);
    source->getNotesInWindow (0.0, L - 0.0001, list);
    std::sort (list.begin(), list.end(), NoteOps::startsFirstAndLowerNote);
    sourceCache.clip.setNotes (std::move (list), nullptr);
}

std::pair<int, int> ArpeggiateLens::chooseForStep (int step, const LiveNotes& held) const
{
    const int N = (int) held.size();
    const int O = juce::jmax (1, (int) octaves.getFloat());
    const int T = juce::jlimit (0, 128, O * N);
    const int mode = (int) pattern.getFloat();
    auto floorMod = [] (long long a, long long n) { return (int) (((a % n) + n) % n); };

    if (N == 0)
        return { 0, 0 };

    if (mode == 8)
    {
        juce::uint32 sum = 0;
        for (auto& n : held)
            sum += (juce::uint32) n.initialNote;
        std::mt19937 generator ((juce::uint32) step * sum);
        const auto octave = (int) (generator() % (juce::uint32) O);
        const auto index = (int) (generator() % (juce::uint32) N);
        return { octave, index };
    }
    if (mode < 1 || mode > 8)
        return { 0, 0 };
    if (N <= 1)
        return { floorMod (step, O), 0 };

    struct Segment
    {
        int first, count, direction;
    };
    const Segment up { 0, T, 1 }, down { T - 1, T, -1 }, innerDown { T - 2, T - 2, -1 }, innerUp { 1, T - 2, 1 };
    std::array<Segment, 3> segments {};
    int numSegments = 0;
    auto add = [&] (Segment s) { segments[(size_t) numSegments++] = s; };

    switch (mode)
    {
        case 1:
        case 2: add (up); break;
        case 3: add (down); break;
        case 4: add (up), add (innerDown); break;
        case 5: add (down), add (innerUp); break;
        case 6: add (up), add (up), add (innerDown); break;
        case 7: add (down), add (down), add (innerUp); break;
        default: return { 0, 0 };
    }

    int cycle = 0;
    for (int i = 0; i < numSegments; ++i)
        cycle += segments[(size_t) i].count;
    int r = floorMod (step, juce::jmax (1, cycle));
    int position = 0;
    for (int i = 0; i < numSegments; ++i)
    {
        const auto& s = segments[(size_t) i];
        if (r < s.count)
        {
            position = s.first + s.direction * r;
            break;
        }
        r -= s.count;
    }
    return { position / N, position % N };
}

void ArpeggiateLens::addNoteToBuffer (int step, int noteIndex, ExpressiveNote& note, NoteList& notes, const LiveNotes& held)
{
    if (held.isEmpty())
        return;
    auto [octave, index] = chooseForStep (step, held);
    index = juce::jlimit (0, (int) held.size() - 1, index);
    const auto& h = held[(size_t) index];

    note.channel = h.midiChannel;
    int number = h.initialNote + 12 * octave + (int) transpose.getFloat();
    if (number >= 128)
        number = ((number - 128) % 12) + 116;
    note.noteNumber = number;
    note.metaData.setItem (ExpressiveNote::noteIndexId, noteIndex);

    if (takeHeldNoteExpression)
    {
        note.expressions.clear();
        note.metaData.setItem (ExpressiveNote::mpeExpressionId, (int) h.noteID);
        note.initialTimbre = (float) h.initialTimbre.as14BitInt() / 16383.0f;
        note.velocityOn = (float) h.noteOnVelocity.as14BitInt() / 16383.0f;
    }
    notes.push_back (note);
}

void ArpeggiateLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    sourceCache.clip.takeNewNotesIfReady();
    const auto held = currentHeldNotes();
    if (held.isEmpty() || sourceCache.clip.notes.empty())
        return;

    const double advance = division.getFloat();
    auto& scratch = getScratchBuffer();
    scratch.clear();

    if (advance == 0.0)
    {
        const double L = sourceCache.length.getFloat();
        sourceCache.appendLoopedNotes (startBeat, endBeat, scratch);
        std::sort (scratch.begin(), scratch.end(), NoteOps::startsFirst);

        thread_local NoteList cachedSourceNotes;
        cachedSourceNotes.clear();
        sourceCache.appendLoopedNotes (0.0, L, cachedSourceNotes);
        if (scratch.empty() || cachedSourceNotes.empty())
            return;

        const auto& first = scratch.front();
        const double inLoop = first.startBeat - std::floor (first.startBeat / L) * L;
        size_t k = 0;
        for (size_t i = 0; i < cachedSourceNotes.size(); ++i)
            if (cachedSourceNotes[i].noteNumber == first.noteNumber && std::abs (cachedSourceNotes[i].startBeat - inLoop) <= 0.001)
            {
                k = i;
                break;
            }

        const auto perLoop = (long long) sourceCache.clip.notes.size();
        for (auto& n : scratch)
        {
            const long long base = (int) resetOnLoop.getFloat() != 0 ? 0 : (long long) std::trunc (n.startBeat / L) * perLoop;
            if (gate.applies (n.startBeat))
                addNoteToBuffer ((int) (base + (long long) k), (int) k, n, notes, held);
            k = (k + 1) % cachedSourceNotes.size();
        }
    }
    else
    {
        int h = -1;
        sourceCache.appendLoopedNotes (startBeat, endBeat, scratch, &h);
        for (auto& n : scratch)
        {
            if (gate.applies (n.startBeat))
                addNoteToBuffer ((int) std::trunc (n.startBeat * advance + 0.001), h, n, notes, held);
            ++h;
        }
    }
}
} // namespace kavi
