#include "kavi_audio_effects/filter/FilterParameters.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/TempoMapper.h"
#include "kavi_audio_effects/plugins/MultiFilter.h"

namespace kavi::filter::Parameter
{
const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "filterType", "filterMode", "inputDrive", "cutoff",
                                                           "resonance", "lfoShape", "lfoRate", "lfoDepth",
                                                           "lfoPolarState", "lfoSyncStart", "mix", "active" };
    return keys[static_cast<size_t> (kind)];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Filter Type", "Filter Mode", "Input drive", "Cutoff",
                                                            "Resonance", "LFO Shape", "LFO Rate", "LFO Depth",
                                                            "LFO is unipolar", "LFO syncs to host", "Mix", "Active" };
    return names[static_cast<size_t> (kind)];
}

const juce::StringArray& getModeNames()
{
    static const juce::StringArray names { "Low pass", "Band pass", "High pass" };
    return names;
}

const juce::StringArray& getShapeNames()
{
    static const juce::StringArray names { "Sin", "Cos", "Triangle", "Saw-up", "Saw-down", "Square" };
    return names;
}

namespace
{
ModdableParameter::ValueToText nameAt (const juce::StringArray& (*names)())
{
    return [names] (float v)
    {
        const int i = parameterText::roundHalfEven (v);
        return juce::isPositiveAndBelow (i, names().size()) ? names()[i] : juce::String();
    };
}

ModdableParameter::TextToValue indexOf (const juce::StringArray& (*names)())
{
    return [names] (const juce::String& t) { return static_cast<float> (juce::jmax (0, names().indexOf (t))); };
}

const juce::StringArray& typeNames() { return plugins::FilterType::descriptions(); }
const juce::StringArray& divisionNames() { return plugins::TempoMapper::getTempoDivisions(); }
} // namespace

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    using plugins::FilterFrequencyMapping;
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);
    auto make = [] (Kind kind, const juce::String& label, juce::NormalisableRange<float> range, float def,
                    ModdableParameter::ValueToText toText, ModdableParameter::TextToValue toValue, bool discrete = false)
    {
        return std::make_unique<ModdableParameter> (getKey (kind), getParameterKindName (kind), label, range, def,
                                                    std::move (toText), std::move (toValue), false, discrete);
    };
    const float divisionsEnd = static_cast<float> (plugins::TempoMapper::getTempoDivisions().size() - 1);

    ModdableParameterManager::ParameterList list;
    list.push_back (make (filterType, {}, { 0.0f, 6.0f, 1.0f }, 2.0f, nameAt (typeNames),
                          [] (const juce::String& t) { return static_cast<float> (plugins::FilterType::toType (t)); }, true));
    list.push_back (make (filterMode, {}, { 0.0f, 2.0f, 1.0f }, 0.0f, nameAt (getModeNames), indexOf (getModeNames), true));
    list.push_back (make (cutoff, {}, unit, FilterFrequencyMapping::getFrequencyRange().convertTo0to1 (10000.0f),
                          FilterFrequencyMapping::proportionToText, FilterFrequencyMapping::textToProportion));
    list.push_back (make (inputDrive, "%", unit, 0.25f, percentToText, textToPercent));
    list.push_back (make (resonance, "%", unit, 0.25f, percentToText, textToPercent));
    list.push_back (make (lfoShape, {}, { 0.0f, 5.0f, 1.0f }, 0.0f, nameAt (getShapeNames), indexOf (getShapeNames), true));
    list.push_back (make (lfoRate, {}, { 0.0f, divisionsEnd }, 11.0f, nameAt (divisionNames), indexOf (divisionNames)));
    list.push_back (make (lfoDepth, "%", { -1.0f, 1.0f }, 0.0f, percentToText, textToPercent));
    list.push_back (make (lfoPolarState, {}, unit, 1.0f,
                          [] (float v) { return juce::String (v >= 0.5f ? "Unipolar" : "Bipolar"); },
                          [] (const juce::String& t) { return t.containsIgnoreCase ("uni") ? 1.0f : 0.0f; }));
    list.push_back (make (lfoSyncStart, {}, unit, 1.0f,
                          [] (float v) { return juce::String (v >= 0.5f ? "Sync start" : "Free run"); },
                          [] (const juce::String& t) { return t.containsIgnoreCase ("Sync") ? 1.0f : 0.0f; }));
    list.push_back (make (mix, "%", unit, 1.0f, percentToText, textToPercent));
    list.push_back (make (active, {}, unit, 1.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::filter::Parameter
