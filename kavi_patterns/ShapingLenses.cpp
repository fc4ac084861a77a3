#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/PatternLenses.h"

#include <cmath>

namespace kavi
{
using P = ids::Patterns;

const juce::Identifier AccentLens::velocityId { "Velocity" };
const juce::Identifier AccentLens::lengthId { "Length" };

AccentLens::AccentLens()
    : division (P::division, 4, "Division", 1, 8, 1),
      frequency (P::frequency, 2, "Frequency", 1, 8, 1),
      startOffset (P::startOffset, 0, "Offset", 0, 8, 1),
      accent (P::accentMultiplier, 1.5f, "Accent", 0.05f, 4.0f, 0.05f),
      deaccent (P::deaccentMultiplier, 0.5f, "Deaccent", 0.05f, 4.0f, 0.05f),
      type (P::type, "Type", { velocityId, lengthId }, 1)
{
    restore (juce::ValueTree (P::AccentLens));
}

void AccentLens::applyAccent (ExpressiveNote& note, float multiplier) const
{
    if ((int) type.getFloat() == 2)
        note.lengthInBeats = juce::jmax (note.lengthInBeats * multiplier, 0.01);
    else
        note.velocityOn = juce::jlimit (0.0f, 1.0f, note.velocityOn * multiplier);
}

void AccentLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;
    auto& scratch = getScratchBuffer();
    scratch.clear();
    fetchSource (startBeat, endBeat, scratch);

    const int div = juce::jmax (1, (int) division.getFloat());
    const double step = 1.0 / div;
    const double half = step / 2.0;

    for (auto& n : scratch)
    {
        const int D = juce::jmax (1, (int) division.getFloat());
        const double p = n.startBeat * D;
        const double whole = std::trunc (p);
        const double shifted = (n.startBeat + half) * D;
        const bool offGrid = whole == std::trunc (shifted) && p - whole >= 0.000001 && shifted - whole >= 0.000001;

        float multiplier = deaccent.getFloat();
        if (! offGrid && gate.applies (n.startBeat))
        {
            const auto k = (long long) std::trunc (n.startBeat / step) - (long long) startOffset.getFloat();
            const long long f = juce::jmax (1, (int) frequency.getFloat());
            if (((k % f) + f) % f == 0)
                multiplier = accent.getFloat();
        }
        applyAccent (n, multiplier);
        notes.push_back (n);
    }
}

//==============================================================================
ExpressionBindLens::ExpressionBindLens() { restore (juce::ValueTree (P::ExpressionBindLens)); }

void ExpressionBindLens::bind (std::optional<uint8_t> channel, std::optional<uint16_t> expressionId)
{
    boundChannel.store (channel.has_value() ? (int32_t) *channel : -1);
    boundExpressionId.store (expressionId.has_value() ? (int32_t) *expressionId : -1);
}

void ExpressionBindLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;
    fetchSource (startBeat, endBeat, notes);

    const auto channel = boundChannel.load();
    const auto expressionId = boundExpressionId.load();
    for (auto& n : notes)
    {
        if (channel >= 0)
            n.channel = channel;
        if (expressionId >= 0)
            n.metaData.setItem (ExpressiveNote::mpeExpressionId, (int) expressionId);
    }
}

//==============================================================================
MutingLens::MutingLens() { restore (juce::ValueTree (P::MutingLens)); }

void MutingLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;
    fetchSource (startBeat, endBeat, notes);
    removeNotesInsideRegions (notes);
}

//==============================================================================
CombiningLens::CombiningLens() { restore (juce::ValueTree (P::CombiningLens)); }

void CombiningLens::resizeInputs (int count)
{
    const juce::ScopedLock sl (inputsLock);
    count = juce::jlimit (0, maxInputs, count);
    for (int i = 0; i < maxInputs; ++i)
        if (i >= count)
            inputs[(size_t) i].store (nullptr);
    numInputs.store (count);
}

void CombiningLens::setInput (int index, NotePattern* input)
{
    const juce::ScopedLock sl (inputsLock);
    if (juce::isPositiveAndBelow (index, numInputs.load()))
        inputs[(size_t) index].store (input);
}

NotePattern* CombiningLens::getInput (int index) const
{
    return juce::isPositiveAndBelow (index, numInputs.load()) ? inputs[(size_t) index].load() : nullptr;
}

double CombiningLens::getLongestSourceLength() const
{
    double longest = PatternLens::getLongestSourceLength();
    for (int i = 0; i < getNumInputs(); ++i)
        if (auto* lens = dynamic_cast<PatternLens*> (getInput (i)))
            longest = juce::jmax (longest, lens->getLongestSourceLength());
    return longest;
}

void CombiningLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    fetchSource (startBeat, endBeat, notes);

    auto& scratch = getScratchBuffer();
    for (int i = 0; i < getNumInputs(); ++i)
    {
        auto* input = getInput (i);
        if (input == nullptr)
            continue;
        scratch.clear();
        input->getNotesInWindow (startBeat, endBeat, scratch);
        for (auto& n : scratch)
        {
            n.metaData.setItem (ExpressiveNote::layerIndexId, i);
            notes.push_back (std::move (n));
        }
    }
    removeNotesOutsideRegions (notes);
}
} // namespace kavi
