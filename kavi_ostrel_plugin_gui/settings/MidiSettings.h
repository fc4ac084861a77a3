#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/lists/SettingsListPanel.h"
#include "kavi_khwd_client/DeviceManager.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_ostrel_plugin_gui/settings/SettingsAnalytics.h"

#include <vector>

namespace kavi
{
class KeyboardState;

/** The MIDI section of the audio and MIDI page: the MIDI inputs to listen to
    and the switch that auto-connects the maker's hardware. Passive. */
class MidiSettingsView : public gui::ThemeHoldingComponent,
                         public gui::DesiredSize
{
public:
    MidiSettingsView();
    ~MidiSettingsView() override;

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 280.0f, 160.0f }; }

    gui::Label title;
    SettingsListPanel deviceList { gui::SelectionType::multiple };
    gui::Label autoConnectLabel;
    gui::Switch autoConnectSwitch;
};

/** Fills the MIDI input list from the instance's device manager, turns row
    clicks into enabled or disabled inputs of the audio device manager and
    binds the auto-connect switch to the keyboard state. */
class MidiSettingsController : public DeviceManager::Listener,
                               public gui::SelectionTracker<SettingsListPanel::Item>::Listener,
                               private juce::Value::Listener
{
public:
    MidiSettingsController (DeviceManager& deviceManager, KeyboardState& keyboardState, Analytics& analytics, MidiSettingsView& view);
    ~MidiSettingsController() override;

    void midiInputDeviceListChanged() override;
    void refreshDeviceList();

    void itemSelectedStateChanged (gui::SelectionTracker<SettingsListPanel::Item>&, SettingsListPanel::Item& row) override;

    const std::vector<juce::MidiDeviceInfo>& getDevices() const noexcept { return devices; }

private:
    void valueChanged (juce::Value&) override;

    DeviceManager& deviceManager;
    KeyboardState& keyboardState;
    Analytics& analytics;
    settings::TrackerBundle trackers;
    MidiSettingsView& view;
    std::vector<juce::MidiDeviceInfo> devices;

    JUCE_DECLARE_NON_COPYABLE (MidiSettingsController)
};
} // namespace kavi
