#pragma once

// Attachments of the cards: a boolean parameter bound to a toggle button, and
// a callback with a parameter's normalised value.

#include "kavi_core_framework/attachments/PluginAttachments.h"

#include <functional>
#include <memory>

namespace kavi
{
/** Keeps a toggle button and a boolean parameter in step in both directions.
    The button takes the parameter's state at once (on above 0, or the reverse
    when inverted); a click sets the parameter inside a gesture; parameter
    changes reach the button on the message thread without notification. */
class PluginToggleAttachment : private juce::AudioProcessorParameter::Listener,
                               private juce::Button::Listener,
                               private juce::AsyncUpdater
{
public:
    PluginToggleAttachment (juce::AudioProcessorParameter& parameter, juce::Button& button,
                            juce::UndoManager* undoManager, bool inverted);
    ~PluginToggleAttachment() override;

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    juce::AudioProcessorParameter& parameter;
    juce::Button& button;
    bool inverted;
    bool updatingButton = false;

    JUCE_DECLARE_NON_COPYABLE (PluginToggleAttachment)
};

/** An attachment that calls `callback` with the parameter's normalised value
    on the message thread whenever it changes, and once at once when asked. */
std::unique_ptr<AttachmentBase> makeAttachmentNormalised (juce::RangedAudioParameter& parameter,
                                                          std::function<void (float)> callback,
                                                          SendInitialUpdate sendInitialUpdate);
} // namespace kavi
