#include "kavi_audio_effects/tapeStop/TapeStopParameters.h"

namespace kavi::tapeStop::Parameter
{
const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "speed", "reverse", "active" };
    return keys[(size_t) kind];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Speed", "Reverse", "Active" };
    return names[(size_t) kind];
}

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);

    ModdableParameterManager::ParameterList list;
    list.push_back (std::make_unique<ModdableParameter> (
        getKey (speed), getParameterKindName (speed), juce::String(), unit, 0.5f,
        [] (float v) { return juce::String ((int) (v * 100.0f)); }, textToPercent));
    list.push_back (std::make_unique<ModdableParameter> (
        getKey (reverse), getParameterKindName (reverse), juce::String(), unit, 0.0f,
        [] (float v) { return juce::String (v >= 0.5f ? "Reverse" : "Forward"); },
        [] (const juce::String& t) { return t.containsIgnoreCase ("reverse") ? 1.0f : 0.0f; }));
    list.push_back (std::make_unique<ModdableParameter> (getKey (active), getParameterKindName (active), juce::String(),
                                                         unit, 0.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::tapeStop::Parameter
