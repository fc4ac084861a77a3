#pragma once

// The host-automatable parameter classes of the plug-in's own parameter set:
// a float with a text function, a choice over an enumeration-like type, and
// an on/off switch.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace kavi
{
namespace ParameterFlags
{
enum Meta : int
{
    notMeta = 0,
    meta = 1
};
enum Automatable : int
{
    notAutomatable = 0,
    automatable = 1
};
} // namespace ParameterFlags

class FloatParameter : public juce::AudioParameterFloat
{
public:
    using TextFunction = std::function<juce::String (float, int)>;

    FloatParameter (float defaultValue,
                    juce::NormalisableRange<float> range,
                    juce::StringRef id,
                    juce::StringRef name,
                    TextFunction text,
                    ParameterFlags::Meta meta,
                    ParameterFlags::Automatable automatable);

    bool isAutomatable() const override { return automatableFlag; }
    bool isMetaParameter() const override { return metaFlag; }

    /** Snaps to the range, then a whole number (truncated) when the interval is
        whole or no decimals are asked for, else fixed decimals; then the suffix. */
    static TextFunction simpleStringify (juce::NormalisableRange<float> range, int decimalPlaces, const juce::String& suffix);
    /** The value's position in the range as a whole percentage ("37%"), from
        -100 % when bipolar. */
    static TextFunction percentStringify (juce::NormalisableRange<float> range, bool bipolar);

private:
    const bool metaFlag, automatableFlag;
};

namespace detail
{
juce::StringArray makeChoiceTexts (int count, const std::function<juce::String (int)>& text);
}

template <typename T>
class ChoiceParameter : public juce::AudioParameterChoice
{
public:
    ChoiceParameter (T defaultValue,
                     int count,
                     juce::StringRef id,
                     juce::StringRef name,
                     std::function<juce::String (T)> text,
                     ParameterFlags::Meta meta,
                     ParameterFlags::Automatable automatable)
        : juce::AudioParameterChoice (juce::ParameterID (juce::String (id), 1),
                                      juce::String (name),
                                      detail::makeChoiceTexts (count, [&text] (int i) { return text (static_cast<T> (i)); }),
                                      static_cast<int> (defaultValue)),
          metaFlag (meta == ParameterFlags::meta),
          automatableFlag (automatable == ParameterFlags::automatable)
    {
    }

    bool isAutomatable() const override { return automatableFlag; }
    bool isMetaParameter() const override { return metaFlag; }
    T getTypedValue() const { return static_cast<T> (getIndex()); }

private:
    const bool metaFlag, automatableFlag;
};

class BoolParameter : public ChoiceParameter<bool>
{
public:
    BoolParameter (bool defaultValue, juce::StringRef id, juce::StringRef name, ParameterFlags::Meta meta, ParameterFlags::Automatable automatable);

    bool isBoolean() const override { return true; }
    bool isOn() const { return getIndex() == 1; }
};

/** Constructs a parameter, hands it to the group and returns it. */
template <typename ParameterType, typename... Args>
ParameterType& addToGroup (juce::AudioProcessorParameterGroup& group, Args&&... args)
{
    auto parameter = std::make_unique<ParameterType> (std::forward<Args> (args)...);
    auto& reference = *parameter;
    group.addChild (std::move (parameter));
    return reference;
}
} // namespace kavi
