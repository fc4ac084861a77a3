#include "kavi_patterns/ActiveNotesTrackers.h"

namespace kavi
{
namespace
{
juce::MPEZoneLayout lowerZoneLayout()
{
    juce::MPEZoneLayout layout;
    layout.setLowerZone (15, 48, 2);
    return layout;
}

juce::MPEZoneLayout::Zone activeZone (const juce::MPEZoneLayout& layout)
{
    const auto lower = layout.getLowerZone();
    return lower.numMemberChannels > 0 ? lower : layout.getUpperZone();
}
} // namespace

ActiveNotesTracker::ActiveNotesTracker() { setZoneLayout (lowerZoneLayout()); }

//==============================================================================
void LatchingActiveNotesTracker::noteOn (int channel, int noteNumber, juce::MPEValue velocity)
{
    if (latchEngaged && heldKeyCount <= 0)
    {
        for (auto& n : latchedNotes)
            juce::MPEInstrument::noteOff (n.midiChannel, n.initialNote, n.noteOnVelocity);
        latchedNotes.clear();
    }
    juce::MPEInstrument::noteOn (channel, noteNumber, velocity);
    ++heldKeyCount;
}

void LatchingActiveNotesTracker::noteOff (int channel, int noteNumber, juce::MPEValue velocity)
{
    if (latchEngaged)
    {
        juce::MPENote found;
        for (int i = 0; i < getNumPlayingNotes(); ++i)
        {
            auto n = getNote (i);
            if (n.midiChannel == channel && n.initialNote == noteNumber)
            {
                found = n;
                break;
            }
        }
        if (! latchedNotes.isFull())
            latchedNotes.add (found);
        pressure (channel, velocity);
    }
    else
    {
        juce::MPEInstrument::noteOff (channel, noteNumber, velocity);
    }
    --heldKeyCount;
}

//==============================================================================
PinnedActiveNotesTracker::PinnedActiveNotesTracker()
{
    const auto layout = lowerZoneLayout();
    instrument.setZoneLayout (layout);
    remapper = std::make_unique<juce::MPEChannelRemapper> (activeZone (layout));
    channelAssigner = std::make_unique<juce::MPEChannelAssigner> (activeZone (layout));
}

const juce::MPENote* PinnedActiveNotesTracker::findPinned (int noteNumber) const
{
    for (auto& n : pinnedNotes)
        if (n.initialNote == noteNumber)
            return &n;
    return nullptr;
}

void PinnedActiveNotesTracker::pinNote (int noteNumber, juce::MPEValue velocity)
{
    if (findPinned (noteNumber) != nullptr)
        return;

    auto channel = channelAssigner->findMidiChannelForNewNote (noteNumber);
    auto on = juce::MidiMessage::noteOn (channel, noteNumber, (juce::uint8) 64);
    remapper->remapMidiChannelIfNeeded (on, 1);
    channel = on.getChannel();

    if (pinnedNotes.isFull())
        return;

    juce::MPENote note;
    note.noteID = (juce::uint16) (channel * 128 + noteNumber);
    note.midiChannel = (juce::uint8) channel;
    note.initialNote = (juce::uint8) noteNumber;
    note.noteOnVelocity = velocity;
    note.pitchbend = juce::MPEValue::centreValue();
    note.pressure = juce::MPEValue::centreValue();
    note.initialTimbre = juce::MPEValue::centreValue();
    note.timbre = juce::MPEValue::centreValue();
    note.noteOffVelocity = juce::MPEValue::minValue();
    note.keyState = juce::MPENote::keyDown;
    pinnedNotes.add (note);

    if (pinnedPlaybackEnabled)
        instrument.noteOn (channel, noteNumber, velocity);
}

void PinnedActiveNotesTracker::triggerPinnedNoteOff (const juce::MPENote& note, juce::MPEValue)
{
    auto off = juce::MidiMessage::noteOff (note.midiChannel, note.initialNote, (juce::uint8) 64);
    remapper->remapMidiChannelIfNeeded (off, 1);
    channelAssigner->noteOff (note.initialNote, -1);
    instrument.noteOff (note.midiChannel, note.initialNote, juce::MPEValue::centreValue());
}

template <typename Operation>
void PinnedActiveNotesTracker::keepingPinnedNotes (Operation&& operation)
{
    const auto copy = pinnedNotes;
    pinnedNotes.clear();
    operation();
    for (auto& n : copy)
        pinNote (n.initialNote, n.noteOnVelocity);
}

void PinnedActiveNotesTracker::setZoneLayout (juce::MPEZoneLayout layout)
{
    keepingPinnedNotes ([&] {
        remapper = std::make_unique<juce::MPEChannelRemapper> (activeZone (layout));
        channelAssigner = std::make_unique<juce::MPEChannelAssigner> (activeZone (layout));
        instrument.setZoneLayout (layout);
    });
}

void PinnedActiveNotesTracker::setMPELegacyMode (int pitchbendRange, juce::Range<int> channelRange)
{
    keepingPinnedNotes ([&] {
        channelAssigner = std::make_unique<juce::MPEChannelAssigner> (channelRange);
        instrument.enableLegacyMode (pitchbendRange, channelRange);
    });
}

void PinnedActiveNotesTracker::processNextMidiEvent (const juce::MidiMessage& message)
{
    if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        keepingPinnedNotes ([&] { instrument.releaseAllNotes(); });
        return;
    }

    const auto* pinned = message.getRawDataSize() > 1 ? findPinned (message.getRawData()[1]) : nullptr;
    auto remapped = message;
    remapper->remapMidiChannelIfNeeded (remapped, 2);

    if (pinned != nullptr && pinnedPlaybackEnabled)
    {
        if (remapped.isNoteOff (true))
        {
            instrument.pitchbend (pinned->midiChannel, pinned->pitchbend);
            instrument.pressure (pinned->midiChannel, pinned->pressure);
            instrument.timbre (pinned->midiChannel, pinned->timbre);
            return;
        }
        if (remapped.isNoteOn (false))
            return;
    }
    instrument.processNextMidiEvent (remapped);
}
} // namespace kavi
