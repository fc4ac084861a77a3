#include "kavi_audio_effects/rhythmGate/RhythmGatePatterns.h"

namespace kavi::rhythmGate
{
namespace
{
Patterns makePatterns()
{
    static const char* const texts[] = {
        "X.", "X...", "..X.", "....X...", "XX.", "X.X..", "X..X..", "XXX.", "X.X.X", "X.X.X.", "X..X..X.",
        "X..X..X...", "X...X...X..", "X....X....X...", "XXXX.", "X.X.X.X", "X.X.X.X..", "X..X..X..X.",
        "X...X...X..X..", "XXXXX.", "X.XX.XX", "X.XX.XX.", "X.X.X.X.X", "X.X.X.X.X..", "X..X.X..X.X.",
        "X..X.X..X.X..", "X..X..X..X..X...", "XXXXXX.", "X.X.X.X.X.X..", "XXXXXXX.", "X.XXX.XXX",
        "X.XX.XX.XX", "X.XX.X.XX.X.", "X.X.X.X.X.X.X..", "X.X.X.X.X.X.X.X.."
    };

    Patterns patterns;
    for (size_t i = 0; i < patterns.size(); ++i)
        for (const char* c = texts[i]; *c != 0; ++c)
            patterns[i].push_back (*c == 'X');
    return patterns;
}
} // namespace

const Patterns allPatterns = makePatterns();

juce::String getPatternText (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) allPatterns.size()))
        return {};

    juce::StringArray steps;
    for (bool open : allPatterns[(size_t) index])
        steps.add (open ? "X" : ".");
    return steps.joinIntoString (" ");
}

int findPattern (const juce::String& text)
{
    for (int i = 0; i < (int) allPatterns.size(); ++i)
        if (getPatternText (i) == text)
            return i;
    return 0;
}
} // namespace kavi::rhythmGate
