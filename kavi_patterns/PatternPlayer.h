#pragma once

// Turns a lens's notes into timed MIDI in the owner's scheduler: note-ons
// and note-offs, initial timbre, expression points, or the expression of a
// held live note the generated note is bound to.

#include "kavi_patterns/CommandQueue.h"
#include "kavi_patterns/MidiMessageScheduler.h"
#include "kavi_patterns/PatternLens.h"

namespace kavi
{
struct SetGestureMuteSync
{
    int noteNumber = 0;
    ExpressiveNote::Expression::Type type = ExpressiveNote::Expression::Type::timbre;
    bool mute = false;
};

class PatternPlayer
{
public:
    explicit PatternPlayer (MidiMessageScheduler& scheduler);

    void processBlock (int numSamples, double blockStartBeat, double tempoBpm);
    void updateLiveExpression (const LiveNotes& heldNotes);
    void setGestureMuteSync (int noteNumber, ExpressiveNote::Expression::Type type, bool mute);
    bool isGestureMuted (int noteNumber, ExpressiveNote::Expression::Type type) const;

    static int velocityByte (float velocity);
    static int pitchWheelFor (float value);

    std::function<void (juce::MidiMessage, ExpressiveNote::MetaData)> noteCallback;
    double sampleRate = 44100.0;
    std::atomic<PatternLens*> sourceLens { nullptr };
    MidiMessageScheduler& scheduler;
    NoteList notes;
    LiveNotes liveNotes;
    juce::Array<std::pair<int, ExpressiveNote::Expression::Type>> gestureMutes;
    CommandQueue<SetGestureMuteSync> commandQueue { 100 };

private:
    const juce::MPENote* findLiveNote (const juce::var& expressionId) const;
    void addLiveExpression (double beat, int channel, const juce::MPENote& live, int muteNote, const ExpressiveNote::MetaData& metaData);
};
} // namespace kavi
