#include "kavi_core_framework/attachments/PluginAttachments.h"

namespace kavi
{
PluginSliderAttachment::PluginSliderAttachment (juce::RangedAudioParameter& p,
                                                juce::Slider& s,
                                                juce::UndoManager* um)
    : parameter (p), slider (s), undoManager (um)
{
    latestValue.store (parameter.getValue());

    const auto& range = parameter.getNormalisableRange();
    slider.setNormalisableRange (convertRange (range));

    slider.textFromValueFunction = [this] (double value)
    {
        return parameter.getText (parameter.convertTo0to1 (static_cast<float> (value)), 140);
    };
    slider.valueFromTextFunction = [this] (const juce::String& text)
    {
        return static_cast<double> (parameter.convertFrom0to1 (parameter.getValueForText (text)));
    };

    slider.setDoubleClickReturnValue (true,
                                      static_cast<double> (range.convertFrom0to1 (parameter.getDefaultValue())),
                                      juce::ModifierKeys::altModifier);

    slider.setValue (static_cast<double> (range.convertFrom0to1 (latestValue.load())), juce::dontSendNotification);
    slider.valueChanged();

    parameter.addListener (this);
    slider.addListener (this);
}

PluginSliderAttachment::~PluginSliderAttachment()
{
    parameter.removeListener (this);
    slider.removeListener (this);
    slider.textFromValueFunction = nullptr;
    slider.valueFromTextFunction = nullptr;
    cancelPendingUpdate();
}

juce::NormalisableRange<double> PluginSliderAttachment::convertRange (juce::NormalisableRange<float> range)
{
    // Each function works on its own copy of the float range, moved to the
    // start and end it is given.
    auto from0to1 = [copy = range] (double start, double end, double value) mutable
    {
        copy.start = static_cast<float> (start);
        copy.end = static_cast<float> (end);
        return static_cast<double> (copy.convertFrom0to1 (static_cast<float> (value)));
    };
    auto to0to1 = [copy = range] (double start, double end, double value) mutable
    {
        copy.start = static_cast<float> (start);
        copy.end = static_cast<float> (end);
        return static_cast<double> (copy.convertTo0to1 (static_cast<float> (value)));
    };
    auto snap = [copy = range] (double start, double end, double value) mutable
    {
        copy.start = static_cast<float> (start);
        copy.end = static_cast<float> (end);
        return static_cast<double> (copy.snapToLegalValue (static_cast<float> (value)));
    };

    juce::NormalisableRange<double> result (range.start, range.end, std::move (from0to1), std::move (to0to1), std::move (snap));
    result.interval = static_cast<double> (range.interval);
    result.skew = static_cast<double> (range.skew);
    result.symmetricSkew = range.symmetricSkew;
    return result;
}

void PluginSliderAttachment::parameterValueChanged (int, float newValue)
{
    latestValue.store (newValue);
    if (detail::isMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void PluginSliderAttachment::handleAsyncUpdate()
{
    const bool wasUpdating = std::exchange (updatingSlider, true);
    slider.setValue (static_cast<double> (parameter.getNormalisableRange().convertFrom0to1 (latestValue.load())),
                     juce::sendNotificationSync);
    updatingSlider = wasUpdating;
}

void PluginSliderAttachment::sliderValueChanged (juce::Slider*)
{
    const float normalised = parameter.convertTo0to1 (static_cast<float> (slider.getValue()));

    if (updatingSlider)
        return;

    if (normalised == latestValue.load())
        return;

    latestValue.store (normalised);
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

void PluginSliderAttachment::sliderDragStarted (juce::Slider*)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void PluginSliderAttachment::sliderDragEnded (juce::Slider*)
{
    parameter.endChangeGesture();
}
} // namespace kavi
