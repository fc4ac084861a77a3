#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/PatternLenses.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kavi
{
using P = ids::Patterns;

SliceRepeatLens::SliceRepeatLens()
    : slice (P::slice, 0, "Slice", 0, 16, 1),
      sliceDivisions (P::sliceDivisions, 1, "Length", 1, 8, 1),
      division (P::division, 1, "Division", 1, 32, 1)
{
    restore (juce::ValueTree (P::SliceRepeatLens));
}

void SliceRepeatLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    appendRepeated (startBeat, endBeat, (int) slice.getFloat(), (int) sliceDivisions.getFloat(), (int) division.getFloat(), true, notes);
}

void SliceRepeatLens::appendRepeated (double startBeat, double endBeat, int sliceIndex, int lengthInSteps, int divisionValue,
                                      bool withSourceThrough, NoteList& notes)
{
    if (source == nullptr)
        return;

    const int div = juce::jmax (1, divisionValue);
    const double sliceLen = juce::jmax (1, lengthInSteps) * (1.0 / div);
    const double loop = getLongestSourceLength();
    const auto nSlices = (long long) (loop / sliceLen);
    auto& scratch = getScratchBuffer();

    const double W = endBeat - startBeat;
    for (double pos = 0.0; W > 0.0 && pos < W;)
    {
        const double t = startBeat + pos;
        const double g = t / sliceLen;
        const double frac = g - std::trunc (g + 0.0001);
        const double cycleStart = nSlices > 0 ? std::trunc (g / (double) nSlices) * (double) nSlices : 0.0;
        const double srcPos = ((double) sliceIndex + cycleStart + frac) * sliceLen;
        const double chunk = juce::jmax (1.0e-6, juce::jmin (W - pos, sliceLen - frac * sliceLen));

        scratch.clear();
        fetchSource (srcPos, srcPos + chunk, scratch);
        for (auto& n : scratch)
        {
            n.startBeat += t - srcPos;
            if (gate.applies (n.startBeat))
                notes.push_back (n);
        }
        pos += chunk;
    }

    if (withSourceThrough)
    {
        scratch.clear();
        fetchSource (startBeat, endBeat, scratch);
        removeNotesInsideRegions (scratch);
        notes.insert (notes.end(), scratch.begin(), scratch.end());
    }
}

//==============================================================================
SliceChooseLens::SliceChooseLens()
    : seed (P::seed, 250, "Seed", 1, 500, 1),
      variant (P::variant, 1, "Variant", 1, 16, 1),
      division (P::division, 1, "Division", 1, 32, 1),
      active (P::isActive, 1, "Active", 0, 1, 1)
{
    restore (juce::ValueTree (P::SliceChooseLens));
}

void SliceChooseLens::sourceChanged()
{
    innerLens.source = source;
    innerLens.sourceChanged();
}

void SliceChooseLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;
    if ((int) active.getFloat() == 0)
    {
        fetchSource (startBeat, endBeat, notes);
        return;
    }

    const double loop = getLongestSourceLength();
    if (loop <= 0.0 || endBeat <= startBeat)
        return;
    const long long n = juce::jmax (1LL, (long long) loop);

    // The choice goes straight to the inner lens as arguments: the inner
    // lens's tree is never written here, whichever thread asks.
    for (double pos = 0.0; pos < endBeat - startBeat;)
    {
        const double t = startBeat + pos;
        const long long beat = ((long long) std::trunc (t)) % n;
        const int D = (int) division.getFloat();

        juce::Random random (beat + (long long) seed.getFloat() + (long long) variant.getFloat());
        const int r1 = random.nextInt();
        const auto r2 = (juce::uint32) random.nextInt();

        static constexpr int lengths[] = { 1, 2, 4, 8 };
        const auto sliceIndex = juce::jlimit (0LL, 16LL, (long long) (r1 % n) * D);
        const int lengthSteps = lengths[((juce::uint64) r2 * 4u) >> 32];

        const double chunk = juce::jmin (endBeat - t, std::floor (t) + 1.0 - t);
        innerLens.appendRepeated (t, t + chunk, (int) sliceIndex, lengthSteps, juce::jlimit (1, 32, D), true, notes);
        pos += juce::jmax (0.00001, chunk);
    }
}

//==============================================================================
SliceRearrangeLens::SliceRearrangeLens()
    : permutation (P::permutation, 1, "Permute", 0, 256, 1),
      length (P::lengthInBeats, 8.0, "Length", 1.0, 64.0, 1.0),
      division (P::division, 1, "Division", 1, 32, 1)
{
    restore (juce::ValueTree (P::SliceRearrangeLens));
}

SliceRearrangeLens::~SliceRearrangeLens() { listenedTree.removeListener (this); }

void SliceRearrangeLens::listenToState()
{
    listenedTree.removeListener (this);
    listenedTree = state;
    listenedTree.addListener (this);
    rebuildArrangement();
}

void SliceRearrangeLens::lensParamChanged (const juce::Identifier&) { rebuildArrangement(); }

void SliceRearrangeLens::rebuildArrangement()
{
    division.refreshFromTree();
    permutation.refreshFromTree();
    const int n = juce::jlimit (1, maxSlices, (int) division.getFloatWithoutModulations());

    std::array<int, maxSlices> arrangement {};
    std::iota (arrangement.begin(), arrangement.begin() + n, 0);
    for (int p = (int) permutation.getFloatWithoutModulations(); --p >= 0;)
        std::next_permutation (arrangement.begin(), arrangement.begin() + n);

    const int idle = 1 - activeTable.load();
    for (int i = 0; i < n; ++i)
        tables[(size_t) idle][(size_t) i].store (arrangement[(size_t) i]);
    tableSizes[(size_t) idle].store (n);
    activeTable.store (idle);
}

long long SliceRearrangeLens::slotFor (long long k, int D) const noexcept
{
    if (D < 1)
        return k;
    const long long cycle = k >= 0 ? k / D : -((-k + D - 1) / D);
    const int within = (int) (k - cycle * D);

    const int table = activeTable.load();
    const int size = tableSizes[(size_t) table].load();
    int entry = within < size ? tables[(size_t) table][(size_t) within].load() : within;
    if (entry < 0 || entry >= D)
        entry = within; // a table built for another division plays that slice in place
    return cycle * D + entry;
}

void SliceRearrangeLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr || endBeat <= startBeat)
        return;
    const int D = juce::jmax (1, (int) division.getFloat());
    const double sliceLen = length.getFloat() / D;
    if (sliceLen <= 0.0)
        return;
    auto& scratch = getScratchBuffer();

    // Whole slices by index, each segment half-open, so that a note on a
    // slice boundary is fetched exactly once, from the slice it starts.
    const auto firstSlice = (long long) std::floor (startBeat / sliceLen);
    for (long long k = firstSlice;; ++k)
    {
        const double segStart = juce::jmax (startBeat, (double) k * sliceLen);
        const double segEnd = juce::jmin (endBeat, (double) (k + 1) * sliceLen);
        if (segStart >= endBeat)
            break;
        if (segEnd <= segStart)
            continue;

        const auto m = slotFor (k, juce::jmax (1, (int) division.getFloat()));
        const double srcStart = segStart + (double) (m - k) * sliceLen;
        scratch.clear();
        fetchSource (srcStart, srcStart + (segEnd - segStart), scratch);
        for (auto& n : scratch)
        {
            n.startBeat += segStart - srcStart;
            notes.push_back (n);
        }
    }
}
} // namespace kavi
