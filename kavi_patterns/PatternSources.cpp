#include "kavi_patterns/PatternSources.h"

#include "kavi_patterns/PatternIds.h"

#include <cmath>

namespace kavi
{
using P = ids::Patterns;

namespace
{
long long floorMod (long long a, long long n) { return ((a % n) + n) % n; }

/** Step indices j with startBeat <= j / stepsPerBeat < endBeat. Both windows
    that share a boundary compute its index the same way, so a step on the
    boundary belongs to exactly one of them. */
std::pair<long long, long long> stepRange (double startBeat, double endBeat, double stepsPerBeat)
{
    return { (long long) std::ceil (startBeat * stepsPerBeat), (long long) std::ceil (endBeat * stepsPerBeat) };
}

void appendIndexSuffix (PatternParamBase& p, int index, bool checkDisplayName)
{
    const auto suffix = juce::String (index);
    const auto alreadyThere = checkDisplayName ? p.name.endsWith (suffix) : p.getPropertyID().toString().endsWith (suffix);
    if (alreadyThere)
        return;
    p.changePropertyId (juce::Identifier (p.getPropertyID().toString() + suffix));
    p.name << suffix;
}
} // namespace

//==============================================================================
LoopingNotePattern::LoopingNotePattern() : length (P::lengthInBeats, 8.0, "Length", 1.0, 64.0, 1.0)
{
    restore (juce::ValueTree (P::LoopingNotePattern));
}

std::vector<PatternParamBase*> LoopingNotePattern::getAllParams() { return { &clipStartOffset, &length, &transpose }; }

LimitedArray<NotesClipHolder*, 16> LoopingNotePattern::getNotesClips()
{
    LimitedArray<NotesClipHolder*, 16> holders;
    holders.add (this);
    return holders;
}

void LoopingNotePattern::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    fetchSource (startBeat, endBeat, notes);
    appendLoopedNotes (startBeat, endBeat, notes);
}

void LoopingNotePattern::appendLoopedNotes (double startBeat, double endBeat, NoteList& notes, int* firstIndex)
{
    if (firstIndex != nullptr)
        *firstIndex = -1;

    clip.takeNewNotesIfReady();
    const auto& list = clip.notes;
    const double L = length.getFloat();
    const double o = clipStartOffset.getFloat();
    if (list.empty() || L <= 0.0)
        return;

    const int shift = (int) transpose.getFloat();
    double base = std::floor (startBeat / L) * L;
    double u = startBeat - base;
    double v = u + (endBeat - startBeat);

    size_t i = 0;
    for (;;)
    {
        const auto& clipNote = list[i];
        const double w = clipNote.startBeat + o;
        if (w >= v)
            break; // the window's end is exclusive

        if (w >= u && gate.applies (w))
        {
            if (firstIndex != nullptr && *firstIndex < 0)
                *firstIndex = (int) i;
            notes.push_back (clipNote);
            auto& n = notes.back();
            n.startBeat = w + base;
            n.noteNumber += shift;
            n.metaData.setItem (ExpressiveNote::loopIndexId, (w + base - clipNote.startBeat) / L);
        }

        ++i;
        if (i >= list.size() || list[i].startBeat >= L)
        {
            i = 0;
            u -= L;
            v -= L;
            base += L;
        }
    }
}

//==============================================================================
GrooveKitPatterns::GrooveKitPatterns()
    : length (P::lengthInBeats, 8.0, "Overall length", 1.0, 64.0, 1.0),
      numLoops (P::numLoops, 4, "Num clips", 1, 16, 1),
      selector (P::selector, 0.0f, "Clip select", 0.0f, 1.0f, 0.01f, [this] (double v) { return normalisedSelector (v); })
{
    for (size_t i = 0; i < clips.capacity; ++i)
        clips.addInPlace();
    restore (juce::ValueTree (P::GrooveKitPatterns));
}

std::vector<PatternParamBase*> GrooveKitPatterns::getAllParams()
{
    std::vector<PatternParamBase*> params { &selector, &numLoops, &length };
    for (size_t i = 0; i < clips.size(); ++i)
    {
        auto& c = clips[i];
        for (auto* p : std::initializer_list<PatternParamBase*> { &c.clipStartOffset, &c.length, &c.transpose })
        {
            appendIndexSuffix (*p, (int) i, false);
            params.push_back (p);
        }
    }
    return params;
}

int GrooveKitPatterns::getSelectedClipIndex() const
{
    const int n = (int) numLoops.getFloat();
    int i = juce::jmin ((int) ((float) n * selector.getFloat()), n - 1);
    return juce::jlimit (0, (int) clips.size() - 1, i);
}

juce::String GrooveKitPatterns::normalisedSelector (double value) const
{
    const int n = (int) numLoops.getFloat();
    return juce::String (juce::jmin ((int) (value * n), n - 1));
}

NotesClipHolder* GrooveKitPatterns::getActiveNotesClip()
{
    return clips.isEmpty() ? nullptr : &clips[(size_t) getSelectedClipIndex()];
}

LimitedArray<NotesClipHolder*, 16> GrooveKitPatterns::getNotesClips()
{
    LimitedArray<NotesClipHolder*, 16> holders;
    for (auto& c : clips)
        holders.add (&c);
    return holders;
}

void GrooveKitPatterns::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    fetchSource (startBeat, endBeat, notes);
    if (clips.isEmpty())
        return;

    auto& scratch = getScratchBuffer();
    scratch.clear();
    clips[(size_t) getSelectedClipIndex()].getNotesInWindow (startBeat, endBeat, scratch);
    for (auto& n : scratch)
        if (gate.applies (n.startBeat))
            notes.push_back (n);
}

//==============================================================================
MetroPattern::StepParams::StepParams()
    : noteNumber (P::noteNumber, 0, "Note Num", 0, 12, 1),
      numSteps (P::numSteps, 1, "Steps", 1, 8, 1),
      stepBehaviour (P::stepBehaviour, 0, "Behaviour", 0, 3, 1)
{
}

MetroPattern::MetroPattern()
    : baseNote (P::noteNumber, 48, "Base Note", 0, 127, 1),
      division (P::division, 4, "Division", 1, 16, 1)
{
    restore (juce::ValueTree (P::MetroPattern));
}

std::vector<PatternParamBase*> MetroPattern::getAllParams()
{
    std::vector<PatternParamBase*> params { &baseNote, &division };
    for (int s = 0; s < (int) stages.size(); ++s)
    {
        auto& stage = stages[(size_t) s];
        for (auto* p : std::initializer_list<PatternParamBase*> { &stage.noteNumber, &stage.numSteps, &stage.stepBehaviour })
        {
            appendIndexSuffix (*p, s, true);
            params.push_back (p);
        }
    }
    return params;
}

double MetroPattern::getLengthInBeats() const
{
    int total = 0;
    for (auto& s : stages)
        total += (int) s.numSteps.getFloat();
    const int d = (int) division.getFloat();
    return d > 0 ? (double) total / d : 0.0;
}

void MetroPattern::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    fetchSource (startBeat, endBeat, notes);

    const int d = (int) division.getFloat();
    if (d < 1 || ! (endBeat > startBeat))
        return;

    int totalSteps = 0;
    std::array<int, 8> stageSteps {};
    for (size_t g = 0; g < stages.size(); ++g)
        totalSteps += (stageSteps[g] = (int) stages[g].numSteps.getFloat());
    if (totalSteps <= 0)
        return;

    const double step = 1.0 / d;
    const auto [first, last] = stepRange (startBeat, endBeat, (double) d);
    for (long long j = first; j < last; ++j)
    {
        const double t = (double) j / d;
        const auto J = (int) floorMod (j, totalSteps);

        size_t g = 0;
        int c = 0;
        while (g < stages.size() && J >= c + stageSteps[g])
            c += stageSteps[g++];
        if (g >= stages.size())
            g = 0, c = 0;

        if (! gate.applies (t))
            continue;

        auto& stage = stages[g];
        const int behaviour = (int) stage.stepBehaviour.getFloat();
        double noteLength = 0.5 * step;
        if (behaviour == 0)
        {
        }
        else if ((behaviour == 1 || behaviour == 2) && J == c)
        {
            if (behaviour == 2)
                noteLength = stageSteps[g] * step;
        }
        else
            continue;

        ExpressiveNote n;
        n.noteNumber = (int) baseNote.getFloat() + (int) stage.noteNumber.getFloat();
        n.startBeat = t;
        n.lengthInBeats = noteLength;
        notes.push_back (std::move (n));
    }
}

//==============================================================================
EuclidPattern::EuclidPattern()
    : numSteps (P::numSteps, 16, "Steps", 2, 32, 1),
      numHits (P::numHits, 5, "Hits", 0, 32, 1),
      offset (P::offset, 0, "Offset", 0, 32, 1),
      noteNumber (P::noteNumber, 16, "Note", 0, 127, 1),
      channel (P::channel, 1, "Channel", 0, 127, 1),
      velocity (P::velocityOn, 0.5f, "Velocity", 0.0f, 1.0f, 0.05f),
      noteLength (P::noteLength, 1.0f, "Note len", 0.01f, 1.0f, 0.01f),
      patternLength (P::lengthInBeats, 8.0, "Pattern len", 1.0, 32.0, 1.0)
{
    restore (juce::ValueTree (P::EuclidPattern));
}

std::vector<PatternParamBase*> EuclidPattern::getAllParams()
{
    return { &numHits, &offset, &numSteps, &noteNumber, &channel, &patternLength, &velocity, &noteLength };
}

std::vector<PatternParamBase*> EuclidPattern::getParamsForUI()
{
    return { &numHits, &offset, &numSteps, &patternLength, &noteNumber, &noteLength, &velocity };
}

void EuclidPattern::getNotesInWindow (double startBeat, double endBeat, NoteList& notes)
{
    fetchSource (startBeat, endBeat, notes);

    const int n = (int) numSteps.getFloat();
    const double len = patternLength.getFloat();
    const int hits = (int) numHits.getFloat();
    if (n < 1 || len <= 0.0 || hits == 0)
        return;

    const double r = n / len;
    const double s = 1.0 / r;
    const int note = (int) noteNumber.getFloat();
    const auto [first, last] = stepRange (startBeat, endBeat, r);
    for (long long j = first; j < last; ++j)
    {
        const double p = (double) j / r;
        if (! gate.applies (p) || ! HitRule::isHit (n, hits, (int) offset.getFloat(), j))
            continue;

        bool duplicate = false;
        for (auto& other : notes)
            if (other.noteNumber == note && std::abs (other.startBeat - p) <= 0.001)
            {
                duplicate = true;
                break;
            }
        if (duplicate)
            continue;

        ExpressiveNote e;
        e.channel = (int) channel.getFloat();
        e.noteNumber = note;
        e.velocityOn = juce::jlimit (0.0f, 1.0f, velocity.getFloat());
        e.startBeat = p;
        e.lengthInBeats = (double) (float) (noteLength.getFloat() * s);
        notes.push_back (std::move (e));
    }
}

//==============================================================================
const juce::Identifier SimplifiedEuclidPattern::dotted { "Dotted" };
const juce::Identifier SimplifiedEuclidPattern::straight { "Straight" };
const juce::Identifier SimplifiedEuclidPattern::triplet { "Triplet" };

const juce::Array<juce::Identifier>& SimplifiedEuclidPattern::getTupletOptions()
{
    static const juce::Array<juce::Identifier> options { dotted, straight, triplet };
    return options;
}

SimplifiedEuclidPattern::SimplifiedEuclidPattern()
    : division (P::division, 16, "Division", 2, 32, 1),
      tuplet (P::tuplet, "Tuplet", getTupletOptions(), 2)
{
    restore (juce::ValueTree (P::SimplifiedEuclidPattern));
}

SimplifiedEuclidPattern::~SimplifiedEuclidPattern() { listenedTree.removeListener (this); }

void SimplifiedEuclidPattern::listenToState()
{
    listenedTree.removeListener (this);
    listenedTree = state;
    listenedTree.addListener (this);
    lensParamChanged ({});
}

std::vector<PatternParamBase*> SimplifiedEuclidPattern::getAllParams()
{
    return { &inner.numHits, &inner.offset, &division, &tuplet, &inner.noteNumber, &inner.velocity, &inner.noteLength, &inner.channel };
}

std::vector<PatternParamBase*> SimplifiedEuclidPattern::getParamsForUI()
{
    return { &inner.numHits, &inner.offset, &tuplet, &division, &inner.noteNumber, &inner.velocity, &inner.noteLength };
}

void SimplifiedEuclidPattern::sourceChanged()
{
    inner.source = source;
    inner.sourceChanged();
}

std::pair<int, double> SimplifiedEuclidPattern::getStepsAndLength (int divisionValue, int tupletIndex)
{
    unsigned v = (unsigned) juce::jmax (1, divisionValue) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    const int e = (int) (v + 1u);
    const int div = juce::jmax (1, divisionValue);
    int d = (e - div <= div - e / 2) ? e : e / 2;
    d = juce::jlimit (2, 32, d);

    double length = (double) ((1.0f / (float) d) * 16.0f * 4.0f);
    int steps = 16;
    if (tupletIndex == 0)
        length *= 1.5;
    else if (tupletIndex == 2)
        steps = 24;
    return { steps, length };
}

void SimplifiedEuclidPattern::lensParamChanged (const juce::Identifier&)
{
    division.refreshFromTree();
    tuplet.refreshFromTree();
    const auto [steps, length] = getStepsAndLength ((int) division.getFloat(), (int) tuplet.getFloat() - 1);
    const auto roundedLength = std::round (length);

    auto innerTree = inner.state;
    if (! innerTree.hasProperty (P::numSteps) || (int) innerTree[P::numSteps] != steps)
        inner.numSteps.setValue (steps);
    if (! innerTree.hasProperty (P::lengthInBeats) || (double) innerTree[P::lengthInBeats] != roundedLength)
        inner.patternLength.setValue (roundedLength);
}
} // namespace kavi
