#include "kavi_audio_effects/compressor/CompressorParameters.h"

#include <cmath>

namespace kavi::compressor::Parameter
{
namespace
{
constexpr float ratioExponent = 5.64386f; // close to log2 50

float cubeRootOfProportion (float x) noexcept
{
    // Written so that a text that is not a number reads as 0.
    if (! (x > 0.0f))
        return 0.0f;
    return juce::jmin (1.0f, std::cbrt (x));
}
} // namespace

const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys { "attack", "release", "ratio", "threshold", "sidechainInput",
                                                           "inputGain", "outputGain", "mix", "active" };
    return keys[(size_t) kind];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names { "Attack", "Release", "Ratio", "Threshold", "Sidechain Input",
                                                            "Input Gain", "Output Gain", "Mix", "Active" };
    return names[(size_t) kind];
}

float attackSeconds (float v) noexcept { return v * v * v * 0.09989998f + 0.000099999947f; }
float releaseSeconds (float v) noexcept { return v * v * v * 1.9899998f + 0.009999997f; }
float appliedRatio (float v) noexcept { return 1.0f + std::exp2 (ratioExponent * v); }

ModdableParameterManager::ParameterList constructParameters()
{
    using namespace parameterText;
    const auto twoDecimals = [] (float v) { return juce::String (v, 2); };
    const juce::NormalisableRange<float> unit (0.0f, 1.0f);

    auto make = [] (Kind kind, const juce::String& label, juce::NormalisableRange<float> range, float def,
                    ModdableParameter::ValueToText toText, ModdableParameter::TextToValue toValue)
    {
        return std::make_unique<ModdableParameter> (getKey (kind), getParameterKindName (kind), label, range, def,
                                                    std::move (toText), std::move (toValue));
    };

    ModdableParameterManager::ParameterList list;
    list.push_back (make (attack, " msec", unit, 0.2f,
                          [] (float v) { return juce::String (attackSeconds (v) * 1000.0f, 2); },
                          [] (const juce::String& t) { return cubeRootOfProportion ((leadingNumber (t) - 0.1f) / 99.9f); }));
    list.push_back (make (release, " msec", unit, 0.7f,
                          [] (float v) { return juce::String (releaseSeconds (v) * 1000.0f, 2); },
                          [] (const juce::String& t) { return cubeRootOfProportion ((leadingNumber (t) - 10.0f) / 1990.0f); }));
    list.push_back (make (ratio, {}, unit, 0.4f,
                          [] (float v) { return juce::String (appliedRatio (v), 2); },
                          [] (const juce::String& t)
                          {
                              const auto above = leadingNumber (t) - 1.0f;
                              if (! (above > 1.0f))
                                  return 0.0f;
                              return juce::jmin (1.0f, std::log2 (above) / ratioExponent);
                          }));
    list.push_back (make (threshold, " dB", { -60.0f, 0.0f }, -12.0f, twoDecimals, leadingNumber));
    list.push_back (make (outputGain, " dB", { -20.0f, 50.0f }, 0.0f, twoDecimals, leadingNumber));
    list.push_back (make (inputGain, " dB", { -20.0f, 50.0f }, 0.0f, twoDecimals, leadingNumber));
    list.push_back (make (mix, "%", unit, 0.4f, percentToText, textToPercent));
    list.push_back (make (sidechainInput, {}, unit, 0.0f,
                          [] (float v) { return juce::String (v >= 0.5f ? "Use Sidechain" : "Self key"); },
                          [] (const juce::String& t) { return t.containsIgnoreCase ("use") ? 1.0f : 0.0f; }));
    list.push_back (make (active, {}, unit, 1.0f, activeToText, textToActive));
    return list;
}
} // namespace kavi::compressor::Parameter
