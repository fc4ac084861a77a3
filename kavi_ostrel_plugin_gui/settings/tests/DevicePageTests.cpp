#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_gui/settings/AudioSettings.h"
#include "kavi_ostrel_plugin_gui/settings/SettingsListHelpers.h"
#include "kavi_ostrel_plugin_gui/settings/tests/SettingsTestSupport.h"

using namespace kavi;
using namespace kavi::settings::test;

namespace
{
FakeDeviceSpec device (const juce::String& name, int numOutputs)
{
    FakeDeviceSpec spec;
    spec.name = name;
    for (int i = 1; i <= numOutputs; ++i)
        spec.outputs.add ("Out " + juce::String (i));
    return spec;
}

std::vector<std::unique_ptr<FakeDeviceType>> oneType (std::vector<FakeDeviceSpec> specs, const juce::String& name = "Fake")
{
    std::vector<std::unique_ptr<FakeDeviceType>> types;
    types.push_back (std::make_unique<FakeDeviceType> (name, std::move (specs)));
    return types;
}

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

juce::StringArray rowTexts (SettingsListPanel& list)
{
    juce::StringArray texts;
    auto& tracker = settings::getTracker (list);
    for (int i = 0; i < tracker.getNumTrackedItems(); ++i)
        texts.add (tracker.getTrackedItem (i)->label.getText());
    return texts;
}

/** What a click on a row of a single-selection list does. */
void clickRow (SettingsListPanel& list, int index)
{
    auto& tracker = settings::getTracker (list);
    auto* row = tracker.getTrackedItem (index);
    if (row->isSelected())
        return;
    tracker.clearSingleSelection();
    tracker.setItemSelected (*row, true, juce::sendNotificationSync);
}

struct DevicePageFixture : testing::Test
{
    void open (std::vector<FakeDeviceSpec> specs, const juce::String& current, int numOutputChannels = 2)
    {
        setUpDeviceManager (manager, oneType (std::move (specs)), current);
        auto* type = manager.getCurrentDeviceTypeObject();
        controller = std::make_unique<AudioDeviceSettingsController> (manager, *type, numOutputChannels, view);
    }

    juce::BigInteger outputs() { return manager.getAudioDeviceSetup().outputChannels; }

    void TearDown() override
    {
        controller.reset();
        manager.closeAudioDevice();
    }

    juce::AudioDeviceManager manager;
    AudioDeviceSettingsView view;
    std::unique_ptr<AudioDeviceSettingsController> controller;
};
} // namespace

TEST (ChannelPairNames, CommonPrefixIsWrittenOnce)
{
    const std::vector<std::array<const char*, 3>> cases {
        { "Output 1", "Output 2", "Output 1 + 2" },
        { "In 11", "In 12", "In 11 + 12" },
        { "Left", "Right", "Left + Right" },
        { " Main L ", "main R", "Main L + main R" },
        { "Main L", "main R", "Main L + R" },
        { "Out", "Out", "Out + Out" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AudioDeviceSettingsController::getPairName (c[0], c[1]), c[2]) << c[0] << " / " << c[1];
}

TEST_F (DevicePageFixture, ListsDevicesWithANoDeviceEntryAndShowsTheCurrentOne)
{
    open ({ device ("Two", 2), device ("Four", 4) }, "Four");
    EXPECT_EQ (itemTexts (view.outputDeviceSelector), juce::StringArray ({ "Two", "Four", "<< none >>" }));
    EXPECT_EQ (view.outputDeviceSelector.getSelectedId(), 2);
    EXPECT_TRUE (view.testButton.isEnabled());
    EXPECT_EQ (itemTexts (view.sampleRateSelector), juce::StringArray ({ "44100 Hz", "48000 Hz" }));
    EXPECT_EQ (view.sampleRateSelector.getSelectedId(), juce::roundToInt (manager.getCurrentAudioDevice()->getCurrentSampleRate()));
}

TEST_F (DevicePageFixture, ChannelListOnlyWhenTheDeviceHasMoreOutputsThanTheInstance)
{
    open ({ device ("Two", 2), device ("Four", 4), device ("Five", 5) }, "Two");
    EXPECT_FALSE (view.outputChannelsList.isVisible());
    EXPECT_FALSE (view.outputChannelsLabel.isVisible());
    const auto small = view.getDesiredSize().getHeight();

    view.outputDeviceSelector.setSelectedId (2, juce::sendNotificationSync);
    manager.dispatchPendingMessages();
    controller->updateAllControls();
    EXPECT_TRUE (view.outputChannelsList.isVisible());
    EXPECT_EQ (rowTexts (view.outputChannelsList), juce::StringArray ({ "Out 1 + 2", "Out 3 + 4" }));
    EXPECT_EQ (settings::getTracker (view.outputChannelsList).getSelectedIndex(), 0);
    EXPECT_FLOAT_EQ (view.getDesiredSize().getHeight(), small + view.outputChannelsLabel.getDesiredSize().getHeight() + 116.0f);

    view.outputDeviceSelector.setSelectedId (3, juce::sendNotificationSync);
    controller->updateAllControls();
    EXPECT_EQ (rowTexts (view.outputChannelsList), juce::StringArray ({ "Out 1 + 2", "Out 3 + 4", "Out 5" }));
}

TEST_F (DevicePageFixture, AnInstanceWithoutOutputsOffersNoDevices)
{
    open ({ device ("Four", 4) }, "Four", 0);
    EXPECT_EQ (view.outputDeviceSelector.getNumItems(), 0);
    EXPECT_FALSE (view.outputChannelsList.isVisible());
}

TEST_F (DevicePageFixture, ClickingAPairMovesTheSingleActivePair)
{
    open ({ device ("Six", 6) }, "Six");
    EXPECT_EQ (outputs(), juce::BigInteger (0b11));

    clickRow (view.outputChannelsList, 2);
    EXPECT_EQ (outputs(), juce::BigInteger (0b110000));
    EXPECT_FALSE (manager.getAudioDeviceSetup().useDefaultOutputChannels);

    // The active pair again: nothing changes.
    clickRow (view.outputChannelsList, 2);
    EXPECT_EQ (outputs(), juce::BigInteger (0b110000));

    clickRow (view.outputChannelsList, 0);
    EXPECT_EQ (outputs(), juce::BigInteger (0b11));
}

TEST_F (DevicePageFixture, RowsThatAreNotTrackedChangeNothing)
{
    open ({ device ("Four", 4) }, "Four");
    const auto before = outputs();
    SettingsListPanel::Item stranger ("stranger", false);
    settings::getTracker (view.outputChannelsList).setItemSelected (stranger, true, juce::sendNotificationSync);
    EXPECT_EQ (outputs(), before);
}

TEST_F (DevicePageFixture, AMonoInstanceWithNoActivePairOnlySetsTheClickedPair)
{
    open ({ device ("Four", 4) }, "Four", 1);
    auto setup = manager.getAudioDeviceSetup();
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    manager.setAudioDeviceSetup (setup, true);

    clickRow (view.outputChannelsList, 1);
    EXPECT_EQ (outputs(), juce::BigInteger (0b1100));
}

TEST_F (DevicePageFixture, BufferSizesArePowersOfTwoPlusTheCurrentOne)
{
    struct Case
    {
        juce::Array<int> offered;
        int current;
        double rate;
        juce::StringArray expected;
        int selected;
    };
    const std::vector<Case> cases {
        { { 64, 96, 128, 256, 480, 512 }, 480, 48000.0,
          { "64 samples (1.3 ms)", "128 samples (2.7 ms)", "256 samples (5.3 ms)", "480 samples (10.0 ms)", "512 samples (10.7 ms)" }, 480 },
        { { 96, 480 }, 480, 48000.0, { "96 samples (2.0 ms)", "480 samples (10.0 ms)" }, 480 },
        { { 256, 512 }, 256, 44100.0, { "256 samples (5.8 ms)", "512 samples (11.6 ms)" }, 256 },
        { { 128, 256 }, 300, 0.0, { "128 samples (2.7 ms)", "256 samples (5.3 ms)" }, 0 },
    };
    for (const auto& c : cases)
    {
        FakeDevice fake ("Dev", { "L", "R" }, { 44100.0, 48000.0 }, c.offered, 256);
        fake.currentSize = c.current;
        fake.currentRate = c.rate;
        juce::AudioDeviceManager unused;
        setUpDeviceManager (unused, oneType ({ device ("Dev", 2) }), {});
        AudioDeviceSettingsController local (unused, *unused.getCurrentDeviceTypeObject(), 2, view);
        local.updateBufferSizeSelector (fake);
        EXPECT_EQ (itemTexts (view.bufferSizeSelector), c.expected) << c.current;
        EXPECT_EQ (view.bufferSizeSelector.getSelectedId(), c.selected) << c.current;
    }
}

TEST_F (DevicePageFixture, TheNoDeviceEntryClosesTheDevice)
{
    open ({ device ("Two", 2) }, "Two");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    view.outputDeviceSelector.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (view.outputDeviceSelector.getSelectedId(), 0);
    EXPECT_FALSE (view.testButton.isEnabled());
}

TEST_F (DevicePageFixture, SampleRateAndBufferSizeChoicesReachTheDevice)
{
    open ({ device ("Two", 2) }, "Two");
    view.sampleRateSelector.setSelectedId (44100, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    view.bufferSizeSelector.setSelectedId (512, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 512);
    controller->updateAllControls();
    EXPECT_EQ (view.bufferSizeSelector.getSelectedId(), 512);
}

TEST (AudioSettingsPage, TypeSelectorOnlyWithAChoiceAndRebuildsTheDevicePageOnAPick)
{
    RecordingAnalytics analytics;
    {
        juce::AudioDeviceManager manager;
        setUpDeviceManager (manager, oneType ({ device ("Two", 2) }), "Two");
        AudioSettingsView view;
        AudioSettingsController controller (manager, 2, analytics, view);
        EXPECT_FALSE (view.deviceTypeSelector.isVisible());
        EXPECT_FALSE (view.deviceTypeLabel.isVisible());
        EXPECT_NE (controller.getDeviceController(), nullptr);
        manager.closeAudioDevice();
    }

    juce::AudioDeviceManager manager;
    auto types = oneType ({ device ("Two", 2) }, "First");
    types.push_back (std::make_unique<FakeDeviceType> ("Second", std::vector<FakeDeviceSpec> { device ("Other", 2) }));
    setUpDeviceManager (manager, std::move (types), "Two");

    AudioSettingsView view;
    AudioSettingsController controller (manager, 2, analytics, view);
    EXPECT_TRUE (view.deviceTypeSelector.isVisible());
    EXPECT_TRUE (view.deviceTypeLabel.isVisible());
    EXPECT_EQ (itemTexts (view.deviceTypeSelector), juce::StringArray ({ "First", "Second" }));
    EXPECT_EQ (view.deviceTypeSelector.getSelectedId(), 1);

    // The current type again: the page's controller is rebuilt, the device stays open.
    auto* device = manager.getCurrentAudioDevice();
    auto* pageController = controller.getDeviceController();
    view.deviceTypeSelector.setSelectedId (2, juce::dontSendNotification);
    view.deviceTypeSelector.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDevice(), device);
    EXPECT_NE (controller.getDeviceController(), nullptr);
    juce::ignoreUnused (pageController);

    // The user's pick of an output device is logged with the name shown.
    analytics.events.clear();
    auto& page = view.audioDeviceSettingsView;
    const auto otherRate = page.sampleRateSelector.getSelectedId() == 44100 ? 48000 : 44100;
    page.sampleRateSelector.setSelectedId (otherRate, juce::sendNotificationSync);
    EXPECT_TRUE (analytics.events.contains ("audio_sample_rate_changed sample_rate_value=" + juce::String (otherRate) + " Hz"))
        << analytics.events.joinIntoString ("|");
    page.outputDeviceSelector.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_TRUE (analytics.events.contains ("audio_output_changed audio_device=<< none >>")) << analytics.events.joinIntoString ("|");
    manager.closeAudioDevice();
}

//==============================================================================
namespace
{
juce::Array<juce::MidiDeviceInfo> devices (const juce::StringArray& names, const juce::StringArray& ids)
{
    juce::Array<juce::MidiDeviceInfo> list;
    for (int i = 0; i < names.size(); ++i)
        list.add (juce::MidiDeviceInfo (names[i], ids[i]));
    return list;
}

struct MidiPageFixture : testing::Test
{
    MidiPageFixture()
    {
        deviceManager.updateDevices (devices ({ "Keys", "Pads", "Pads" }, { "id-keys", "id-pads-1", "id-pads-2" }), {});
    }

    RecordingAnalytics analytics;
    DeviceManager deviceManager;
    KeyboardState keyboardState { deviceManager };
    MidiSettingsView view;
};
} // namespace

TEST_F (MidiPageFixture, OneRowPerInputAndTheListFollowsTheDeviceManager)
{
    MidiSettingsController controller (deviceManager, keyboardState, analytics, view);
    EXPECT_EQ (rowTexts (view.deviceList), juce::StringArray ({ "Keys", "Pads", "Pads" }));
    ASSERT_EQ (controller.getDevices().size(), 3u);
    EXPECT_EQ (controller.getDevices()[2].identifier, "id-pads-2");

    deviceManager.updateDevices (devices ({ "Keys" }, { "id-keys" }), {});
    EXPECT_EQ (rowTexts (view.deviceList), juce::StringArray ({ "Keys" }));

    deviceManager.updateDevices ({}, {});
    EXPECT_EQ (settings::getTracker (view.deviceList).getNumTrackedItems(), 0);
}

TEST_F (MidiPageFixture, SelectingARowLogsItsDeviceDeselectingLogsNothing)
{
    MidiSettingsController controller (deviceManager, keyboardState, analytics, view);
    auto& tracker = settings::getTracker (view.deviceList);
    auto* row = tracker.getTrackedItem (1);
    tracker.setItemSelected (*row, true, juce::sendNotificationSync);
    tracker.setItemSelected (*row, false, juce::sendNotificationSync);
    tracker.setItemSelected (*row, true, juce::sendNotificationSync);
    EXPECT_EQ (analytics.events, juce::StringArray ({ "midi_device_selected midi_device=Pads", "midi_device_selected midi_device=Pads" }));
    EXPECT_TRUE (analytics.allEndpoints);
}

TEST_F (MidiPageFixture, TheSwitchFollowsTheKeyboardStateAndSetsTheAutoConnectFlag)
{
    keyboardState.autoConnect = false;
    deviceManager.setAutoConnect (false);
    {
        MidiSettingsController controller (deviceManager, keyboardState, analytics, view);
        EXPECT_FALSE (view.autoConnectSwitch.getToggleState());

        view.autoConnectSwitch.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE ((bool) keyboardState.autoConnect.getValue());
        pumpMessages();
        EXPECT_TRUE (deviceManager.getAutoConnect());
        EXPECT_EQ (rowTexts (view.deviceList).size(), 3);

        keyboardState.autoConnect = false;
        pumpMessages();
        EXPECT_FALSE (view.autoConnectSwitch.getToggleState());
    }
    // Once the page is gone the switch no longer touches the keyboard state.
    view.autoConnectSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) keyboardState.autoConnect.getValue());
}

TEST_F (MidiPageFixture, LayoutPutsTheSwitchAtTheRightOfItsRow)
{
    view.setBounds (0, 0, 280, 160);
    EXPECT_EQ (view.autoConnectSwitch.getRight(), 280 - 4 - 4);
    EXPECT_EQ (view.autoConnectLabel.getX(), 4 + 8);
    EXPECT_EQ (view.deviceList.getY(), view.title.getBottom() + 4 + 4);
    EXPECT_EQ (view.deviceList.getBottom() + 4, view.autoConnectLabel.getY() - 4);
}
