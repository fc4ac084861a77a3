#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::distortion::Parameter
{
enum Kind
{
    distortionType = 0,
    drive,
    lowCut,
    highCut,
    inputGain,
    outputGain,
    mix,
    active,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { distortionType, drive, lowCut, highCut,
                                                       inputGain, outputGain, mix, active };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

/** "Analog" ... "Samplerate Reducer", by type index. */
const juce::StringArray& getTypeNames();

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::distortion::Parameter
