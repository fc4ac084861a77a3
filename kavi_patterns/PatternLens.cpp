#include "kavi_patterns/PatternLens.h"

#include "kavi_patterns/PatternIds.h"

#include <cmath>

namespace kavi
{
using P = ids::Patterns;

int32_t PatternLens::uidCounter = 0;

NotesClipHolder::NotesClipHolder()
    : clipStartOffset (P::clipStartOffset, 0.0, "Clip offset", 0.0, 16.0, 0.01),
      transpose (P::transpose, 0, "Transpose", -36, 36, 1)
{
}

PatternLens::PatternLens()
{
    scratchNotes.reserve (64);
    messageThreadScratchNotes.reserve (64);
}

bool PatternLens::isMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

NoteList& PatternLens::getScratchBuffer()
{
    return isMessageThread() ? messageThreadScratchNotes : scratchNotes;
}

void PatternLens::restore (juce::ValueTree tree)
{
    state = tree;

    auto gateTree = state.getChildWithName (P::EuclidPatternGate);
    if (! gateTree.isValid())
    {
        gateTree = juce::ValueTree (P::EuclidPatternGate);
        state.appendChild (gateTree, nullptr);
    }
    gate.state = gateTree;
    for (auto* p : std::initializer_list<PatternParamBase*> { &gate.steps, &gate.hits, &gate.offset, &gate.length })
        p->referOrAddToTree (gateTree);

    if (state.hasProperty (P::lensUid))
        lensUid = (int) state[P::lensUid];
    else
    {
        lensUid = uidCounter;
        state.setProperty (P::lensUid, lensUid, nullptr);
    }
    uidCounter = juce::jmax (uidCounter, lensUid) + 1;

    for (auto* p : getAllParams())
        p->referOrAddToTree (state);

    auto holders = getNotesClips();
    size_t next = 0;
    for (auto child : state)
    {
        if (next >= holders.size())
            break;
        if (child.hasType (P::ExpressiveNoteClip))
            holders[next++]->clip.setState (child);
    }
    for (; next < holders.size(); ++next)
    {
        juce::ValueTree clipTree (P::ExpressiveNoteClip);
        state.appendChild (clipTree, nullptr);
        holders[next]->clip.setState (clipTree);
    }

    stateRestored();
}

double PatternLens::getLongestSourceLength() const
{
    double d = 0.0;
    if (auto* definite = getDefiniteLength())
        d = juce::jmax (0.0, definite->getLengthInBeats());
    if (auto* lens = dynamic_cast<const PatternLens*> (source))
        d = juce::jmax (d, lens->getLongestSourceLength());

    if (d == 0.0)
        return 0.0;
    if ((int) gate.hits.getFloat() <= 0)
        return d;

    const auto a = (long long) (d * 100.0);
    const auto b = (long long) (gate.length.getFloat() * 100.0);
    long long x = b, y = a;
    while (y != 0)
    {
        const auto t = x % y;
        x = y;
        y = t;
    }
    const auto g = x;
    if (g <= 0)
        return 0.0;
    return (double) ((a / g) * b / 100);
}

void PatternLens::removeNotesInsideRegions (NoteList& notes) const
{
    auto end = it::remove_if<NoteList> (notes, [this] (const ExpressiveNote& n) { return gate.applies (n.startBeat); });
    notes.erase (end, notes.end());
}

void PatternLens::removeNotesOutsideRegions (NoteList& notes) const
{
    auto end = it::remove_if<NoteList> (notes, [this] (const ExpressiveNote& n) { return ! gate.applies (n.startBeat); });
    notes.erase (end, notes.end());
}
} // namespace kavi
