#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::filter::Parameter
{
enum Kind
{
    filterType = 0,
    filterMode,
    inputDrive,
    cutoff,
    resonance,
    lfoShape,
    lfoRate,
    lfoDepth,
    lfoPolarState,
    lfoSyncStart,
    mix,
    active,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { filterType, filterMode, inputDrive, cutoff, resonance, lfoShape,
                                                       lfoRate, lfoDepth, lfoPolarState, lfoSyncStart, mix, active };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

/** "Low pass", "Band pass", "High pass". */
const juce::StringArray& getModeNames();
/** "Sin", "Cos", "Triangle", "Saw-up", "Saw-down", "Square". */
const juce::StringArray& getShapeNames();

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::filter::Parameter
