#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::beatRepeat::Parameter
{
enum Kind
{
    repeatTime = 0,
    mix,
    active,
    numKinds
};

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::beatRepeat::Parameter
