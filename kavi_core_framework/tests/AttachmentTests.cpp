#include "kavi_core_framework/attachments/PluginAttachments.h"

#include <gtest/gtest.h>

#include <thread>

namespace juce
{
// The framework's own pump of the Linux message queue (modal loops are off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void pumpMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

enum class Mode { first, second, third };

/** A parameter that counts its gestures. */
struct Parameter : juce::AudioParameterFloat
{
    Parameter (float minValue, float maxValue, float defaultValue)
        : juce::AudioParameterFloat ("p", "P", juce::NormalisableRange<float> (minValue, maxValue), defaultValue) {}
};

juce::MouseEvent mouseAt (juce::Slider& slider, juce::Point<float> position,
                         juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &slider, &slider, now, position, now, 1, false);
}

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int changes = 0, begins = 0, ends = 0;
};
} // namespace

TEST (PluginCallbackAttachment, InitialUpdateOnTheMessageThreadIsSynchronousElsewhereAsynchronous)
{
    Parameter parameter (0.0f, 10.0f, 4.0f);

    std::vector<float> received;
    kavi::PluginCallbackAttachment<float> now (parameter, [&] (float v) { received.push_back (v); }, kavi::SendInitialUpdate::yes);
    EXPECT_EQ (received, (std::vector<float> { 4.0f }));

    std::vector<float> silent;
    kavi::PluginCallbackAttachment<float> quiet (parameter, [&] (float v) { silent.push_back (v); }, kavi::SendInitialUpdate::no);
    EXPECT_TRUE (silent.empty());

    std::vector<float> later;
    std::unique_ptr<kavi::AttachmentBase> offThread;
    std::thread ([&]
    {
        offThread = std::make_unique<kavi::ErasedAttachment<kavi::PluginCallbackAttachment<float>>> (
            parameter, [&] (float v) { later.push_back (v); }, kavi::SendInitialUpdate::yes);
    }).join();
    EXPECT_TRUE (later.empty());
    pumpMessages();
    EXPECT_EQ (later, (std::vector<float> { 4.0f }));
}

TEST (PluginCallbackAttachment, BurstFromAnotherThreadArrivesOnceWithTheLatestValue)
{
    Parameter parameter (0.0f, 10.0f, 0.0f);
    std::vector<float> received;
    auto attachment = std::make_unique<kavi::ErasedAttachment<kavi::PluginCallbackAttachment<float>>> (
        parameter, [&] (float v) { received.push_back (v); }, kavi::SendInitialUpdate::no);

    std::thread ([&]
    {
        for (float v : { 1.0f, 2.0f, 3.0f })
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (v));
    }).join();
    EXPECT_TRUE (received.empty());
    pumpMessages();
    EXPECT_EQ (received, (std::vector<float> { 3.0f }));

    // On the message thread a change is delivered inside the call.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (7.0f));
    EXPECT_EQ (received.back(), 7.0f);

    // Destroying the attachment cancels a pending update and stops the calls.
    std::thread ([&] { parameter.setValueNotifyingHost (0.1f); }).join();
    attachment.reset();
    pumpMessages();
    parameter.setValueNotifyingHost (0.2f);
    EXPECT_EQ (received.size(), 2u);
}

TEST (PluginCallbackAttachment, ConvertsToBoolAndEnumerationsByTruncation)
{
    struct Case { float value; bool asBool; Mode asMode; };
    const Case cases[] {
        { -1.0f, true, Mode::first }, { -0.5f, false, Mode::first }, { 0.0f, false, Mode::first },
        { 0.999f, false, Mode::first }, { 1.0f, true, Mode::second }, { 2.7f, true, Mode::third },
    };
    for (const auto& c : cases)
    {
        Parameter parameter (-1.0f, 3.0f, c.value);
        bool b = ! c.asBool;
        Mode m = Mode::second;
        kavi::PluginCallbackAttachment<bool> boolAttachment (parameter, [&] (bool v) { b = v; }, kavi::SendInitialUpdate::yes);
        kavi::PluginCallbackAttachment<Mode> modeAttachment (parameter, [&] (Mode v) { m = v; }, kavi::SendInitialUpdate::yes);
        EXPECT_EQ (b, c.asBool) << c.value;
        if (c.value >= 0.0f)
        {
            EXPECT_EQ (m, c.asMode) << c.value;
        }
    }
}

TEST (PluginSliderAttachment, BindsRangeTextDefaultAndBothDirections)
{
    juce::AudioParameterFloat parameter ("cutoff", "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.3f), 1000.0f,
                                         juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v, 0) + " Hz"; })
                                                                              .withValueFromStringFunction ([] (const juce::String& t) { return t.getFloatValue() * 2.0f; }));
    juce::Slider slider;
    GestureCounter host;
    parameter.addListener (&host);

    {
        kavi::PluginSliderAttachment attachment (parameter, slider, nullptr);

        EXPECT_DOUBLE_EQ (slider.getMinimum(), 20.0);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), 20000.0);
        EXPECT_NEAR (slider.getValue(), 1000.0, 1e-3);
        EXPECT_EQ (slider.getTextFromValue (1000.0), "1000 Hz");
        EXPECT_NEAR (slider.getValueFromText ("50"), 100.0, 1e-3); // the parameter's own parser
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), 1000.0, 1e-3);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());

        // The slider maps like the parameter's skewed range.
        EXPECT_NEAR (slider.valueToProportionOfLength (1000.0), parameter.convertTo0to1 (1000.0f), 1e-6);
        EXPECT_DOUBLE_EQ (slider.getInterval(), 1.0);
        EXPECT_NEAR (slider.getSkewFactor(), 0.3, 1e-6);

        // Moving the slider to the value the parameter holds sends nothing.
        slider.setValue (1000.0, juce::sendNotificationSync);
        EXPECT_EQ (host.changes, 0);

        // Moving it elsewhere sets the parameter once.
        slider.setValue (5000.0, juce::sendNotificationSync);
        EXPECT_EQ (host.changes, 1);
        EXPECT_NEAR (parameter.get(), 5000.0f, 0.5f);

        // The host moves the slider without the value coming back.
        host.changes = 0;
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (300.0f));
        EXPECT_EQ (host.changes, 1);
        EXPECT_NEAR (slider.getValue(), 300.0, 0.5);

        // From another thread the slider follows once the message loop runs.
        std::thread ([&] { parameter.setValueNotifyingHost (parameter.convertTo0to1 (600.0f)); }).join();
        pumpMessages();
        EXPECT_NEAR (slider.getValue(), 600.0, 0.5);
        EXPECT_EQ (host.changes, 2);

        // A drag is one begin and one end gesture, and sets the parameter.
        slider.setBounds (0, 0, 200, 20);
        slider.mouseDown (mouseAt (slider, { 100.0f, 10.0f }));
        slider.mouseDrag (mouseAt (slider, { 150.0f, 10.0f }));
        slider.mouseUp (mouseAt (slider, { 150.0f, 10.0f }));
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
        EXPECT_NEAR (parameter.get(), (float) slider.getValue(), 0.5f);

        // Alt-click returns to the default value.
        slider.mouseDown (mouseAt (slider, { 20.0f, 10.0f }, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
        slider.mouseUp (mouseAt (slider, { 20.0f, 10.0f }, juce::ModifierKeys::altModifier));
        EXPECT_NEAR (parameter.get(), 1000.0f, 0.5f);
    }

    // Afterwards the slider has its own text again.
    EXPECT_FALSE (slider.textFromValueFunction);
    EXPECT_FALSE (slider.valueFromTextFunction);
    parameter.removeListener (&host);
}

TEST (PluginSliderAttachment, ConvertedRangeKeepsCustomConversionsAndFollowsNewEnds)
{
    // A squared law with a snapping rule of its own.
    juce::NormalisableRange<float> squared (0.0f, 4.0f,
        [] (float start, float end, float v) { return start + (end - start) * v * v; },
        [] (float start, float end, float v) { return std::sqrt ((v - start) / (end - start)); },
        [] (float, float, float v) { return std::round (v * 2.0f) / 2.0f; });

    const auto converted = kavi::PluginSliderAttachment::convertRange (squared);
    EXPECT_DOUBLE_EQ (converted.start, 0.0);
    EXPECT_DOUBLE_EQ (converted.end, 4.0);
    EXPECT_DOUBLE_EQ (converted.convertFrom0to1 (0.5), 1.0);
    EXPECT_DOUBLE_EQ (converted.convertTo0to1 (1.0), 0.5);
    EXPECT_DOUBLE_EQ (converted.snapToLegalValue (1.3), 1.5);

    auto moved = converted;
    moved.start = 2.0;
    moved.end = 6.0;
    EXPECT_DOUBLE_EQ (moved.convertFrom0to1 (0.5), 3.0);
}
