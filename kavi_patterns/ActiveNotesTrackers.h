#pragma once

// Which notes the player holds on the MPE controller: tracked, latched, or
// pinned so they keep sounding after the key is released.

#include "kavi_patterns/LimitedArray.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace kavi
{
class ActiveNotesTracker : public juce::MPEInstrument
{
public:
    ActiveNotesTracker();
};

class ActiveNotesListener : public juce::MPEInstrument::Listener
{
public:
    explicit ActiveNotesListener (std::function<void (const juce::MPENote&, bool)> f = {}) : function (std::move (f)) {}

    void noteAdded (juce::MPENote note) override
    {
        if (function)
            function (note, true);
    }
    void noteReleased (juce::MPENote note) override
    {
        if (function)
            function (note, false);
    }

    std::function<void (const juce::MPENote&, bool)> function;
};

class LatchingActiveNotesTracker : public ActiveNotesTracker
{
public:
    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOnVelocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue midiNoteOffVelocity) override;

    LimitedArray<juce::MPENote, 24> latchedNotes;
    int heldKeyCount = 0;
    bool latchEngaged = false;
};

class PinnedActiveNotesTracker
{
public:
    PinnedActiveNotesTracker();

    void pinNote (int noteNumber, juce::MPEValue velocity);
    void triggerPinnedNoteOff (const juce::MPENote& note, juce::MPEValue velocity);
    void setZoneLayout (juce::MPEZoneLayout layout);
    void setMPELegacyMode (int pitchbendRange, juce::Range<int> channelRange);
    void processNextMidiEvent (const juce::MidiMessage& message);

    bool pinnedPlaybackEnabled = false;
    LimitedArray<juce::MPENote, 24> pinnedNotes;
    juce::MPEInstrument instrument;
    std::unique_ptr<juce::MPEChannelRemapper> remapper;
    std::unique_ptr<juce::MPEChannelAssigner> channelAssigner;

private:
    template <typename Operation>
    void keepingPinnedNotes (Operation&& operation);
    const juce::MPENote* findPinned (int noteNumber) const;
};
} // namespace kavi
