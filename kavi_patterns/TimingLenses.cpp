#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/PatternLenses.h"

#include <algorithm>
#include <cmath>

namespace kavi
{
using P = ids::Patterns;

namespace
{
bool inWindow (double beat, double startBeat, double endBeat) { return beat >= startBeat && beat < endBeat; }
} // namespace

//==============================================================================
DelayLens::DelayLens()
    : taps (P::taps, 3, "Taps", -12, 12, 1),
      division (P::division, 4, "Division", 1, 16, 1),
      fade (P::fadeMultiplier, 0.5f, "Fade", 0.0f, 1.0f, 0.05f),
      noteLength (P::noteLength, 0.0f, "Note Len", 0.0f, 4.0f, 0.025f),
      transpose (P::transpose, 0, "Transpose", -24, 24, 1)
{
    restore (juce::ValueTree (P::DelayLens));
}

void DelayLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;
    fetchSource (startBeat, endBeat, notes);

    const int t = (int) taps.getFloat();
    const int n = std::abs (t);
    if (n == 0)
        return;

    const int d = juce::jmax (1, (int) division.getFloat());
    const double step = (t > 0 ? -1.0 : 1.0) / d;
    auto& scratch = getScratchBuffer();

    for (int k = 1; k <= n; ++k)
    {
        const double shift = k * step;
        scratch.clear();
        fetchSource (startBeat + shift, endBeat + shift, scratch);
        for (auto& echo : scratch)
        {
            echo.startBeat -= shift;
            echo.noteNumber += (int) transpose.getFloat();
            if (! inWindow (echo.startBeat, startBeat, endBeat) || ! gate.applies (echo.startBeat))
                continue;

            const bool sounding = std::any_of (notes.begin(), notes.end(), [&] (const ExpressiveNote& other) {
                return other.noteNumber == echo.noteNumber && other.startBeat <= echo.startBeat
                       && echo.startBeat < juce::jmax (other.startBeat + other.lengthInBeats, other.startBeat);
            });
            if (sounding)
                continue;

            const auto fixedLength = noteLength.getFloat();
            double len = fixedLength > 0.0f ? (double) fixedLength : echo.lengthInBeats;
            if (! (k == n && t > 0))
                len = juce::jmin (len, 1.0 / d);
            echo.lengthInBeats = len;
            echo.velocityOn *= std::pow (fade.getFloat(), (float) k);
            echo.noteUid = juce::Uuid();
            notes.push_back (std::move (echo));
        }
    }
}

//==============================================================================
ShuffleLens::ShuffleLens()
    : swing (P::swingFeel, 0.5f, "Swing", 0.0f, 1.0f, 0.05f),
      division (P::division, 4, "Division", 1, 8, 1)
{
    restore (juce::ValueTree (P::ShuffleLens));
}

void ShuffleLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;

    const int d = juce::jmax (1, (int) division.getFloat());
    const double pair = 2.0 / d;
    const double offBeat = 1.0 / d;
    const double shift = swing.getFloat() * (1.0 / d - 1.0 / (1.5 * d));

    auto& scratch = getScratchBuffer();
    scratch.clear();
    fetchSource (startBeat - shift, endBeat, scratch);
    for (auto& n : scratch)
    {
        const double phase = n.startBeat - std::floor (n.startBeat / pair) * pair;
        if (phase == offBeat && gate.applies (n.startBeat + shift))
        {
            n.startBeat += shift;
            n.lengthInBeats -= shift;
            if (inWindow (n.startBeat, startBeat, endBeat))
                notes.push_back (n);
        }
        else if (inWindow (n.startBeat, startBeat, endBeat))
            notes.push_back (n);
    }
}

//==============================================================================
LegatoLens::LegatoLens (NoRestore)
    : threshold (P::threshold, 0.05f, "Threshold", 0.05f, 8.0f, 0.05f),
      lookahead (P::length, 4.0f, "Max Lookahead", 0.0125f, 32.0f, 0.125f),
      gap (P::gap, 0.015f, "Gap", 0.0f, 0.25f, 0.001f),
      active (P::isActive, 1, "Active", 0, 1, 1)
{
    rule = [this] (ExpressiveNote& n, const ExpressiveNote& f) { return legatoRule (n, f); };
}

LegatoLens::LegatoLens() : LegatoLens (NoRestore {})
{
    restore (juce::ValueTree (P::LegatoLens));
}

bool LegatoLens::legatoRule (ExpressiveNote& note, const ExpressiveNote& following) const
{
    const double diff = following.startBeat - note.startBeat;
    if (threshold.getFloat() > diff)
        return false;
    note.lengthInBeats = diff - gap.getFloat();
    return true;
}

void LegatoLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;
    if ((int) active.getFloat() == 0 || ! rule)
    {
        fetchSource (startBeat, endBeat, notes);
        return;
    }

    NoteList list;
    fetchSource (startBeat, endBeat, list);
    if (list.empty())
        return;
    fetchSource (endBeat, endBeat + lookahead.getFloat(), list);
    std::sort (list.begin(), list.end(), NoteOps::startsFirst);

    for (size_t i = 0; i < list.size(); ++i)
    {
        auto& note = list[i];
        if (! inWindow (note.startBeat, startBeat, endBeat))
            break;
        for (size_t j = i + 1; j < list.size(); ++j)
            if (rule (note, list[j]))
                break;
        if (note.lengthInBeats > 0.0)
            notes.push_back (note);
    }
}

OverlapGuardLens::OverlapGuardLens() : LegatoLens (NoRestore {}), global (P::global, 0, "Global", 0, 1, 1)
{
    restore (juce::ValueTree (P::OverlapGuardLens));
    rule = [this] (ExpressiveNote& n, const ExpressiveNote& f) { return overlapRule (n, f); };
}

bool OverlapGuardLens::overlapRule (ExpressiveNote& note, const ExpressiveNote& following) const
{
    const double diff = following.startBeat - note.startBeat;
    if ((int) global.getFloat() != 0)
    {
        if (threshold.getFloat() > diff)
            return false;
    }
    else if (following.noteNumber != note.noteNumber)
        return false;

    note.lengthInBeats = juce::jmin (diff - 0.01, note.lengthInBeats);
    return true;
}

//==============================================================================
HumaniseLens::HumaniseLens()
    : position (P::position, 0.02, "Position", 0.0, 0.25, 0.001),
      length (P::length, 0.0, "Length", 0.0, 0.5, 0.01),
      velocity (P::fadeMultiplier, 0.1, "Velocity", 0.0, 1.0, 0.01)
{
    restore (juce::ValueTree (P::HumaniseLens));
}

void HumaniseLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;

    const double loop = getLongestSourceLength();
    const double pos = position.getFloat();
    auto& scratch = getScratchBuffer();
    scratch.clear();
    fetchSource (startBeat - pos, endBeat + pos, scratch);

    for (auto& n : scratch)
    {
        const juce::int64 seed = (juce::int64) n.noteNumber + (juce::int64) (n.startBeat * 50.0) + 1000000;
        juce::Random random (seed);
        random.nextInt();
        const double r1 = 2.0 * random.nextDouble() - 1.0;
        const double r2 = 2.0 * random.nextDouble() - 1.0;
        const double r3 = 2.0 * random.nextDouble() - 1.0;

        double newStart = n.startBeat + pos * r1;
        if (loop > 0.0 && n.startBeat - std::floor (n.startBeat / loop) * loop < 0.025)
            newStart = n.startBeat;
        if (! inWindow (newStart, startBeat, endBeat))
            continue;

        n.startBeat = newStart;
        n.velocityOn = juce::jlimit (0.0f, 1.0f, (float) (n.velocityOn + velocity.getFloat() * r2));
        n.lengthInBeats = juce::jmax (n.lengthInBeats + length.getFloat() * r3, 0.01);
        notes.push_back (n);
    }
}

//==============================================================================
QuantiseTimeLens::QuantiseTimeLens()
    : noteOnStrength (P::noteOnStrength, 1.0f, "Note On", 0.0f, 1.0f, 0.01f),
      noteOffStrength (P::noteOffStrength, 0.0f, "Note Off", 0.0f, 1.0f, 0.01f),
      division (P::division, 4, "Division", 1, 16, 1),
      active (P::isActive, 1, "Active", 0, 1, 1)
{
    restore (juce::ValueTree (P::QuantiseTimeLens));
}

void QuantiseTimeLens::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    if (source == nullptr)
        return;

    const double on = noteOnStrength.getFloat();
    const double off = noteOffStrength.getFloat();
    const double step = 1.0 / juce::jmax (1, (int) division.getFloat());
    auto& scratch = getScratchBuffer();
    scratch.clear();
    fetchSource (startBeat - on * step, endBeat + on * step, scratch);

    auto nearestOnGrid = [] (double x, double g) {
        const double down = std::floor (x * g) / g;
        const double up = std::ceil (x * g) / g;
        return x - down < up - x ? down : up;
    };

    for (auto& n : scratch)
    {
        const double g = juce::jmax (1, (int) division.getFloat());
        const double nearest = nearestOnGrid (n.startBeat, g);
        const double newStart = nearest + (1.0 - on) * (n.startBeat - nearest);
        if (! inWindow (newStart, startBeat, endBeat))
            continue;

        const double q = juce::jmax (nearestOnGrid (n.lengthInBeats, g), step);
        n.startBeat = newStart;
        n.lengthInBeats = q + (1.0 - off) * (n.lengthInBeats - q);
        notes.push_back (n);
    }
}
} // namespace kavi
