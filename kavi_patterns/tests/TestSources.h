#pragma once

#include "kavi_patterns/PatternLenses.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kavi::test
{
/** A source that plays a fixed list of notes, each within [start, end). */
class ListSource : public PatternLens, public DefiniteLength
{
public:
    explicit ListSource (NoteList list = {}, double loop = 0.0) : all (std::move (list)), loopLength (loop)
    {
        restore (juce::ValueTree ("ListSource"));
    }

    void getNotesInWindow (double s, double e, NoteList& notes) override
    {
        ++calls;
        for (auto& n : all)
            if (n.startBeat >= s && n.startBeat < e)
                notes.push_back (n);
    }
    std::vector<PatternParamBase*> getAllParams() override { return {}; }
    const DefiniteLength* getDefiniteLength() const override { return loopLength > 0.0 ? this : nullptr; }
    double getLengthInBeats() const override { return loopLength; }

    NoteList all;
    double loopLength;
    int calls = 0;
};

inline ExpressiveNote note (double start, int number = 60, double length = 0.25, float velocity = 0.5f)
{
    ExpressiveNote n;
    n.startBeat = start;
    n.noteNumber = number;
    n.lengthInBeats = length;
    n.velocityOn = velocity;
    return n;
}

inline std::vector<double> starts (const NoteList& notes)
{
    std::vector<double> s;
    for (auto& n : notes)
        s.push_back (n.startBeat);
    return s;
}

inline std::vector<int> numbers (const NoteList& notes)
{
    std::vector<int> s;
    for (auto& n : notes)
        s.push_back (n.noteNumber);
    return s;
}

/** Delivers what is posted to the message thread within the given time. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Sets a parameter's stored value through its tree. */
template <typename T>
void set (PatternParameter<T>& p, T value) { p.setValue (value); }
} // namespace kavi::test
