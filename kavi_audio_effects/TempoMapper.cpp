#include "kavi_audio_effects/TempoMapper.h"

#include "kavi_audio_effects/ModdableParameter.h"

#include <cmath>
#include <cstdlib>

namespace kavi::plugins
{
namespace
{
int roundHalfAwayFromZero (float x) noexcept
{
    return (int) (x >= 0.0f ? x + 0.5f : x - 0.5f);
}

struct Note
{
    int exponent = 0; // of 2, in whole notes
    int tuplet = 0;   // 1 triplet, -1 dotted, 0 plain
};

Note noteOf (float power) noexcept
{
    const float x = power - 2.0f;
    Note note;
    note.exponent = roundHalfAwayFromZero (x);
    const int e = roundHalfAwayFromZero (3.0f * (x - (float) note.exponent));
    if (e == 1)
    {
        note.tuplet = 1;
        ++note.exponent;
    }
    else if (e == -1)
    {
        note.tuplet = -1;
        --note.exponent;
    }
    return note;
}

int powerOfTwo (int exponent) noexcept
{
    return (int) std::lround (std::exp2 ((double) std::abs (exponent)));
}
} // namespace

const juce::StringArray& TempoMapper::getTempoDivisions()
{
    static const juce::StringArray divisions = []
    {
        juce::StringArray list;
        for (int i = 0; i < numDivisions; ++i)
            list.add (beatPowerToString (divisionToBeatPower (i)));
        return list;
    }();
    return divisions;
}

juce::String TempoMapper::beatPowerToString (float power)
{
    if (power <= -8.0f)
        return "0";
    if (power >= 8.0f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

    const auto note = noteOf (power);
    const juce::String prefix = note.exponent < 0 ? "1/" : "";
    const juce::String suffix = note.tuplet == 1 ? "t" : note.tuplet == -1 ? "d" : "";
    return prefix + juce::String (powerOfTwo (note.exponent)) + suffix + " note";
}

float TempoMapper::divisionToBeatPower (int index) noexcept
{
    return (float) index * 0.34f + -4.0f;
}

float TempoMapper::beatPowerToNoteLength (float power) noexcept
{
    const auto note = noteOf (power);
    const float factor = note.tuplet == 1 ? 2.0f / 3.0f : note.tuplet == -1 ? 1.5f : 1.0f;
    const auto n = (float) powerOfTwo (note.exponent);
    return note.exponent >= 0 ? factor * n : factor / n;
}

juce::String TempoMapper::divisionToText (float value)
{
    const auto& divisions = getTempoDivisions();
    const auto index = parameterText::roundHalfEven (value);
    return juce::isPositiveAndBelow (index, divisions.size()) ? divisions[index] : juce::String();
}

float TempoMapper::textToDivision (const juce::String& text)
{
    return (float) juce::jmax (0, getTempoDivisions().indexOf (text));
}
} // namespace kavi::plugins
