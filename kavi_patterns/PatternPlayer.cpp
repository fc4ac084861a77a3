#include "kavi_patterns/PatternPlayer.h"

#include <cmath>

namespace kavi
{
using Type = ExpressiveNote::Expression::Type;

PatternPlayer::PatternPlayer (MidiMessageScheduler& s) : scheduler (s)
{
    notes.reserve (16);
    gestureMutes.ensureStorageAllocated (128 * 3);
}

int PatternPlayer::velocityByte (float velocity)
{
    return juce::jlimit (1, 127, (int) std::lround (velocity * 127.0f));
}

int PatternPlayer::pitchWheelFor (float value)
{
    const double s = value * 48.0;
    const double position = s > 0.0 ? 8192.0 + s * 8191.0 / 48.0 : (s + 48.0) * 8192.0 / 48.0;
    return juce::jlimit (0, 16383, (int) position);
}

bool PatternPlayer::isGestureMuted (int noteNumber, Type type) const
{
    for (auto& m : gestureMutes)
        if (m.first == noteNumber && m.second == type)
            return true;
    return false;
}

void PatternPlayer::setGestureMuteSync (int noteNumber, Type type, bool mute)
{
    const std::pair<int, Type> entry { noteNumber, type };
    if (mute)
        gestureMutes.addIfNotAlreadyThere (entry);
    else
        gestureMutes.removeAllInstancesOf (entry);
}

const juce::MPENote* PatternPlayer::findLiveNote (const juce::var& expressionId) const
{
    if (expressionId.isVoid())
        return nullptr;
    const int id = (int) expressionId;
    for (auto& live : liveNotes)
        if ((int) live.noteID == id)
            return &live;
    return nullptr;
}

void PatternPlayer::addLiveExpression (double beat, int channel, const juce::MPENote& live, int muteNote, const ExpressiveNote::MetaData& metaData)
{
    if (! isGestureMuted (muteNote, Type::timbre))
        scheduler.add (beat, juce::MidiMessage::controllerEvent (channel, 74, live.timbre.as14BitInt() >> 7), metaData);
    if (! isGestureMuted (muteNote, Type::pressure))
        scheduler.add (beat, juce::MidiMessage::channelPressureChange (channel, live.pressure.as14BitInt() >> 7), metaData);
    if (! isGestureMuted (muteNote, Type::pitchbend))
        scheduler.add (beat, juce::MidiMessage::pitchWheel (channel, live.pitchbend.as14BitInt()), metaData);
}

void PatternPlayer::processBlock (int numSamples, double blockStartBeat, double tempoBpm)
{
    commandQueue.drain ([this] (const SetGestureMuteSync& c) { setGestureMuteSync (c.noteNumber, c.type, c.mute); });

    auto* lens = sourceLens.load();
    if (lens == nullptr)
        return;

    const double windowEnd = blockStartBeat + numSamples / sampleRate * tempoBpm / 60.0;
    notes.clear();
    lens->getNotesInWindow (blockStartBeat, windowEnd, notes);

    constexpr double lead = 1.0 / 128.0;
    for (auto& note : notes)
    {
        if (note.noteNumber < 0 || note.noteNumber > 127 || note.channel < 1 || note.channel > 16 || ! (note.lengthInBeats > 0.0))
            continue;

        const auto* live = findLiveNote (note.metaData.getItem (ExpressiveNote::mpeExpressionId));
        const double rel = note.startBeat - blockStartBeat;
        const int channel = scheduler.getChannelAssigner().findMidiChannelForNewNote (note.noteNumber);
        const auto onVelocity = (juce::uint8) velocityByte (note.velocityOn);
        const auto offVelocity = (juce::uint8) velocityByte (note.velocityOff);

        if (note.numDivisions >= 1)
        {
            const double d = note.lengthInBeats / note.numDivisions;
            for (int i = 0; i < note.numDivisions; ++i)
            {
                scheduler.add (rel + i * d, juce::MidiMessage::noteOn (channel, note.noteNumber, onVelocity), note.metaData);
                scheduler.add (rel + (i + 1) * d, juce::MidiMessage::noteOff (channel, note.noteNumber, offVelocity), note.metaData);
            }
        }

        if (live == nullptr)
        {
            const int timbre = juce::jlimit (0, 127, (int) std::lround (note.initialTimbre * 127.0f));
            scheduler.add (rel - lead, juce::MidiMessage::controllerEvent (channel, 74, timbre), note.metaData);
            for (auto& e : note.expressions)
            {
                if (! (e.startBeat < note.lengthInBeats))
                    break;
                const int scaled = juce::jlimit (0, 127, (int) std::lround (e.value * 127.0f));
                juce::MidiMessage m;
                switch (e.type)
                {
                    case Type::pressure: m = juce::MidiMessage::channelPressureChange (channel, scaled); break;
                    case Type::timbre: m = juce::MidiMessage::controllerEvent (channel, 74, scaled); break;
                    case Type::pitchbend: m = juce::MidiMessage::pitchWheel (channel, pitchWheelFor (e.value)); break;
                }
                scheduler.add (rel + e.startBeat, m, note.metaData);
            }
        }

        note.channel = channel;

        if (live != nullptr)
        {
            addLiveExpression (rel - lead, channel, *live, note.noteNumber, note.metaData);
            if (! isGestureMuted (note.noteNumber, Type::pitchbend))
                scheduler.add (rel + lead, juce::MidiMessage::pitchWheel (channel, live->pitchbend.as14BitInt()), note.metaData);
        }

        if (noteCallback)
        {
            auto m = juce::MidiMessage::noteOn (channel, note.noteNumber, onVelocity);
            m.setTimeStamp (note.startBeat);
            noteCallback (m, note.metaData);
        }
    }
}

void PatternPlayer::updateLiveExpression (const LiveNotes& heldNotes)
{
    liveNotes = heldNotes;
    for (size_t i = 0; i <= scheduler.highestUsedIndex && i < scheduler.slots.size(); ++i)
    {
        const auto& slot = scheduler.slots[i];
        if (MidiMessageScheduler::isFree (slot) || ! slot.message.isNoteOff (true))
            continue;
        const auto* live = findLiveNote (slot.metaData.getItem (ExpressiveNote::mpeExpressionId));
        if (live == nullptr)
            continue;
        const auto metaData = slot.metaData;
        const int channel = slot.message.getChannel();
        const auto liveCopy = *live;
        addLiveExpression (0.0, channel, liveCopy, liveCopy.initialNote, metaData);
    }
}
} // namespace kavi
