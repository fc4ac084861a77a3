#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/ComboBox.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/lists/SettingsListPanel.h"
#include "kavi_ostrel_plugin_gui/settings/MidiSettings.h"
#include "kavi_ostrel_plugin_gui/settings/SettingsAnalytics.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace kavi
{
/** The controls of one audio device type: output device with a Test button,
    active output channel pairs, sample rate and buffer size. Passive. */
class AudioDeviceSettingsView : public gui::ThemeHoldingComponent,
                                public gui::DesiredSize
{
public:
    AudioDeviceSettingsView();

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Label outputLabel;
    gui::ComboBox outputDeviceSelector { {} };
    gui::Button testButton;
    gui::Label outputChannelsLabel;
    SettingsListPanel outputChannelsList { gui::SelectionType::single };
    gui::Label sampleRateLabel;
    gui::ComboBox sampleRateSelector { {} };
    gui::Label bufferSizeLabel;
    gui::ComboBox bufferSizeSelector { {} };

    /** Announces a change of the desired size to the listeners. */
    void announceDesiredSizeChanged() { notifyDesiredSizeChanged(); }
};

/** Binds the device view to an audio device manager and one device type. */
class AudioDeviceSettingsController : private juce::ChangeListener,
                                      private gui::SelectionTracker<SettingsListPanel::Item>::Listener
{
public:
    AudioDeviceSettingsController (juce::AudioDeviceManager& deviceManager, juce::AudioIODeviceType& deviceType,
                                   int numOutputChannels, AudioDeviceSettingsView& view);
    ~AudioDeviceSettingsController() override;

    void updateAllControls();
    void updateBufferSizeSelector (juce::AudioIODevice& device);

    /** The name of a pair of channels: "Out 1" and "Out 2" give "Out 1 + 2". */
    static juce::String getPairName (const juce::String& first, const juce::String& second);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { updateAllControls(); }
    void itemSelectedStateChanged (gui::SelectionTracker<SettingsListPanel::Item>&, SettingsListPanel::Item& row) override;

    void outputDeviceChanged();
    void sampleRateChanged();
    void bufferSizeChanged();
    void rebuildChannelList (juce::AudioIODevice& device);
    void showCurrentDevice();

    juce::AudioDeviceManager& deviceManager;
    juce::AudioIODeviceType& deviceType;
    AudioDeviceSettingsView& view;
    juce::String lastDeviceName;
    const int numOutputChannels;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSettingsController)
};

//==============================================================================
/** The "AUDIO" section: the device type selector (when there is a choice)
    above the device controls. Passive. */
class AudioSettingsView : public gui::ThemeHoldingComponent,
                          public gui::DesiredSize,
                          private gui::DesiredSize::SizeListener
{
public:
    AudioSettingsView();
    ~AudioSettingsView() override;

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Label title;
    gui::Label deviceTypeLabel;
    gui::ComboBox deviceTypeSelector { {} };
    AudioDeviceSettingsView audioDeviceSettingsView;

private:
    void desiredSizeChanged (gui::DesiredSize&) override { notifyDesiredSizeChanged(); }
};

/** Fills the device type selector, switches types, and keeps one device
    controller for the current type. */
class AudioSettingsController
{
public:
    AudioSettingsController (juce::AudioDeviceManager& audioDeviceManager, int numOutputChannels, Analytics& analytics, AudioSettingsView& view);
    ~AudioSettingsController();

    AudioDeviceSettingsController* getDeviceController() const noexcept { return audioDeviceSettingsController.get(); }

private:
    void deviceTypeChanged();
    juce::AudioIODeviceType* findCurrentType() const;

    juce::AudioDeviceManager& audioDeviceManager;
    AudioSettingsView& view;
    settings::TrackerBundle trackers;
    std::unique_ptr<AudioDeviceSettingsController> audioDeviceSettingsController;
    const int numOutputChannels;

    JUCE_DECLARE_NON_COPYABLE (AudioSettingsController)
};

//==============================================================================
/** The audio and MIDI page body: audio settings above a line, MIDI below. */
class DeviceSettingsView : public juce::Component,
                           public gui::DesiredSize
{
public:
    class Divider : public gui::ThemeHoldingComponent
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x0cffffffu)); }
    };

    DeviceSettingsView();

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    AudioSettingsView audioSettingsView;
    MidiSettingsView midiSettingsView;
    Divider divider;
};

/** Owns the page's controllers: MIDI always, audio when the settings have an
    audio device manager. The audio controller goes first on destruction. */
class DeviceSettingsController
{
public:
    DeviceSettingsController (DeviceManager& deviceManager, KeyboardState& keyboardState, int numOutputChannels,
                              Analytics& analytics, DeviceSettingsView& view);

    MidiSettingsController midiSettingsController;
    std::unique_ptr<AudioSettingsController> audioSettingsController;
};
} // namespace kavi
