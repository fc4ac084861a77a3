#include "kavi_audio_effects/xyfilter/XYFilterParameters.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/plugins/MultiFilter.h"

#include <cmath>

namespace kavi::xyfilter::Parameter
{
using plugins::FilterFrequencyMapping;

const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "filterType", "inputDrive", "cutoff", "resonance", "mix", "active" };
    return keys[static_cast<size_t> (kind)];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Filter Type", "Input drive", "Cutoff", "Resonance", "Mix", "Active" };
    return names[static_cast<size_t> (kind)];
}

juce::String cutoffToText (float value)
{
    if (std::abs (value - 0.5f) <= 1.0e-6f)
        return "Off";
    const auto range = FilterFrequencyMapping::getFrequencyRange();
    if (value < 0.5f)
        return "LP: " + FilterFrequencyMapping::toString (range.convertFrom0to1 (2.0f * value));
    return "HP: " + FilterFrequencyMapping::toString (range.convertFrom0to1 (2.0f * value - 1.0f));
}

float textToCutoff (const juce::String& text)
{
    if (text == "Off")
        return 0.5f;
    // The prefix that cutoffToText writes is skipped so that a shown text
    // reads back as the frequency it names.
    const auto trimmed = text.trim();
    const bool lowPass = trimmed.startsWith ("LP");
    auto number = trimmed;
    if (number.startsWith ("LP:") || number.startsWith ("HP:"))
        number = number.substring (3).trimStart();
    const auto range = FilterFrequencyMapping::getFrequencyRange();
    const float p = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (FilterFrequencyMapping::toFrequencyInHertz (number)));
    return lowPass ? p / 2.0f : 0.5f + p / 2.0f;
}

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    auto make = [] (Kind kind, const juce::String& label, juce::NormalisableRange<float> range, float def,
                    ModdableParameter::ValueToText toText, ModdableParameter::TextToValue toValue, bool discrete = false)
    {
        return std::make_unique<ModdableParameter> (getKey (kind), getParameterKindName (kind), label, range, def,
                                                    std::move (toText), std::move (toValue), false, discrete);
    };

    ModdableParameterManager::ParameterList list;
    list.push_back (make (filterType, {}, { 0.0f, 6.0f, 1.0f }, 2.0f,
                          [] (float v)
                          {
                              const int i = roundHalfEven (v);
                              const auto& names = plugins::FilterType::descriptions();
                              return juce::isPositiveAndBelow (i, names.size()) ? names[i] : juce::String();
                          },
                          [] (const juce::String& t) { return static_cast<float> (plugins::FilterType::toType (t)); },
                          true));
    list.push_back (make (cutoff, {}, unit, 0.5f, cutoffToText, textToCutoff));
    list.push_back (make (inputDrive, "%", unit, 0.25f, percentToText, textToPercent));
    list.push_back (make (resonance, "%", unit, 0.25f, percentToText, textToPercent));
    list.push_back (make (mix, "%", unit, 1.0f, percentToText, textToPercent));
    list.push_back (make (active, {}, unit, 1.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::xyfilter::Parameter
