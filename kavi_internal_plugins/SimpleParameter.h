#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace kavi
{
/** A minimal host parameter: holds a normalised value (stored unchanged, not
    clamped) and calls back into its stage with every new value. Its id is its
    name. */
class SimpleParameter : public juce::HostedAudioProcessorParameter
{
public:
    using Callback = std::function<void (float)>;

    /** Calls the callback once with the default value. */
    SimpleParameter (const juce::String& name, float defaultValue, Callback callback);

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override;
    juce::String getParameterID() const override { return name; }

private:
    std::atomic<float> value;
    const float defaultValue;
    Callback callback;
    const juce::String name;
};
} // namespace kavi
