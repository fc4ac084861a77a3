#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::tapeStop::Parameter
{
enum Kind
{
    speed = 0,
    reverse,
    active,
    numKinds
};

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

ModdableParameterManager::ParameterList constructParameters();
} // namespace kavi::tapeStop::Parameter
