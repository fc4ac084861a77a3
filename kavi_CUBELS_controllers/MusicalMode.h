#pragma once

// Musical modes as steps above a root, shared by the note maps of the
// controller grids and the drum card.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace kavi
{
/** One musical mode or scale: a display name, a short name and its degrees
    as semitones above the root, ascending from 0. */
class MusicalMode
{
public:
    static constexpr int maxSteps = 12;

    /** Copies at most maxSteps steps; an empty short name reads as the full name. */
    MusicalMode (std::initializer_list<int> steps, const juce::String& fullName, const juce::String& shortName = {});

    juce::String fullName;
    juce::String shortName;
    std::uint8_t numSteps = 0;
    std::array<std::uint8_t, maxSteps> steps {};

    int getStep (int index) const noexcept { return steps[(size_t) juce::jlimit (0, juce::jmax (0, numSteps - 1), index)]; }

    static const MusicalMode chromatic;
    static const MusicalMode major;
    static const MusicalMode minor;
    static const MusicalMode dorian;
    static const MusicalMode phrygian;
    static const MusicalMode lydian;
    static const MusicalMode mixolydian;
    static const MusicalMode aeolian;
    static const MusicalMode locrian;
    static const MusicalMode harmonicMinor;
    static const MusicalMode melodicMinorAscending;
    static const MusicalMode melodicMinorDescending;
    static const MusicalMode wholeTone;
    static const MusicalMode pentatonicNeutral;
    static const MusicalMode pentatonicMajor;
    static const MusicalMode pentatonicMinor;
    static const MusicalMode pentatonicBlues;
    static const MusicalMode arabianA;
    static const MusicalMode arabianB;
    static const MusicalMode chinese;
    static const MusicalMode ryukyu;
    static const MusicalMode egyptian;
    static const MusicalMode eightToneSpanish;

    /** Every constant above, in declaration order. */
    static const std::array<const MusicalMode*, 23>& getAll();
};

/** The touch-sensitivity settings of a controller grid, as a value tree. */
class TouchSensitivities
{
public:
    static const juce::Identifier sensitivities;
    static const juce::Identifier noteOnVelocity;
    static const juce::Identifier pressure;
    static const juce::Identifier pitchbend;
    static const juce::Identifier timbre;
    static const juce::Identifier noteOffVelocity;
    static const juce::Identifier fixedVelocity;
    static const juce::Identifier glideLock;
    static const juce::Identifier pianoMode;
    static const juce::Identifier onlyScaleXy;

    /** A "sensitivities" tree holding every setting at its default. */
    static juce::ValueTree createDefaultTree();
};
} // namespace kavi
