#include <gtest/gtest.h>

#include "kavi_khwd_client/DeviceManager.h"

using namespace kavi;

namespace
{
struct Counter : DeviceManager::Listener
{
    int inputs = 0, outputs = 0, initialised = 0;
    void midiInputDeviceListChanged() override { ++inputs; }
    void midiOutputDeviceListChanged() override { ++outputs; }
    void deviceManagerInitialised() override { ++initialised; }
};
} // namespace

TEST (DeviceManager, TellsListChangesOnceAndKnowsTheMakersDevices)
{
    DeviceManager manager;
    Counter counter;
    manager.addListener (&counter);
    manager.addListener (&counter);
    EXPECT_TRUE (manager.getAutoConnect());

    juce::Array<juce::MidiDeviceInfo> inputs;
    inputs.add (juce::MidiDeviceInfo ("KAVI Pelloran", "in-1"));
    inputs.add (juce::MidiDeviceInfo ("Other Synth", "in-2"));
    juce::Array<juce::MidiDeviceInfo> outputs;
    outputs.add (juce::MidiDeviceInfo ("Out", "out-1"));
    manager.updateDevices (inputs, {});
    manager.updateDevices (inputs, {});
    EXPECT_EQ (counter.inputs, 1);
    EXPECT_EQ (counter.outputs, 0);
    EXPECT_EQ (manager.getMidiInputDevices(), inputs);
    manager.updateDevices ({}, outputs);
    EXPECT_EQ (counter.inputs, 2);
    EXPECT_EQ (counter.outputs, 1);

    juce::AudioDeviceManager audio;
    manager.setAudioDeviceManager (&audio);
    EXPECT_EQ (counter.initialised, 1);
    EXPECT_EQ (manager.getAudioDeviceManager(), &audio);
    manager.setAudioDeviceManager (nullptr);

    const struct { const char* name; bool kavi; } names[] = {
        { "KAVI Pelloran", true }, { "Granvell 49", true }, { "brisant keys", true }, { "Live Cubel", true }, { "Other Synth", false }, { "", false },
    };
    for (const auto& n : names)
        EXPECT_EQ (DeviceManager::isKaviDevice (n.name), n.kavi) << n.name;
    manager.removeListener (&counter);
}
