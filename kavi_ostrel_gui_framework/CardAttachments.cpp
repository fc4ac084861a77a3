#include "kavi_ostrel_gui_framework/CardAttachments.h"

namespace kavi
{
PluginToggleAttachment::PluginToggleAttachment (juce::AudioProcessorParameter& p, juce::Button& b,
                                                juce::UndoManager*, bool shouldInvert)
    : parameter (p), button (b), inverted (shouldInvert)
{
    handleAsyncUpdate();
    parameter.addListener (this);
    button.addListener (this);
}

PluginToggleAttachment::~PluginToggleAttachment()
{
    cancelPendingUpdate();
    button.removeListener (this);
    parameter.removeListener (this);
}

void PluginToggleAttachment::parameterValueChanged (int, float)
{
    if (detail::isMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void PluginToggleAttachment::handleAsyncUpdate()
{
    const bool on = (parameter.getValue() > 0.0f) != inverted;
    const juce::ScopedValueSetter<bool> svs (updatingButton, true);
    button.setToggleState (on, juce::dontSendNotification);
}

void PluginToggleAttachment::buttonClicked (juce::Button*)
{
    if (updatingButton)
        return;
    const bool on = button.getToggleState() != inverted;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter.endChangeGesture();
}

namespace
{
class NormalisedAttachment final : public AttachmentBase,
                                   private juce::AudioProcessorParameter::Listener,
                                   private juce::AsyncUpdater
{
public:
    NormalisedAttachment (juce::RangedAudioParameter& p, std::function<void (float)> cb, SendInitialUpdate initial)
        : parameter (p), callback (std::move (cb))
    {
        latest.store (parameter.getValue());
        if (initial == SendInitialUpdate::yes)
        {
            if (detail::isMessageThread())
                handleAsyncUpdate();
            else
                triggerAsyncUpdate();
        }
        parameter.addListener (this);
    }

    ~NormalisedAttachment() override
    {
        cancelPendingUpdate();
        parameter.removeListener (this);
    }

private:
    void parameterValueChanged (int, float value) override
    {
        latest.store (value);
        if (detail::isMessageThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override
    {
        if (callback)
            callback (latest.load());
    }

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> callback;
    std::atomic<float> latest { 0.0f };
};
} // namespace

std::unique_ptr<AttachmentBase> makeAttachmentNormalised (juce::RangedAudioParameter& parameter,
                                                          std::function<void (float)> callback,
                                                          SendInitialUpdate sendInitialUpdate)
{
    return std::make_unique<NormalisedAttachment> (parameter, std::move (callback), sendInitialUpdate);
}
} // namespace kavi
