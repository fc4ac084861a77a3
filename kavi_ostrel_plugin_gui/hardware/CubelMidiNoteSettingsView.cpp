#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsView.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <cmath>

namespace kavi
{
namespace
{
juce::FlexItem atDesiredSize (juce::Component& c, const gui::DesiredSize& d)
{
    const auto size = d.getDesiredSize();
    return juce::FlexItem (c).withMinWidth (size.getWidth()).withMinHeight (size.getHeight()).withHeight (size.getHeight()).withFlex (0.0f, 1.0f);
}
} // namespace

//==============================================================================
template <typename Widget>
CubelMidiNoteSettingsView::Item<Widget>::Item (juce::String text, const juce::String& tooltip, bool separator)
    : label (gui::TypefaceKind::body, text, {}, juce::Justification::centredLeft),
      widget (juce::String()),
      hasSeparator (separator)
{
    addAndMakeVisible (label);
    addAndMakeVisible (widget);
    setTooltip (tooltip);
    widget.setTooltip (tooltip);
}

template <typename Widget>
void CubelMidiNoteSettingsView::Item<Widget>::paint (juce::Graphics& g)
{
    if (! hasSeparator)
        return;
    const int h = juce::jmin (getHeight(), 1);
    if (h <= 0)
        return;
    g.setColour (juce::Colour (0x19FFFFFFu));
    g.fillRect (0, getHeight() - h, getWidth(), h);
}

template <typename Widget>
void CubelMidiNoteSettingsView::Item<Widget>::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    const auto ls = label.getDesiredSize();
    const auto ws = widget.getDesiredSize();
    box.items.add (juce::FlexItem (label).withMinWidth (ls.getWidth()).withMinHeight (ls.getHeight()).withMargin (4.0f));
    box.items.add (juce::FlexItem().withFlex (1.0f));
    box.items.add (juce::FlexItem (widget).withMinWidth (ws.getWidth()).withMinHeight (ws.getHeight()).withMargin (4.0f));
    box.performLayout (juce::Rectangle<int> (0, 4, getWidth(), juce::jmax (getHeight() - 8, 0)));
}

template <typename Widget>
juce::Rectangle<float> CubelMidiNoteSettingsView::Item<Widget>::getDesiredSize() const
{
    return { 0.0f, 0.0f, -1.0f, widget.getDesiredSize().getHeight() + 16.0f };
}

template class CubelMidiNoteSettingsView::Item<gui::ComboBox>;
template class CubelMidiNoteSettingsView::Item<gui::Switch>;

//==============================================================================
CubelMidiNoteSettingsView::MidiSettings::MidiSettings()
    : background (gui::BackgroundKind::panel, this),
      singleChannelButton (gui::ButtonKind::tab, "Single channel mode", std::nullopt, OstrelTooltipCopy::hardwareUseMPE),
      mpeButton (gui::ButtonKind::tab, "MPE mode", std::nullopt, OstrelTooltipCopy::hardwareUseMPE),
      globalChannel ("Global channel", OstrelTooltipCopy::hardwareGlobalChannel, true),
      numChannels ("Number of channels", OstrelTooltipCopy::hardwareNumChannels, false),
      channel ("Channel", OstrelTooltipCopy::hardwareSingleChannel, false),
      perNotePitchbend ("Per note pitchbend range", {}, true),
      masterPitchbend ("Master pitchbend range", {}, false),
      pitchbend ("Pitchbend range", {}, false),
      resetButton (gui::ButtonKind::text, "Reset to default", std::nullopt, {})
{
    for (auto* b : { &singleChannelButton, &mpeButton })
    {
        b->setClickingTogglesState (true);
        b->setRadioGroupId (modeRadioGroup);
    }
    mpeButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (singleChannelButton);
    addAndMakeVisible (mpeButton);
    for (auto* row : getRows())
        addAndMakeVisible (*row);
    addAndMakeVisible (resetButton);
}

std::array<CubelMidiNoteSettingsView::Item<gui::ComboBox>*, 6> CubelMidiNoteSettingsView::MidiSettings::getRows()
{
    return { &globalChannel, &numChannels, &channel, &perNotePitchbend, &masterPitchbend, &pitchbend };
}

std::array<const CubelMidiNoteSettingsView::Item<gui::ComboBox>*, 6> CubelMidiNoteSettingsView::MidiSettings::getRows() const
{
    return { &globalChannel, &numChannels, &channel, &perNotePitchbend, &masterPitchbend, &pitchbend };
}

juce::Rectangle<float> CubelMidiNoteSettingsView::MidiSettings::getDesiredSize() const
{
    float h = 8.0f;
    if (singleChannelButton.isVisible())
        h += singleChannelButton.getDesiredSize().getHeight();
    for (auto* row : getRows())
        if (row->isVisible())
            h += row->getDesiredSize().getHeight();
    if (resetButton.isVisible())
        h += resetButton.getDesiredSize().getHeight();
    return { 0.0f, 0.0f, -1.0f, h };
}

void CubelMidiNoteSettingsView::MidiSettings::resized()
{
    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    for (auto* b : { &singleChannelButton, &mpeButton })
        buttons.items.add (juce::FlexItem (*b).withFlex (1.0f, 1.0f, 0.0f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    const float buttonHeight = mpeButton.getDesiredSize().getHeight();
    column.items.add (juce::FlexItem (buttons).withHeight (buttonHeight).withMinHeight (buttonHeight).withFlex (0.0f, 1.0f));
    for (auto* row : getRows())
        if (row->isVisible())
            column.items.add (atDesiredSize (*row, *row));
    if (resetButton.isVisible())
        column.items.add (atDesiredSize (resetButton, resetButton));

    auto area = getLocalBounds().reduced (4);
    column.performLayout (area.withSize (juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8)));
}

//==============================================================================
CubelMidiNoteSettingsView::CubelMidiNoteSettingsView()
    : hideModeItem (std::make_unique<Item<gui::Switch>> ("Hide mode", juce::String(), false)),
      singleChannelButton (midiSettings.singleChannelButton),
      mpeButton (midiSettings.mpeButton),
      hideModeSwitch (hideModeItem->widget),
      hideModeLabel (hideModeItem->label),
      globalChannelBox (midiSettings.globalChannel.widget),
      numChannelsBox (midiSettings.numChannels.widget),
      channelBox (midiSettings.channel.widget),
      perNotePitchbendBox (midiSettings.perNotePitchbend.widget),
      masterPitchbendBox (midiSettings.masterPitchbend.widget),
      pitchbendBox (midiSettings.pitchbend.widget),
      resetButton (midiSettings.resetButton)
{
    // The hide-mode row is bound by the controller but never shown.
    hideModeItem->setTooltip (OstrelTooltipCopy::hardwareHideMode);
    hideModeItem->widget.setTooltip (OstrelTooltipCopy::hardwareHideMode);

    addAndMakeVisible (midiSettings);
    updateVisibleItems();
}

CubelMidiNoteSettingsView::~CubelMidiNoteSettingsView()
{
    hideModeItem.reset();
}

void CubelMidiNoteSettingsView::updateVisibleItems()
{
    const bool mpe = mpeButton.getToggleState();
    midiSettings.globalChannel.setVisible (mpe);
    midiSettings.numChannels.setVisible (mpe);
    midiSettings.channel.setVisible (! mpe);
    for (juce::Component* c : { (juce::Component*) &midiSettings.perNotePitchbend, (juce::Component*) &midiSettings.masterPitchbend,
                                (juce::Component*) &midiSettings.pitchbend, (juce::Component*) &midiSettings.resetButton })
        c->setVisible (false);

    // Last added first; a listener removed during the walk is skipped.
    const auto listeners = sizeListeners.getListeners();
    for (int i = listeners.size(); --i >= 0;)
        if (sizeListeners.contains (listeners.getUnchecked (i)))
            listeners.getUnchecked (i)->desiredSizeChanged (*this);
    resized();
}

juce::Rectangle<float> CubelMidiNoteSettingsView::getDesiredSize() const
{
    return { 0.0f, 0.0f, -1.0f, midiSettings.getDesiredSize().getHeight() + 8.0f };
}

void CubelMidiNoteSettingsView::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    const auto size = midiSettings.getDesiredSize();
    column.items.add (juce::FlexItem (midiSettings).withMinWidth (juce::jmax (0.0f, size.getWidth())).withMinHeight (size.getHeight())
                          .withHeight (size.getHeight()).withFlex (0.0f, 1.0f));
    column.performLayout (getLocalBounds());
}
} // namespace kavi
