#include "kavi_harmony/Scales.h"

namespace kavi
{
juce::String Scales::rootAsString (Root root)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto index = static_cast<int> (root);
    return juce::isPositiveAndBelow (index, numRoots) ? juce::String (names[index]) : juce::String();
}

juce::String Scales::typeAsString (Type type)
{
    static const char* const names[] = { "Major", "Minor", "Harmonic Minor", "Melodic Minor", "Dorian", "Phrygian",
                                         "Lydian", "Mixolydian", "Locrian", "Pentatonic Major", "Pentatonic Minor",
                                         "Blues", "Whole Tone", "Chromatic", "Harmonic Major", "Phrygian Dominant",
                                         "Hungarian Minor", "Japanese", "Diminished" };
    static_assert (std::size (names) == (size_t) numTypes);
    const auto index = static_cast<int> (type);
    return juce::isPositiveAndBelow (index, numTypes) ? juce::String (names[index]) : juce::String();
}

const std::vector<int>& Scales::getIntervals (Type type)
{
    static const std::array<std::vector<int>, numTypes> table { {
        { 0, 2, 4, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 8, 10 },
        { 0, 2, 3, 5, 7, 8, 11 },
        { 0, 2, 3, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 9, 10 },
        { 0, 1, 3, 5, 7, 8, 10 },
        { 0, 2, 4, 6, 7, 9, 11 },
        { 0, 2, 4, 5, 7, 9, 10 },
        { 0, 1, 3, 5, 6, 8, 10 },
        { 0, 2, 4, 7, 9 },
        { 0, 3, 5, 7, 10 },
        { 0, 3, 5, 6, 7, 10 },
        { 0, 2, 4, 6, 8, 10 },
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 0, 2, 4, 5, 7, 8, 11 },
        { 0, 1, 4, 5, 7, 8, 10 },
        { 0, 2, 3, 6, 7, 8, 11 },
        { 0, 1, 5, 7, 8 },
        { 0, 2, 3, 5, 6, 8, 9, 11 },
    } };
    static const std::vector<int> none;
    const auto index = static_cast<int> (type);
    return juce::isPositiveAndBelow (index, numTypes) ? table[(size_t) index] : none;
}

int Scales::snapToScale (int note, Type type, Root root)
{
    const auto& intervals = getIntervals (type);
    if (intervals.empty())
        return note;
    for (int candidate = note; candidate > note - 12; --candidate)
    {
        const int pitchClass = ((candidate - static_cast<int> (root)) % 12 + 12) % 12;
        for (auto i : intervals)
            if (i == pitchClass)
                return candidate;
    }
    return note;
}

const juce::Identifier DynamicChordSet::chordSet { "ChordSet" };
const juce::Identifier DynamicChordSet::chord { "Chord" };
const juce::Identifier DynamicChordSet::intervals { "intervals" };
const juce::Identifier DynamicChordSet::name { "name" };
} // namespace kavi
