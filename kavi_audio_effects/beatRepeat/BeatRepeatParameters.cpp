#include "kavi_audio_effects/beatRepeat/BeatRepeatParameters.h"

#include "kavi_audio_effects/TempoMapper.h"

namespace kavi::beatRepeat::Parameter
{
const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "repeatTime", "mix", "active" };
    return keys[(size_t) kind];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Repeat Time", "Mix", "Active" };
    return names[(size_t) kind];
}

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    const auto numDivisions = (float) plugins::TempoMapper::getTempoDivisions().size();

    ModdableParameterManager::ParameterList list;
    list.push_back (std::make_unique<ModdableParameter> (
        getKey (repeatTime), getParameterKindName (repeatTime), juce::String(),
        juce::NormalisableRange<float> (0.0f, numDivisions - 1.0f, 1.0f), 11.0f,
        plugins::TempoMapper::divisionToText, plugins::TempoMapper::textToDivision, false, true));
    list.push_back (std::make_unique<ModdableParameter> (getKey (mix), getParameterKindName (mix), "%", unit, 1.0f,
                                                         percentToText, textToPercent));
    list.push_back (std::make_unique<ModdableParameter> (getKey (active), getParameterKindName (active), juce::String(),
                                                         unit, 0.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::beatRepeat::Parameter
