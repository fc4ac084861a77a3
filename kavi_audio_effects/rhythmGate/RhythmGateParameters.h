#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::rhythmGate::Parameter
{
enum Kind
{
    pattern = 0,
    noteDuration,
    release,
    active,
    mix,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { pattern, noteDuration, release, active, mix };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::rhythmGate::Parameter
