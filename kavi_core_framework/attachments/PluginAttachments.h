#pragma once

// Attachments carry changes of host parameters to the message thread:
// PluginCallbackAttachment calls a function with the parameter's value, and
// PluginSliderAttachment binds a slider to a parameter in both directions.
// Owners keep them as std::unique_ptr<AttachmentBase> (each concrete
// attachment wrapped in an ErasedAttachment) and detach by destroying them.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

namespace kavi
{
/** The common base of every attachment. */
class AttachmentBase
{
public:
    virtual ~AttachmentBase() = default;
};

/** An AttachmentBase that builds and owns one T. */
template <typename T>
class ErasedAttachment final : public AttachmentBase
{
public:
    template <typename... Args>
    explicit ErasedAttachment (Args&&... args) : attachment (std::forward<Args> (args)...) {}

    T& get() noexcept { return attachment; }

private:
    T attachment;
};

enum class SendInitialUpdate : std::int32_t
{
    no = 0,
    yes = 1
};

namespace detail
{
/** The message thread's identity, creating the message manager if none exists yet. */
inline bool isMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

/** A value in the parameter's own range, as the callback's type. */
template <typename T>
T convertAttachmentValue (float value)
{
    if constexpr (std::is_same_v<T, float>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return static_cast<int> (value) != 0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T> (static_cast<int> (value));
    else
        return static_cast<T> (value);
}
} // namespace detail

//==============================================================================
/** Calls `callback` with the parameter's value (in its own range) on the
    message thread: at once when the change is made there, otherwise through
    an asynchronous update, so that a burst of changes gives one call with the
    latest value. */
template <typename T>
class PluginCallbackAttachment : private juce::AudioProcessorParameter::Listener,
                                 private juce::AsyncUpdater
{
public:
    PluginCallbackAttachment (juce::RangedAudioParameter& p,
                              std::function<void (T)> cb,
                              SendInitialUpdate sendInitialUpdate)
        : parameter (p), callback (std::move (cb))
    {
        latestValue.store (parameter.convertFrom0to1 (parameter.getValue()));

        if (sendInitialUpdate == SendInitialUpdate::yes)
        {
            if (detail::isMessageThread())
                handleAsyncUpdate();
            else
                triggerAsyncUpdate();
        }

        parameter.addListener (this);
    }

    ~PluginCallbackAttachment() override
    {
        cancelPendingUpdate();
        parameter.removeListener (this);
    }

private:
    void parameterValueChanged (int, float newValue) override
    {
        latestValue.store (parameter.convertFrom0to1 (newValue));
        if (detail::isMessageThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }

    void parameterGestureChanged (int, bool) override {}

    void handleAsyncUpdate() override
    {
        callback (detail::convertAttachmentValue<T> (latestValue.load()));
    }

    juce::RangedAudioParameter& parameter;
    std::function<void (T)> callback;
    std::atomic<float> latestValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (PluginCallbackAttachment)
};

//==============================================================================
/** Keeps a slider and a parameter in step: the slider takes the parameter's
    range, text conversion and default (double-click or alt-click); parameter
    changes move the slider without sending the value back, and slider moves
    set the parameter inside begin/end gestures. */
class PluginSliderAttachment : private juce::AudioProcessorParameter::Listener,
                               private juce::Slider::Listener,
                               private juce::AsyncUpdater
{
public:
    PluginSliderAttachment (juce::RangedAudioParameter& parameter,
                            juce::Slider& slider,
                            juce::UndoManager* undoManager);
    ~PluginSliderAttachment() override;

    /** The float range as a double range that maps and snaps exactly as the
        float range does, custom conversion functions included. */
    static juce::NormalisableRange<double> convertRange (juce::NormalisableRange<float> range);

private:
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    juce::UndoManager* undoManager;
    std::atomic<float> latestValue { 0.0f };
    bool updatingSlider = false;

    JUCE_DECLARE_NON_COPYABLE (PluginSliderAttachment)
};
} // namespace kavi
