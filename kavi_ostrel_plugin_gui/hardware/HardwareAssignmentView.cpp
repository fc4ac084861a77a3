#include "kavi_ostrel_plugin_gui/hardware/HardwareAssignmentView.h"

#include "kavi_gui/Icons.h"

namespace kavi
{
HardwareAssignmentView::HardwareAssignmentView()
    : background (gui::BackgroundKind::card, this),
      title (gui::TypefaceKind::label, "Assign your hardware", {}, juce::Justification::centredLeft),
      closeButton (gui::ButtonKind::iconPlain, gui::Icons::getCloseIcon(), {})
{
    addAndMakeVisible (title);
    addAndMakeVisible (closeButton);
    addChildComponent (midiSettings);
    midiSettings.addSizeListener (this);
}

HardwareAssignmentView::~HardwareAssignmentView()
{
    midiSettings.removeSizeListener (this);
}

void HardwareAssignmentView::resized()
{
    const auto ts = title.getDesiredSize();
    const float wT = ts.getWidth(), hT = ts.getHeight();

    juce::FlexBox titleRow;
    titleRow.items.add (juce::FlexItem (wT, hT, title).withMinWidth (wT).withMinHeight (hT));
    titleRow.items.add (juce::FlexItem().withFlex (1.0f));
    titleRow.items.add (juce::FlexItem (0.6f * hT, 0.6f * hT, closeButton));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (titleRow).withMinHeight (hT).withMargin (6.0f));
    if (selectorSlot != nullptr)
        column.items.add (juce::FlexItem (*selectorSlot).withFlex (1.0f, 1.0f).withMargin (6.0f));
    if (midiSettings.isVisible())
    {
        const auto ms = midiSettings.getDesiredSize();
        column.items.add (juce::FlexItem (ms.getWidth(), ms.getHeight(), midiSettings).withMargin (6.0f));
    }
    column.performLayout (juce::Rectangle<int> (6, 6, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 12)));
}

juce::Rectangle<float> HardwareAssignmentView::getDesiredSize() const
{
    float h = 270.0f;
    if (type == Type::withMidiSettings)
        h += midiSettings.getDesiredSize().getHeight();
    return { 0.0f, 0.0f, 300.0f, h };
}

void HardwareAssignmentView::desiredSizeChanged (gui::DesiredSize&)
{
    const auto listeners = sizeListeners.getListeners();
    for (int i = listeners.size(); --i >= 0;)
        if (sizeListeners.contains (listeners.getUnchecked (i)))
            listeners.getUnchecked (i)->desiredSizeChanged (*this);
}
} // namespace kavi
