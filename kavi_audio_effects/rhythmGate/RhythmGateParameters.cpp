#include "kavi_audio_effects/rhythmGate/RhythmGateParameters.h"

#include "kavi_audio_effects/TempoMapper.h"
#include "kavi_audio_effects/rhythmGate/RhythmGatePatterns.h"

namespace kavi::rhythmGate::Parameter
{
const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "pattern", "noteDuration", "release", "active", "mix" };
    return keys[(size_t) kind];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Pattern", "Note Duration", "Release", "Active", "Mix" };
    return names[(size_t) kind];
}

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    const auto numDivisions = (float) plugins::TempoMapper::getTempoDivisions().size();

    ModdableParameterManager::ParameterList list;
    list.push_back (std::make_unique<ModdableParameter> (
        getKey (pattern), getParameterKindName (pattern), juce::String(),
        juce::NormalisableRange<float> (0.0f, 34.0f, 1.0f), 0.0f,
        [] (float v) { return getPatternText (roundHalfEven (v)); },
        [] (const juce::String& t) { return (float) findPattern (t); },
        false, true));
    list.push_back (std::make_unique<ModdableParameter> (
        getKey (noteDuration), getParameterKindName (noteDuration), juce::String(),
        juce::NormalisableRange<float> (0.0f, numDivisions - 1.0f, 1.0f), 6.0f,
        plugins::TempoMapper::divisionToText, plugins::TempoMapper::textToDivision, false, true));
    list.push_back (std::make_unique<ModdableParameter> (getKey (release), getParameterKindName (release), "%", unit, 0.3f,
                                                         percentToText, textToPercent));
    list.push_back (std::make_unique<ModdableParameter> (getKey (active), getParameterKindName (active), juce::String(),
                                                         unit, 1.0f, activeToText, textToActive));
    list.push_back (std::make_unique<ModdableParameter> (getKey (mix), getParameterKindName (mix), juce::String(), unit,
                                                         1.0f, nullptr, nullptr));
    return list;
}
} // namespace kavi::rhythmGate::Parameter
