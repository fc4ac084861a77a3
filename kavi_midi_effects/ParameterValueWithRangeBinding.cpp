#include "kavi_midi_effects/ParameterValueWithRangeBinding.h"

namespace kavi
{
ParameterValueWithRangeBinding::ParameterValueWithRangeBinding (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                                                juce::Value valueToBind, bool shouldWriteBack)
    : parameter (state.getParameter (parameterId)), writeBack (shouldWriteBack)
{
    value.referTo (valueToBind);
    range = parameter != nullptr ? parameter->getNormalisableRange() : juce::NormalisableRange<float> (0.0f, 1.0f);

    if (parameter != nullptr)
    {
        updating = true;
        value = range.convertFrom0to1 (parameter->getValue());
        updating = false;
        parameter->addListener (this);
    }
    value.addListener (this);
}

ParameterValueWithRangeBinding::~ParameterValueWithRangeBinding()
{
    cancelPendingUpdate();
    value.removeListener (this);
    if (parameter != nullptr)
        parameter->removeListener (this);
}

void ParameterValueWithRangeBinding::handleAsyncUpdate()
{
    if (parameter == nullptr)
        return;
    const auto v = range.convertFrom0to1 (parameter->getValue());
    if ((float) (double) value.getValue() != v)
    {
        updating = true;
        value = v;
        updating = false;
    }
}

void ParameterValueWithRangeBinding::valueChanged (juce::Value&)
{
    if (updating || ! writeBack || parameter == nullptr)
        return;
    const auto normalised = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) (double) value.getValue()));
    if (normalised != parameter->getValue())
        parameter->setValueNotifyingHost (normalised);
}
} // namespace kavi
