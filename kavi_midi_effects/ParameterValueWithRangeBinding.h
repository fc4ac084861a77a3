#pragma once

// Binds a host parameter to a juce::Value in the parameter's own range.

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavi
{
template <typename T>
struct ValueWithRange
{
    juce::Value value;
    juce::NormalisableRange<T> range;
};

class ParameterValueWithRangeBinding : public ValueWithRange<float>,
                                       private juce::AudioProcessorParameter::Listener,
                                       private juce::Value::Listener,
                                       private juce::AsyncUpdater
{
public:
    /** Sets `valueToBind` from the parameter now; host changes reach it later
        on the message thread, and with `writeBack` its changes reach the
        parameter. An unknown identifier binds to a plain 0 ... 1 range. */
    ParameterValueWithRangeBinding (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                    juce::Value valueToBind, bool writeBack);
    ~ParameterValueWithRangeBinding() override;

private:
    void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    void valueChanged (juce::Value&) override;

    juce::RangedAudioParameter* parameter = nullptr;
    bool writeBack = false;
    bool updating = false;
};
} // namespace kavi
