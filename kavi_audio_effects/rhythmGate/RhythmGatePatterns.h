#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace kavi::rhythmGate
{
/** The steps of a gate pattern: true is open ("X"), false closed ("."). */
using Pattern = std::vector<bool>;
using Patterns = std::array<Pattern, 35>;

/** The 35 fixed patterns, ordered by the number of open steps, then by length. */
extern const Patterns allPatterns;

/** "X . X X": the steps separated by single spaces; empty outside 0 ... 34. */
juce::String getPatternText (int index);

/** The index of the first pattern whose text equals the text exactly; 0 if none. */
int findPattern (const juce::String& text);

/** Whether a step is open; false beyond the pattern's length. */
inline bool isOpen (const Pattern& pattern, long long step) noexcept
{
    return step >= 0 && step < (long long) pattern.size() && pattern[(size_t) step];
}
} // namespace kavi::rhythmGate
