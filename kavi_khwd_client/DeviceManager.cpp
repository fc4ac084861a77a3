#include "kavi_khwd_client/DeviceManager.h"

namespace kavi
{
namespace
{
bool sameDevices (const juce::Array<juce::MidiDeviceInfo>& a, const juce::Array<juce::MidiDeviceInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a.getReference (i) != b.getReference (i))
            return false;
    return true;
}

bool containsIdentifier (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& device : devices)
        if (device.identifier == identifier)
            return true;
    return false;
}
} // namespace

DeviceManager::~DeviceManager()
{
    stopTimer();
    if (audioDeviceManager != nullptr)
        audioDeviceManager->removeMidiInputDeviceCallback ({}, this);
}

void DeviceManager::setAudioDeviceManager (juce::AudioDeviceManager* manager)
{
    if (audioDeviceManager != nullptr && audioDeviceManager != manager)
        audioDeviceManager->removeMidiInputDeviceCallback ({}, this);

    audioDeviceManager = manager;
    if (audioDeviceManager == nullptr)
    {
        stopTimer();
        return;
    }

    audioDeviceManager->removeMidiInputDeviceCallback ({}, this);
    audioDeviceManager->addMidiInputDeviceCallback ({}, this);
    startTimer (pollIntervalMs);
    listeners.call ([] (Listener& l) { l.deviceManagerInitialised(); });
}

bool DeviceManager::isKaviDevice (const juce::String& deviceName)
{
    for (const auto* mark : { "kavi", "cubel", "pelloran", "granvell", "brisant" })
        if (deviceName.containsIgnoreCase (mark))
            return true;
    return false;
}

void DeviceManager::timerCallback()
{
    updateDevices (juce::MidiInput::getAvailableDevices(), juce::MidiOutput::getAvailableDevices());
}

void DeviceManager::updateDevices (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    const bool firstPoll = ! polledOnce;
    polledOnce = true;

    if (! sameDevices (inputs, midiInputs))
    {
        const auto previous = midiInputs;
        midiInputs = inputs;

        if (autoConnect && audioDeviceManager != nullptr)
            for (const auto& device : inputs)
                if (isKaviDevice (device.name) && (firstPoll || ! containsIdentifier (previous, device.identifier)))
                    audioDeviceManager->setMidiInputDeviceEnabled (device.identifier, true);

        listeners.call ([] (Listener& l) { l.midiInputDeviceListChanged(); });
    }

    if (! sameDevices (outputs, midiOutputs))
    {
        midiOutputs = outputs;
        listeners.call ([] (Listener& l) { l.midiOutputDeviceListChanged(); });
    }
}
} // namespace kavi
