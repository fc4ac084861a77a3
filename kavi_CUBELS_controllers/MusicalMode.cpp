#include "kavi_CUBELS_controllers/MusicalMode.h"

#include <juce_data_structures/juce_data_structures.h>

namespace kavi
{
MusicalMode::MusicalMode (std::initializer_list<int> stepList, const juce::String& full, const juce::String& shortText)
    : fullName (full), shortName (shortText.isEmpty() ? full : shortText)
{
    for (auto step : stepList)
    {
        if (numSteps >= maxSteps)
            break;
        steps[numSteps++] = (std::uint8_t) step;
    }
}

const MusicalMode MusicalMode::chromatic { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, "Chromatic" };
const MusicalMode MusicalMode::major { { 0, 2, 4, 5, 7, 9, 11 }, "Major" };
const MusicalMode MusicalMode::minor { { 0, 2, 3, 5, 7, 8, 10 }, "Minor" };
const MusicalMode MusicalMode::dorian { { 0, 2, 3, 5, 7, 9, 10 }, "Dorian" };
const MusicalMode MusicalMode::phrygian { { 0, 1, 3, 5, 7, 8, 10 }, "Phrygian" };
const MusicalMode MusicalMode::lydian { { 0, 2, 4, 6, 7, 9, 11 }, "Lydian" };
const MusicalMode MusicalMode::mixolydian { { 0, 2, 4, 5, 7, 9, 10 }, "Mixolydian" };
const MusicalMode MusicalMode::aeolian { { 0, 2, 3, 5, 7, 8, 10 }, "Aeolian" };
const MusicalMode MusicalMode::locrian { { 0, 1, 3, 5, 6, 8, 10 }, "Locrian" };
const MusicalMode MusicalMode::harmonicMinor { { 0, 2, 3, 5, 7, 8, 11 }, "Harmonic Minor", "Harm. Minor" };
const MusicalMode MusicalMode::melodicMinorAscending { { 0, 2, 3, 5, 7, 9, 11 }, "Melodic Minor (Ascending)", "Minor Asc." };
const MusicalMode MusicalMode::melodicMinorDescending { { 0, 2, 3, 5, 7, 8, 10 }, "Melodic Minor (Descending)", "Minor Desc." };
const MusicalMode MusicalMode::wholeTone { { 0, 2, 4, 6, 8, 10 }, "Whole Tone" };
const MusicalMode MusicalMode::pentatonicNeutral { { 0, 2, 5, 7, 10 }, "Pentatonic Neutral", "Pentatonic" };
const MusicalMode MusicalMode::pentatonicMajor { { 0, 2, 4, 7, 9 }, "Pentatonic Major", "Penta Major" };
const MusicalMode MusicalMode::pentatonicMinor { { 0, 3, 5, 7, 10 }, "Pentatonic Minor", "Penta Minor" };
const MusicalMode MusicalMode::pentatonicBlues { { 0, 3, 5, 6, 7, 10 }, "Blues", "Blues" };
const MusicalMode MusicalMode::arabianA { { 0, 2, 3, 5, 6, 8, 9, 11 }, "Arabic (A)" };
const MusicalMode MusicalMode::arabianB { { 0, 2, 4, 5, 6, 8, 10 }, "Arabic (B)" };
const MusicalMode MusicalMode::chinese { { 0, 4, 6, 7, 11 }, "Japanese" };
const MusicalMode MusicalMode::ryukyu { { 0, 4, 5, 7, 11 }, "Ryukyu" };
const MusicalMode MusicalMode::egyptian { { 0, 2, 5, 7, 10 }, "Egyptian" };
const MusicalMode MusicalMode::eightToneSpanish { { 0, 1, 3, 4, 5, 6, 8, 10 }, "8-Tone Spanish", "Spanish" };

const std::array<const MusicalMode*, 23>& MusicalMode::getAll()
{
    static const std::array<const MusicalMode*, 23> all { &chromatic, &major, &minor, &dorian, &phrygian, &lydian, &mixolydian, &aeolian,
             &locrian, &harmonicMinor, &melodicMinorAscending, &melodicMinorDescending, &wholeTone,
             &pentatonicNeutral, &pentatonicMajor, &pentatonicMinor, &pentatonicBlues, &arabianA,
             &arabianB, &chinese, &ryukyu, &egyptian, &eightToneSpanish };
    return all;
}

//==============================================================================
const juce::Identifier TouchSensitivities::sensitivities { "sensitivities" };
const juce::Identifier TouchSensitivities::noteOnVelocity { "noteOnVelocity" };
const juce::Identifier TouchSensitivities::pressure { "pressure" };
const juce::Identifier TouchSensitivities::pitchbend { "pitchbend" };
const juce::Identifier TouchSensitivities::timbre { "timbre" };
const juce::Identifier TouchSensitivities::noteOffVelocity { "noteOffVelocity" };
const juce::Identifier TouchSensitivities::fixedVelocity { "fixedVelocity" };
const juce::Identifier TouchSensitivities::glideLock { "glideLock" };
const juce::Identifier TouchSensitivities::pianoMode { "pianoMode" };
const juce::Identifier TouchSensitivities::onlyScaleXy { "onlyScaleXy" };

juce::ValueTree TouchSensitivities::createDefaultTree()
{
    juce::ValueTree tree (sensitivities);
    tree.setProperty (noteOnVelocity, 0.5, nullptr);
    tree.setProperty (pressure, 0.5, nullptr);
    tree.setProperty (pitchbend, 0.1, nullptr);
    tree.setProperty (timbre, 1.0, nullptr);
    tree.setProperty (noteOffVelocity, 1.0, nullptr);
    tree.setProperty (fixedVelocity, false, nullptr);
    tree.setProperty (glideLock, false, nullptr);
    tree.setProperty (pianoMode, false, nullptr);
    tree.setProperty (onlyScaleXy, false, nullptr);
    return tree;
}
} // namespace kavi
