#include "kavi_gui/ValueSpinner.h"

#include <cmath>

namespace kavi::gui
{
ValueSpinner::ValueSpinner (const juce::String& tooltip)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      ThemeHolder (this),
      incrementButton (ButtonKind::increment, juce::String(), std::nullopt, juce::String()),
      decrementButton (ButtonKind::decrement, juce::String(), std::nullopt, juce::String()),
      valueLabel (TypefaceKind::value, juce::String(), juce::String(), juce::Justification::centredLeft),
      previousLabel (TypefaceKind::value, juce::String(), juce::String(), juce::Justification::centredLeft),
      nextLabel (TypefaceKind::value, juce::String(), juce::String(), juce::Justification::centredLeft),
      measuringLabel (std::make_unique<Label> (TypefaceKind::value, juce::String(), juce::String(), juce::Justification::centredLeft))
{
    setTooltip (tooltip);
    setSliderSnapsToMousePosition (false);
    updateCursor();

    addAndMakeVisible (incrementButton);
    addAndMakeVisible (decrementButton);
    addAndMakeVisible (valueLabel);
    addAndMakeVisible (previousLabel);
    addAndMakeVisible (nextLabel);
    addChildComponent (*measuringLabel);

    for (auto* label : { &valueLabel, &previousLabel, &nextLabel })
        label->justification = juce::Justification::centred;
    valueLabel.colourKind = ColourKind::onControl;
    previousLabel.colourKind = ColourKind::control;
    nextLabel.colourKind = ColourKind::control;
    for (auto* label : { &valueLabel, &previousLabel, &nextLabel })
        label->repaint();

    for (auto* b : { &incrementButton, &decrementButton })
    {
        b->addListener (this);
        b->addMouseListener (this, true);
        b->setRepeatSpeed (500, 100);
    }

    setNormalisableRange (juce::NormalisableRange<double> (0.0, 100.0, 1.0, 1.0));
    valueChanged();
}

ValueSpinner::~ValueSpinner()
{
    textEntry.reset();
    for (auto* b : { &incrementButton, &decrementButton })
    {
        b->removeListener (this);
        b->removeMouseListener (this);
    }
}

void ValueSpinner::setTooltip (const juce::String& tooltip)
{
    incrementButton.setTooltip (tooltip);
    decrementButton.setTooltip (tooltip);
    juce::Slider::setTooltip (tooltip);
}

void ValueSpinner::updateCursor()
{
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void ValueSpinner::enablementChanged()
{
    updateCursor();
    repaint();
}

double ValueSpinner::getStep() const
{
    if (stepSize.has_value())
        return *stepSize;
    const auto interval = getInterval();
    return interval != 0.0 ? interval : 1.0;
}

void ValueSpinner::valueChanged()
{
    const double v = getValue();
    const double step = getStep();
    valueLabel.setText (getTextFromValue (v));
    previousLabel.setText (getTextFromValue (v - step));
    nextLabel.setText (getTextFromValue (v + step));

    decrementButton.setEnabled (v != getMinimum());
    incrementButton.setEnabled (v != getMaximum());
}

bool ValueSpinner::isStepButton (const juce::Component* c) const
{
    return c == &incrementButton || c == &decrementButton;
}

void ValueSpinner::buttonClicked (juce::Button* b)
{
    const double v = getValue();
    setValue (b == &decrementButton ? v - getStep() : v + getStep(), juce::sendNotificationAsync);
}

void ValueSpinner::mouseDown (const juce::MouseEvent& e)
{
    if (isStepButton (e.eventComponent))
        onButtonGestureStart();
    else
        juce::Slider::mouseDown (e);
}

void ValueSpinner::mouseUp (const juce::MouseEvent& e)
{
    if (isStepButton (e.eventComponent))
        onButtonGestureEnd();
    else
        juce::Slider::mouseUp (e);
}

void ValueSpinner::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isStepButton (e.eventComponent))
        return;
    openTextEntry();
}

void ValueSpinner::openTextEntry()
{
    if (! textEntryEnabled || textEntry != nullptr)
        return;

    textEntry = std::make_unique<TextEditor> (juce::String());
    addAndMakeVisible (*textEntry);
    textEntry->clearButton.setVisible (false);
    textEntry->searchIcon.setVisible (false);
    textEntry->backgroundColourKind = backgroundColourKind;
    textEntry->setupStyling();
    textEntry->editor.setText (getTextFromValue (getValue()), true);
    textEntry->editor.setInputRestrictions (5, "1234567890.");
    textEntry->editor.setSelectAllWhenFocused (true);
    textEntry->editor.grabKeyboardFocus();
    textEntry->editor.addListener (this);
    resized();
}

void ValueSpinner::commitTextEntry()
{
    if (textEntry == nullptr)
        return;
    const auto value = getValueFromText (textEntry->editor.getText());
    setValue (value, juce::sendNotificationAsync);
    // The field may be the one reporting; it goes once the call has returned.
    auto closing = std::move (textEntry);
    closing->editor.removeListener (this);
    removeChildComponent (closing.get());
    juce::MessageManager::callAsync ([doomed = std::shared_ptr<TextEditor> (closing.release())] {});
}

void ValueSpinner::textEditorReturnKeyPressed (juce::TextEditor&) { commitTextEntry(); }
void ValueSpinner::textEditorFocusLost (juce::TextEditor&) { commitTextEntry(); }

void ValueSpinner::textEditorEscapeKeyPressed (juce::TextEditor&) { cancelTextEntry(); }

void ValueSpinner::cancelTextEntry()
{
    if (textEntry == nullptr)
        return;
    auto closing = std::move (textEntry);
    closing->editor.removeListener (this);
    removeChildComponent (closing.get());
    juce::MessageManager::callAsync ([doomed = std::shared_ptr<TextEditor> (closing.release())] {});
}

void ValueSpinner::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;
    const auto c = colours->get (backgroundColourKind);
    g.setColour (getColourForState (c, c, *this, true));
    const auto b = getLocalBounds().toFloat();
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) * 0.5f);
}

ValueSpinner::SizeKey ValueSpinner::makeSizeKey() const
{
    return { getMinimum(), getMaximum(), getInterval(), getNumDecimalPlacesToDisplay(), getTextValueSuffix(),
             textFromValueFunction != nullptr };
}

void ValueSpinner::lookAndFeelChanged()
{
    invalidateDesiredSize();
    juce::Slider::lookAndFeelChanged();
}

juce::Rectangle<float> ValueSpinner::getDesiredSize() const
{
    // Measuring walks every value of the range; the answer is kept until
    // something it depends on changes.
    const auto key = makeSizeKey();
    if (! cachedDesiredSize.has_value() || ! (cachedDesiredSize->first == key))
        cachedDesiredSize = std::make_pair (key, measureDesiredSize());
    return cachedDesiredSize->second;
}

juce::Rectangle<float> ValueSpinner::measureDesiredSize() const
{
    float textWidth = 0.0f;
    const auto interval = getInterval();
    const double start = getMinimum(), end = getMaximum();

    if (textFromValueFunction != nullptr && interval > 0.0)
    {
        if (start < end)
            for (double v = start; v < end; v += interval)
            {
                measuringLabel->setText (textFromValueFunction (v));
                textWidth = juce::jmax (textWidth, measuringLabel->getDesiredSize().getWidth());
            }
    }
    else
    {
        auto format = [this] (double v)
        {
            const auto places = getNumDecimalPlacesToDisplay();
            const auto text = places > 0 ? juce::String (v, places) : juce::String (juce::roundToInt (v));
            return text + getTextValueSuffix();
        };

        // Measured as a label of the spinner's typeface would measure them.
        if (auto typefaces = getScheme<TypefaceScheme>())
        {
            const auto& tf = typefaces->get (labelTypefaceKind);
            auto measure = [&tf] (const juce::String& t) { return std::ceil (tf.font.getStringWidthFloat (tf.apply (t))); };
            textWidth = juce::jmax (measure (format (start)), measure (format (end)));
        }
    }

    const auto b = decrementButton.getDesiredSize();
    return { 0.0f, 0.0f, 2.0f * b.getWidth() + 12.0f + textWidth, juce::jmax (20.0f, b.getHeight()) };
}

void ValueSpinner::resized()
{
    const float H = (float) getHeight();
    const auto b = decrementButton.getDesiredSize();
    const float m = (H - b.getHeight()) * 0.5f;

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    auto item = [] (juce::Component& c, juce::Rectangle<float> size)
    {
        return juce::FlexItem (size.getWidth(), size.getHeight(), c).withAlignSelf (juce::FlexItem::AlignSelf::center);
    };

    auto dec = item (decrementButton, b);
    dec.margin.left = m;
    auto value = item (valueLabel, valueLabel.getDesiredSize()).withFlex (1.0f);
    auto inc = item (incrementButton, incrementButton.getDesiredSize());
    inc.margin.right = m;
    box.items.add (dec);
    box.items.add (value);
    box.items.add (inc);
    box.performLayout (getLocalBounds().toFloat());

    const int o = juce::roundToInt ((float) valueLabel.getHeight() * 1.4f);
    previousLabel.setBounds (0, -o, valueLabel.getWidth(), valueLabel.getHeight());
    nextLabel.setBounds (0, o, valueLabel.getWidth(), valueLabel.getHeight());

    if (textEntry != nullptr)
        textEntry->setBounds (0, 0, getWidth(), getHeight());
}
} // namespace kavi::gui
