#pragma once

// The tempo divisions of tempo-synced parameters. A beat power names a plain,
// dotted or triplet note near 2^(power - 2) whole notes: 0 is a quarter note,
// 1 a half note, -1 an eighth note.

#include <juce_core/juce_core.h>

namespace kavi::plugins
{
class TempoMapper
{
public:
    static constexpr int numDivisions = 22;

    /** "1/64 note" ... "2 note", shortest first; built once, thread-safely. */
    static const juce::StringArray& getTempoDivisions();

    /** The note text of a beat power ("1/8d note", "1/2t note", "0", "∞"). */
    static juce::String beatPowerToString (float power);

    /** -4 + 0.34 · index. */
    static float divisionToBeatPower (int index) noexcept;

    /** The length of the note that beatPowerToString names, in whole notes
        (a quarter note is 0.25). For powers between -8 and 8. */
    static float beatPowerToNoteLength (float power) noexcept;

    /** Text of a division parameter value, rounded halves to even (empty
        outside the list), and the
        index of the exactly equal entry (0 when there is none). */
    static juce::String divisionToText (float value);
    static float textToDivision (const juce::String& text);
};
} // namespace kavi::plugins
