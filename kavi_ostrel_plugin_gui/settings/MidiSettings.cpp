#include "kavi_ostrel_plugin_gui/settings/MidiSettings.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_gui/settings/SettingsListHelpers.h"

namespace kavi
{
MidiSettingsView::MidiSettingsView()
    : title (gui::TypefaceKind (2), "MIDI", {}, juce::Justification::centredLeft),
      autoConnectLabel (gui::TypefaceKind (2), "Auto Connect to KAVI Hardware", OstrelTooltipCopy::autoConnect, juce::Justification::centredLeft),
      autoConnectSwitch (OstrelTooltipCopy::autoConnect)
{
    title.setEnabled (false);
    autoConnectSwitch.setClickingTogglesState (true);
    addAndMakeVisible (title);
    addAndMakeVisible (deviceList);
    addAndMakeVisible (autoConnectLabel);
    addAndMakeVisible (autoConnectSwitch);
}

MidiSettingsView::~MidiSettingsView() = default;

void MidiSettingsView::resized()
{
    using Flex = juce::FlexBox;
    auto bounds = getLocalBounds().toFloat().reduced (4.0f);
    bounds.setSize (juce::jmax (0.0f, bounds.getWidth()), juce::jmax (0.0f, bounds.getHeight()));

    const auto labelSize = autoConnectLabel.getDesiredSize();
    const auto switchSize = autoConnectSwitch.getDesiredSize();

    Flex row;
    row.flexDirection = Flex::Direction::row;
    row.flexWrap = Flex::Wrap::noWrap;
    row.justifyContent = Flex::JustifyContent::flexStart;
    row.alignContent = Flex::AlignContent::stretch;
    row.alignItems = Flex::AlignItems::stretch;
    row.items.add (juce::FlexItem (labelSize.getWidth(), labelSize.getHeight(), autoConnectLabel).withMargin ({ 4, 4, 4, 8 }));
    row.items.add (juce::FlexItem().withFlex (1.0f));
    row.items.add (juce::FlexItem (switchSize.getWidth(), switchSize.getHeight(), autoConnectSwitch).withMargin (4.0f));

    const auto titleSize = title.getDesiredSize();
    const auto rowHeight = juce::jmax (labelSize.getHeight(), switchSize.getHeight()) + 8.0f;

    Flex column;
    column.flexDirection = Flex::Direction::column;
    column.flexWrap = Flex::Wrap::noWrap;
    column.justifyContent = Flex::JustifyContent::flexStart;
    column.alignContent = Flex::AlignContent::stretch;
    column.alignItems = Flex::AlignItems::stretch;
    column.items.add (juce::FlexItem (titleSize.getWidth(), titleSize.getHeight(), title).withMargin ({ 4, 4, 4, 8 }));
    column.items.add (juce::FlexItem (deviceList).withFlex (1.0f, 1.0f).withMargin (4.0f));
    auto rowItem = juce::FlexItem (row);
    rowItem.height = rowHeight;
    rowItem.minHeight = rowHeight;
    column.items.add (rowItem);
    column.performLayout (bounds);
}

//==============================================================================
MidiSettingsController::MidiSettingsController (DeviceManager& dm, KeyboardState& ks, Analytics& a, MidiSettingsView& v)
    : deviceManager (dm), keyboardState (ks), analytics (a), trackers (a), view (v)
{
    midiInputDeviceListChanged();
    view.autoConnectSwitch.getToggleStateValue().referTo (keyboardState.autoConnect);
    trackers.trackButtonToggledOnOrOff (view.autoConnectSwitch, "auto_connect_hardware_toggled", {});

    deviceManager.addListener (this);
    settings::getTracker (view.deviceList).addListener (this);
    keyboardState.autoConnect.addListener (this);
}

MidiSettingsController::~MidiSettingsController()
{
    view.autoConnectSwitch.getToggleStateValue().referTo (juce::Value());
    deviceManager.removeListener (this);
    settings::getTracker (view.deviceList).removeListener (this);
    keyboardState.autoConnect.removeListener (this);
}

void MidiSettingsController::midiInputDeviceListChanged()
{
    refreshDeviceList();
}

void MidiSettingsController::refreshDeviceList()
{
    const auto available = deviceManager.getMidiInputDevices();
    devices.assign (available.begin(), available.end());

    auto& list = view.deviceList;
    settings::clearRows (list);

    auto* audioDeviceManager = deviceManager.getAudioDeviceManager();
    for (const auto& device : devices)
    {
        const auto enabled = audioDeviceManager != nullptr && audioDeviceManager->isMidiInputDeviceEnabled (device.identifier);
        settings::addRow (list, device.name, enabled);
    }
    settings::getList (list).getContent().resized();
}

void MidiSettingsController::itemSelectedStateChanged (gui::SelectionTracker<SettingsListPanel::Item>&, SettingsListPanel::Item& row)
{
    const auto index = settings::indexOfRow (view.deviceList, row);
    if (index < 0 || index >= (int) devices.size())
        return;

    const auto selected = row.isSelected();
    if (auto* audioDeviceManager = deviceManager.getAudioDeviceManager())
        audioDeviceManager->setMidiInputDeviceEnabled (devices[(size_t) index].identifier, selected);

    if (selected)
        settings::logEvent (analytics, "midi_device_selected", { settings::textPair ("midi_device", row.label.getText()) });
}

void MidiSettingsController::valueChanged (juce::Value& value)
{
    deviceManager.setAutoConnect ((bool) value.getValue());
    refreshDeviceList();
}
} // namespace kavi
