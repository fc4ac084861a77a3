#pragma once

// Scale roots and types of the global key, with their display names and
// interval tables, and the chord sets of the chord generators.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace kavi
{
namespace Scales
{
enum class Root : int
{
    C = 0, CSharp, D, DSharp, E, F, FSharp, G, GSharp, A, ASharp, B
};

enum class Type : int
{
    major = 0, minor, harmonicMinor, melodicMinor, dorian, phrygian, lydian, mixolydian, locrian,
    pentatonicMajor, pentatonicMinor, blues, wholeTone, chromatic, harmonicMajor, phrygianDominant,
    hungarianMinor, japanese, diminished
};

constexpr int numRoots = 12;
constexpr int numTypes = 19;

juce::String rootAsString (Root root);
juce::String typeAsString (Type type);

/** The scale's pitch classes above its root, ascending from 0; empty for a
    value outside the table. */
const std::vector<int>& getIntervals (Type type);

/** The nearest note at or below `note` that lies in the scale. */
int snapToScale (int note, Type type, Root root);
} // namespace Scales

namespace DynamicChordSet
{
extern const juce::Identifier chordSet;
extern const juce::Identifier chord;
extern const juce::Identifier intervals;
extern const juce::Identifier name;
} // namespace DynamicChordSet
} // namespace kavi
