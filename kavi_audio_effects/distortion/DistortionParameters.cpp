#include "kavi_audio_effects/distortion/DistortionParameters.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"

namespace kavi::distortion::Parameter
{
const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "distortionType", "drive", "lowCut", "highCut",
                                                           "inputGain", "outputGain", "mix", "active" };
    return keys[static_cast<size_t> (kind)];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Distortion Type", "Drive", "Low Cut", "High Cut",
                                                            "Input Gain", "Output Gain", "Mix", "Active" };
    return names[static_cast<size_t> (kind)];
}

const juce::StringArray& getTypeNames()
{
    static const juce::StringArray names { "Analog", "Diode", "Op Amp", "JFET", "Transistor", "OTA", "Tube",
                                           "Differential", "Half Rectify", "Overdrive Asymmetric", "Overdrive Soft",
                                           "Overdrive Shredder", "Overdrive Tannin", "Clip", "Clip Hard",
                                           "Clip Rectify", "Clip Half", "Clip Half Rectify", "Clip Full Rectify",
                                           "Poly 1", "Poly 2", "Poly 3", "Poly 4", "Bit Reducer", "Samplerate Reducer" };
    return names;
}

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

    ModdableParameterManager::ParameterList list;
    list.push_back (make (distortionType, {}, { 0.0f, 24.0f, 1.0f }, 0.0f,
                          [] (float v)
                          {
                              const int i = roundHalfEven (v);
                              return juce::isPositiveAndBelow (i, getTypeNames().size()) ? getTypeNames()[i] : juce::String();
                          },
                          [] (const juce::String& t) { return static_cast<float> (juce::jmax (0, getTypeNames().indexOf (t))); },
                          true));
    list.push_back (make (drive, "%", unit, 0.4f, percentToText, textToPercent));
    list.push_back (make (lowCut, {}, unit, 1.0f, FilterFrequencyMapping::proportionToText, FilterFrequencyMapping::textToProportion));
    list.push_back (make (highCut, {}, unit, 0.0f, FilterFrequencyMapping::proportionToText, FilterFrequencyMapping::textToProportion));
    list.push_back (make (inputGain, "%", unit, 1.0f, percentToText, textToPercent));
    list.push_back (make (outputGain, "%", unit, 0.7f, percentToText, textToPercent));
    list.push_back (make (mix, "%", unit, 0.4f, percentToText, textToPercent));
    list.push_back (make (active, {}, unit, 1.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::distortion::Parameter
