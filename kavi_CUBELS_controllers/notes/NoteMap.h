#pragma once

// Where notes sit on a surface of pads: used by the on-screen pad to find the
// note under a finger and by the played-note overlay to place its markers.

#include "kavi_CUBELS_controllers/MusicalMode.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace kavi
{
/** A map between notes and positions in a width x height space, (0, 0) at
    the top left. */
class NoteMap
{
public:
    virtual ~NoteMap() = default;

    /** Where the note sits for the given pitch (note number plus pitch bend in
        semitones) and timbre (0 to 1, 0.5 in the middle); nothing when the
        note is not on the map. With keepInsideCell the position never leaves
        the note's own cell; otherwise the pitch may carry it across the map. */
    virtual std::optional<juce::Point<float>> getNotePosition (int note, float pitch, float timbre, bool keepInsideCell) const = 0;

    /** The note of the cell under the point; nothing outside the map. */
    virtual std::optional<int> getNoteAt (juce::Point<float> position) const = 0;

    /** The area of the cell under the point; empty outside the map. */
    virtual juce::Rectangle<float> getCellAt (juce::Point<float> position) const = 0;

    void setSize (float newWidth, float newHeight)
    {
        width = juce::jmax (0.0f, newWidth);
        height = juce::jmax (0.0f, newHeight);
    }
    float getWidth() const noexcept { return width; }
    float getHeight() const noexcept { return height; }

protected:
    float width = 0.0f, height = 0.0f;
};

/** A grid of columns x rows pads, the first row at the bottom, carrying the
    notes of a musical mode upwards from its lowest note: cell i (counted
    from the bottom-left, left to right, then upwards) plays the mode's degree
    i mod steps, i / steps octaves above the lowest note. */
class GridNoteMap : public NoteMap
{
public:
    GridNoteMap (int columns, int rows, int lowestNote, MusicalMode mode);

    std::optional<juce::Point<float>> getNotePosition (int note, float pitch, float timbre, bool keepInsideCell) const override;
    std::optional<int> getNoteAt (juce::Point<float> position) const override;
    juce::Rectangle<float> getCellAt (juce::Point<float> position) const override;

    /** The note of cell i (bottom-left first); nothing outside the grid. */
    std::optional<int> getNoteForCell (int cellIndex) const;
    /** The first cell carrying the note, if any. */
    std::optional<int> getCellForNote (int note) const;
    juce::Rectangle<float> getCellBounds (int cellIndex) const;

    int getNumColumns() const noexcept { return columns; }
    int getNumRows() const noexcept { return rows; }
    const MusicalMode& getMode() const noexcept { return mode; }

private:
    std::optional<int> getCellIndexAt (juce::Point<float> position) const;

    int columns, rows, lowestNote;
    MusicalMode mode;
};

/** The drum pads' map: 4 x 4 chromatic cells from the lowest pad note, so
    that pad i carries lowestNote + i. */
class OmbrelithNoteMap : public GridNoteMap
{
public:
    explicit OmbrelithNoteMap (int lowestNote = 36) : GridNoteMap (4, 4, lowestNote, MusicalMode::chromatic) {}
};
} // namespace kavi
