#include "kavi_ostrel_gui_framework/MainViewAttachments.h"

 #include "kavi_ostrel_gui_framework/CardAttachments.h"

namespace kavi
{
ValueSpinnerAttachment::ValueSpinnerAttachment (juce::RangedAudioParameter& parameter, gui::ValueSpinner& spinner)
{
    pressedConnection = spinner.onButtonGestureStart.connect ([&parameter] { parameter.beginChangeGesture(); });
    releasedConnection = spinner.onButtonGestureEnd.connect ([&parameter] { parameter.endChangeGesture(); });
    sliderAttachment = std::make_unique<ErasedAttachment<PluginSliderAttachment>> (parameter, spinner, nullptr);
}

ValueSpinnerAttachment::~ValueSpinnerAttachment()
{
    sliderAttachment.reset();
    releasedConnection = Connection {};
    pressedConnection = Connection {};
}

namespace AnalyticsTrackers
{
SliderMouseUp::SliderMouseUp (AnalyticsTracker::Configuration configuration, juce::String event, juce::String value,
                              juce::Slider& s)
    : ValueChangeTracker (std::move (configuration), std::move (event), std::move (value)), slider (&s)
{
    s.addMouseListener (this, true);
}

SliderMouseUp::~SliderMouseUp()
{
    if (auto* s = slider.getComponent())
        s->removeMouseListener (this);
}

void SliderMouseUp::mouseUp (const juce::MouseEvent&)
{
    auto* s = slider.getComponent();
    if (s == nullptr)
        return;

    for (auto* c = static_cast<juce::Component*> (s); c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return;

    logValueChange (s->getTextFromValue (s->getValue()));
}

std::unique_ptr<SliderMouseUp> trackSliderMouseUp (const Bundle& bundle, juce::Slider& slider, const juce::String& eventName,
                                                   const juce::String& valueName, AnalyticsTracker::Pairs extraPairs)
{
    auto configuration = bundle.configuration;
    for (auto& pair : extraPairs)
        configuration.pairs.push_back (std::move (pair));
    return std::make_unique<SliderMouseUp> (std::move (configuration), eventName, valueName, slider);
}
} // namespace AnalyticsTrackers

XYPadAttachment::XYPadAttachment (XYPad& p, FloatParameter& x, FloatParameter& y, ConstrainYAxis constrain)
    : pad (p), xParameter (x), yParameter (y), constrainYAxis (constrain)
{
    connection = pad.onInteraction.connect ([this] (XYPad&, XYPad::InteractionKind kind, juce::Point<float> point) {
        interaction (kind, point);
    });

    {
        const juce::ScopedLock sl (lock);
        updateMarker (xParameter.getNormalisableRange().convertTo0to1 (xParameter.get()),
                      yParameter.getNormalisableRange().convertTo0to1 (yParameter.get()));
    }

    attachments.push_back (makeAttachmentNormalised (xParameter, [this] (float v) {
        const juce::ScopedLock sl (lock);
        updateMarker (v, yParameter.getNormalisableRange().convertTo0to1 (yParameter.get()));
    }, SendInitialUpdate::yes));
    attachments.push_back (makeAttachmentNormalised (yParameter, [this] (float v) {
        const juce::ScopedLock sl (lock);
        updateMarker (xParameter.getNormalisableRange().convertTo0to1 (xParameter.get()), v);
    }, SendInitialUpdate::yes));
}

XYPadAttachment::~XYPadAttachment()
{
    attachments.clear();
    connection = ScopedConnection();
}

void XYPadAttachment::updateMarker (float normalisedX, float normalisedY)
{
    pad.setMarkerPosition ({ normalisedX, 1.0f - normalisedY });
    pad.repaint();
}

void XYPadAttachment::write (FloatParameter& parameter, float value)
{
    if (value == parameter.get())
        return;
    juce::RangedAudioParameter& p = parameter;
    const float normalised = p.convertTo0to1 (value);
    p.setValue (normalised);
    p.sendValueChangedMessageToListeners (normalised);
}

void XYPadAttachment::interaction (XYPad::InteractionKind kind, juce::Point<float> point)
{
    const juce::ScopedLock sl (lock);
    if (kind == XYPad::InteractionKind::down)
    {
        xParameter.beginChangeGesture();
        yParameter.beginChangeGesture();
    }

    write (xParameter, xParameter.convertFrom0to1 (point.x));
    if (constrainYAxis == ConstrainYAxis::yes)
        write (yParameter, yParameter.convertFrom0to1 (1.0f - point.y));

    if (kind == XYPad::InteractionKind::up)
    {
        xParameter.endChangeGesture();
        yParameter.endChangeGesture();
    }
}
} // namespace kavi
