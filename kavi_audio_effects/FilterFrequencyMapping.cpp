#include "kavi_audio_effects/FilterFrequencyMapping.h"

#include "kavi_audio_effects/ModdableParameter.h"

#include <cmath>

namespace kavi::plugins
{
juce::NormalisableRange<float> FilterFrequencyMapping::getFrequencyRange()
{
    return juce::NormalisableRange<float> (
        20.0f, 22000.0f,
        [] (float, float, float p) { return 20.0f + 21980.0f * (p * p * p * p); },
        [] (float, float, float f)
        {
            constexpr float offset = 20.0f / 21980.0f;
            const float x = f / 21980.0f - offset;
            // Written so that a frequency that is not a number maps to 0.
            if (! (x > 0.0f))
                return 0.0f;
            return juce::jmin (1.0f, std::pow (x, 0.25f));
        });
}

juce::String FilterFrequencyMapping::toString (float hertz)
{
    if (hertz < 1000.0f)
        return juce::String (hertz, 2) + " Hz";
    return juce::String (hertz / 1000.0f, 2) + " Khz";
}

float FilterFrequencyMapping::toFrequencyInHertz (const juce::String& text)
{
    const auto number = parameterText::leadingNumber (text);
    return text.containsIgnoreCase ("khz") ? number * 1000.0f : number;
}

juce::String FilterFrequencyMapping::proportionToText (float proportion)
{
    return toString (getFrequencyRange().convertFrom0to1 (proportion));
}

float FilterFrequencyMapping::textToProportion (const juce::String& text)
{
    return getFrequencyRange().convertTo0to1 (toFrequencyInHertz (text));
}
} // namespace kavi::plugins
