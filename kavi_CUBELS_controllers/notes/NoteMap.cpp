#include "kavi_CUBELS_controllers/notes/NoteMap.h"

#include <cmath>

namespace kavi
{
GridNoteMap::GridNoteMap (int numColumns, int numRows, int lowest, MusicalMode modeToUse)
    : columns (juce::jmax (1, numColumns)), rows (juce::jmax (1, numRows)), lowestNote (lowest), mode (std::move (modeToUse))
{
    if (mode.numSteps == 0)
        mode = MusicalMode::chromatic;
}

std::optional<int> GridNoteMap::getNoteForCell (int cellIndex) const
{
    if (cellIndex < 0 || cellIndex >= columns * rows)
        return std::nullopt;

    const int steps = mode.numSteps;
    return lowestNote + 12 * (cellIndex / steps) + mode.steps[(size_t) (cellIndex % steps)];
}

std::optional<int> GridNoteMap::getCellForNote (int note) const
{
    for (int i = 0; i < columns * rows; ++i)
        if (getNoteForCell (i) == note)
            return i;
    return std::nullopt;
}

juce::Rectangle<float> GridNoteMap::getCellBounds (int cellIndex) const
{
    if (cellIndex < 0 || cellIndex >= columns * rows)
        return {};

    const auto cellWidth = width / (float) columns;
    const auto cellHeight = height / (float) rows;
    const auto column = cellIndex % columns;
    const auto rowFromTop = rows - 1 - cellIndex / columns;
    return { (float) column * cellWidth, (float) rowFromTop * cellHeight, cellWidth, cellHeight };
}

std::optional<int> GridNoteMap::getCellIndexAt (juce::Point<float> position) const
{
    if (width <= 0.0f || height <= 0.0f || position.x < 0.0f || position.y < 0.0f || position.x >= width || position.y >= height)
        return std::nullopt;

    const auto column = juce::jlimit (0, columns - 1, (int) (position.x / (width / (float) columns)));
    const auto rowFromTop = juce::jlimit (0, rows - 1, (int) (position.y / (height / (float) rows)));
    return (rows - 1 - rowFromTop) * columns + column;
}

std::optional<int> GridNoteMap::getNoteAt (juce::Point<float> position) const
{
    if (const auto cell = getCellIndexAt (position))
        return getNoteForCell (*cell);
    return std::nullopt;
}

juce::Rectangle<float> GridNoteMap::getCellAt (juce::Point<float> position) const
{
    if (const auto cell = getCellIndexAt (position))
        return getCellBounds (*cell);
    return {};
}

std::optional<juce::Point<float>> GridNoteMap::getNotePosition (int note, float pitch, float timbre, bool keepInsideCell) const
{
    const auto cell = getCellForNote (note);
    if (! cell.has_value())
        return std::nullopt;

    const auto bounds = getCellBounds (*cell);
    auto position = bounds.getCentre();

    // One cell to the right per semitone of bend, the timbre moves the note up.
    const auto bend = std::isfinite (pitch) ? pitch - (float) note : 0.0f;
    const auto lift = std::isfinite (timbre) ? juce::jlimit (0.0f, 1.0f, timbre) - 0.5f : 0.0f;
    position += { bend * bounds.getWidth(), -lift * bounds.getHeight() };

    const auto limits = keepInsideCell ? bounds : juce::Rectangle<float> (0.0f, 0.0f, width, height);
    return juce::Point<float> (juce::jlimit (limits.getX(), limits.getRight(), position.x),
                               juce::jlimit (limits.getY(), limits.getBottom(), position.y));
}
} // namespace kavi
