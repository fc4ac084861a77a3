#include "kavi_ostrel_plugin_core/params/ParameterClasses.h"

#include <cmath>

namespace kavi
{
namespace
{
juce::AudioParameterFloatAttributes makeFloatAttributes (FloatParameter::TextFunction text)
{
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (text));
}
} // namespace

FloatParameter::FloatParameter (float defaultValue,
                                juce::NormalisableRange<float> range,
                                juce::StringRef id,
                                juce::StringRef name,
                                TextFunction text,
                                ParameterFlags::Meta meta,
                                ParameterFlags::Automatable automatable)
    : juce::AudioParameterFloat (juce::ParameterID (juce::String (id), 1),
                                 juce::String (name),
                                 range,
                                 defaultValue,
                                 makeFloatAttributes (text ? std::move (text) : simpleStringify (range, 3, {}))),
      metaFlag (meta == ParameterFlags::meta),
      automatableFlag (automatable == ParameterFlags::automatable)
{
}

FloatParameter::TextFunction FloatParameter::simpleStringify (juce::NormalisableRange<float> range, int decimalPlaces, const juce::String& suffix)
{
    return [range, decimalPlaces, suffix] (float value, int) -> juce::String
    {
        const float snapped = range.snapToLegalValue (value);

        const bool wholeInterval = range.interval == std::floor (range.interval);
        if (wholeInterval || decimalPlaces == 0)
            return juce::String (static_cast<long long> (snapped)) + suffix;
        return juce::String (snapped, decimalPlaces) + suffix;
    };
}

FloatParameter::TextFunction FloatParameter::percentStringify (juce::NormalisableRange<float> range, bool bipolar)
{
    return [range, bipolar] (float value, int) -> juce::String
    {
        // The range's own mapping when it has one, else linear with its skew; clamped to 0 ... 1.
        const float normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value));
        const float low = bipolar ? -100.0f : 0.0f;
        const auto percent = static_cast<int> (normalised * (100.0f - low) + low);
        return juce::String (percent) + "%";
    };
}

juce::StringArray detail::makeChoiceTexts (int count, const std::function<juce::String (int)>& text)
{
    juce::StringArray texts;
    for (int i = 0; i < count; ++i)
        texts.add (text (i));
    return texts;
}

BoolParameter::BoolParameter (bool defaultValue, juce::StringRef id, juce::StringRef name, ParameterFlags::Meta meta, ParameterFlags::Automatable automatable)
    : ChoiceParameter<bool> (defaultValue, 2, id, name, [] (bool on) { return juce::String (on ? "On" : "Off"); }, meta, automatable)
{
}
} // namespace kavi
