#pragma once

// The instance's MIDI device watcher and the note range of one connected
// hardware keyboard.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include "kavi_khwd_client/ListenerArray.h"

namespace kavi
{
/** Watches the system's MIDI devices while it holds an audio device manager
    (only an application embedding the processor hands it one). With
    auto-connect on, inputs of the maker's devices that appear are enabled. */
class DeviceManager : private juce::Timer, private juce::MidiInputCallback
{
public:
    static constexpr int pollIntervalMs = 500;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiInputDeviceListChanged() {}
        virtual void midiOutputDeviceListChanged() {}
        virtual void deviceManagerInitialised() {}
    };

    DeviceManager() = default;
    ~DeviceManager() override;

    /** Holds the manager without owning it, listens to all its MIDI inputs,
        starts polling and tells the listeners, the last added first. */
    void setAudioDeviceManager (juce::AudioDeviceManager* manager);
    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept { return audioDeviceManager; }

    bool getAutoConnect() const noexcept { return autoConnect; }
    void setAutoConnect (bool shouldAutoConnect) noexcept { autoConnect = shouldAutoConnect; }

    /** The MIDI inputs as the last poll saw them. */
    const juce::Array<juce::MidiDeviceInfo>& getMidiInputDevices() const noexcept { return midiInputs; }
    const juce::Array<juce::MidiDeviceInfo>& getMidiOutputDevices() const noexcept { return midiOutputs; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Whether a device name marks one of the maker's controllers. */
    static bool isKaviDevice (const juce::String& deviceName);

    /** One poll: takes the given device lists (the system's in the timer),
        tells the listeners of changes and enables new inputs of the maker's
        devices while auto-connect is on. */
    void updateDevices (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::Array<juce::MidiDeviceInfo>& outputs);

private:
    void timerCallback() override;
    // The inputs stay open for the device manager's other users; the instance
    // takes its notes from the host.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}

    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    juce::Array<juce::MidiDeviceInfo> midiInputs, midiOutputs;
    ListenerArray<Listener> listeners;
    bool autoConnect = true;
    bool polledOnce = false;
};

/** The MIDI notes that one connected hardware keyboard currently covers;
    listeners hear a change message whenever the pair of notes changes. */
class HardwareKeyboardRange : public juce::ChangeBroadcaster
{
public:
    HardwareKeyboardRange() = default;
    ~HardwareKeyboardRange() override
    {
        removeAllChangeListeners();
        dispatchPendingMessages();
    }

    juce::Range<int> getRange() const noexcept { return { lowestNote, juce::jmax (lowestNote, highestNote) }; }
    int getLowestNote() const noexcept { return lowestNote; }
    int getHighestNote() const noexcept { return highestNote; }

    void setRange (juce::Range<int> newRange) { setNotes (newRange.getStart(), newRange.getEnd()); }
    void setNotes (int lowest, int highest)
    {
        if (lowest != lowestNote || highest != highestNote)
        {
            lowestNote = lowest;
            highestNote = highest;
            sendChangeMessage();
        }
    }

private:
    int lowestNote = 0, highestNote = 0;
};
} // namespace kavi
