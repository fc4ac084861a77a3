#pragma once

// The on-screen drum pad as a virtual controller: fingers (or the mouse) on
// the pad square become notes through the pads' note map.

#include "kavi_CUBELS_controllers/notes/NoteMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace kavi
{
class VirtualPadCubel
{
public:
    using MidiOutput = std::function<void (const juce::MidiMessage&)>;

    /** Notes go out on `channel` (1 to 16) through `output`. */
    VirtualPadCubel (std::shared_ptr<NoteMap> noteMap, MidiOutput output, int channel = 1);
    /** Ends every held note. */
    ~VirtualPadCubel();

    void setNoteMap (std::shared_ptr<NoteMap> newMap) { noteMap = std::move (newMap); }
    std::shared_ptr<NoteMap> getNoteMap() const { return noteMap; }

    /** A touch at a point of the note map's space, velocity 0 to 1. A touch
        outside the map, or one already held, plays nothing. */
    void touchStarted (int touchIndex, juce::Point<float> position, float velocity);
    /** Pressure (0 to 1) of a held touch, as polyphonic aftertouch. A touch
        keeps its note wherever it moves. */
    void touchMoved (int touchIndex, juce::Point<float> position, float pressure);
    void touchEnded (int touchIndex);
    void endAllTouches();

    /** The note a held touch plays. */
    std::optional<int> getHeldNote (int touchIndex) const;
    int getNumHeldTouches() const noexcept { return (int) heldNotes.size(); }

private:
    std::shared_ptr<NoteMap> noteMap;
    MidiOutput output;
    int channel;
    std::map<int, int> heldNotes;
};
} // namespace kavi
