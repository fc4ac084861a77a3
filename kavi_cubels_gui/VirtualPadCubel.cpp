#include "kavi_cubels_gui/VirtualPadCubel.h"

namespace kavi
{
VirtualPadCubel::VirtualPadCubel (std::shared_ptr<NoteMap> map, MidiOutput out, int midiChannel)
    : noteMap (std::move (map)), output (std::move (out)), channel (juce::jlimit (1, 16, midiChannel))
{
}

VirtualPadCubel::~VirtualPadCubel()
{
    endAllTouches();
}

void VirtualPadCubel::touchStarted (int touchIndex, juce::Point<float> position, float velocity)
{
    if (noteMap == nullptr || heldNotes.count (touchIndex) != 0)
        return;

    const auto note = noteMap->getNoteAt (position);
    if (! note.has_value() || ! juce::isPositiveAndBelow (*note, 128))
        return;

    heldNotes[touchIndex] = *note;
    if (output)
        output (juce::MidiMessage::noteOn (channel, *note, juce::jlimit (1.0f / 127.0f, 1.0f, velocity)));
}

void VirtualPadCubel::touchMoved (int touchIndex, juce::Point<float>, float pressure)
{
    const auto it = heldNotes.find (touchIndex);
    if (it == heldNotes.end() || ! output)
        return;

    output (juce::MidiMessage::aftertouchChange (channel, it->second, juce::jlimit (0, 127, juce::roundToInt (pressure * 127.0f))));
}

void VirtualPadCubel::touchEnded (int touchIndex)
{
    const auto it = heldNotes.find (touchIndex);
    if (it == heldNotes.end())
        return;

    const auto note = it->second;
    heldNotes.erase (it);
    if (output)
        output (juce::MidiMessage::noteOff (channel, note));
}

void VirtualPadCubel::endAllTouches()
{
    while (! heldNotes.empty())
        touchEnded (heldNotes.begin()->first);
}

std::optional<int> VirtualPadCubel::getHeldNote (int touchIndex) const
{
    const auto it = heldNotes.find (touchIndex);
    return it != heldNotes.end() ? std::optional<int> (it->second) : std::nullopt;
}
} // namespace kavi
