#include "kavi_audio_effects/reverb/ReverbParameters.h"

namespace kavi::reverb::Parameter
{
const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "roomSize", "decay", "density", "dampingGain",
                                                           "dampingFreq", "inputGain", "outputGain", "preDelay",
                                                           "earlyGain", "lateGain", "mix", "active" };
    return keys[static_cast<size_t> (kind)];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Room Size", "Decay", "Density", "Damping Gain",
                                                            "Damping Freq", "Input Gain", "Output Gain", "Pre-Delay",
                                                            "Early Gain", "Late Gain", "Mix", "Active" };
    return names[static_cast<size_t> (kind)];
}

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    static constexpr int parameterDefaults[] = { 33, 74, 54, 34, 78, 77, 40, 42, 65, 51, 40 };
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);

    ModdableParameterManager::ParameterList list;
    for (int k = 0; k < static_cast<int> (active); ++k)
    {
        const auto kind = static_cast<Kind> (k);
        list.push_back (std::make_unique<ModdableParameter> (getKey (kind), getParameterKindName (kind), "%", unit,
                                                             static_cast<float> (parameterDefaults[k]) * 0.01f,
                                                             percentToText, textToPercent));
    }
    list.push_back (std::make_unique<ModdableParameter> (getKey (active), getParameterKindName (active), juce::String(),
                                                         unit, 1.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::reverb::Parameter
