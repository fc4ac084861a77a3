#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::xyfilter::Parameter
{
enum Kind
{
    filterType = 0,
    inputDrive,
    cutoff,
    resonance,
    mix,
    active,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { filterType, inputDrive, cutoff, resonance, mix, active };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

/** "Off" at 0.5, "LP: <frequency>" below, "HP: <frequency>" above. */
juce::String cutoffToText (float value);
float textToCutoff (const juce::String& text);

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::xyfilter::Parameter
