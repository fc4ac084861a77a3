#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::compressor::Parameter
{
enum Kind
{
    attack = 0,
    release,
    ratio,
    threshold,
    sidechainInput,
    inputGain,
    outputGain,
    mix,
    active,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { attack, release, ratio, threshold, sidechainInput,
                                                       inputGain, outputGain, mix, active };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

/** Attack in seconds (0.1 ms ... 100 ms), release in seconds (10 ms ... 2 s)
    and the applied ratio (2:1 ... 51:1) of a parameter value 0 ... 1. */
float attackSeconds (float value) noexcept;
float releaseSeconds (float value) noexcept;
float appliedRatio (float value) noexcept;

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::compressor::Parameter
