#pragma once

// Bindings of the main view's widgets: the tempo spinner to its parameter
// (with gestures around the step buttons), a slider mouse-up analytics
// tracker, and the XY pads to their two parameters.

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_gui/ValueSpinner.h"
#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"
#include "kavi_ostrel_plugin_core/params/ParameterClasses.h"

#include "kavi_ostrel_gui_framework/XYPad.h"

#include <memory>
#include <vector>

namespace kavi
{
/** Binds a value spinner to a ranged parameter both ways; a press and
    release of a step button is one change gesture. */
class ValueSpinnerAttachment
{
public:
    ValueSpinnerAttachment (juce::RangedAudioParameter& parameter, gui::ValueSpinner& spinner);
    ~ValueSpinnerAttachment();

private:
    ScopedConnection pressedConnection;
    ScopedConnection releasedConnection;
    std::unique_ptr<AttachmentBase> sliderAttachment;
};

namespace AnalyticsTrackers
{
/** Logs an event with the slider's value text whenever the mouse is released
    over the slider or one of its children, unless the slider or a parent is
    disabled. */
class SliderMouseUp : public ValueChangeTracker,
                      public juce::MouseListener
{
public:
    SliderMouseUp (AnalyticsTracker::Configuration configuration, juce::String eventName, juce::String valueName,
                   juce::Slider& slider);
    ~SliderMouseUp() override;

    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Component::SafePointer<juce::Slider> slider;
};

/** A SliderMouseUp built from a bundle's configuration with extra pairs. */
std::unique_ptr<SliderMouseUp> trackSliderMouseUp (const Bundle& bundle, juce::Slider& slider, const juce::String& eventName,
                                                   const juce::String& valueName, AnalyticsTracker::Pairs extraPairs = {});
} // namespace AnalyticsTrackers

/** Binds an XY pad to two float parameters both ways, with change gestures
    around each pad interaction. */
class XYPadAttachment
{
public:
    enum class ConstrainYAxis : int
    {
        no = 0,
        yes = 1
    };

    XYPadAttachment (XYPad& pad, FloatParameter& x, FloatParameter& y, ConstrainYAxis constrain);
    virtual ~XYPadAttachment();

private:
    void interaction (XYPad::InteractionKind kind, juce::Point<float> point);
    void updateMarker (float normalisedX, float normalisedY);
    static void write (FloatParameter& parameter, float normalised);

    XYPad& pad;
    FloatParameter& xParameter;
    FloatParameter& yParameter;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    ScopedConnection connection;
    juce::CriticalSection lock;
    ConstrainYAxis constrainYAxis;
};
} // namespace kavi
