#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::reverb::Parameter
{
enum Kind
{
    roomSize = 0,
    decay,
    density,
    dampingGain,
    dampingFreq,
    inputGain,
    outputGain,
    preDelay,
    earlyGain,
    lateGain,
    mix,
    active,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { roomSize, decay, density, dampingGain, dampingFreq, inputGain,
                                                       outputGain, preDelay, earlyGain, lateGain, mix, active };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::reverb::Parameter
