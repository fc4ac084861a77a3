#pragma once

// Stand-ins for the controller hardware integration (the driver-service
// client and its connection, the unit descriptions and touches, the MIDI
// device manager, the keyboard range), with the final interfaces the core
// calls. Without the service no controller appears; the controller hardware
// library replaces this file.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
//==============================================================================
/** The instance's MIDI device manager. */
class DeviceManager
{
public:
    DeviceManager() = default;

    /** Holds the host's device manager without owning it. */
    void setAudioDeviceManager (juce::AudioDeviceManager* manager) { audioDeviceManager = manager; }
    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept { return audioDeviceManager; }

    bool getAutoConnect() const noexcept { return autoConnect; }
    void setAutoConnect (bool shouldAutoConnect) { autoConnect = shouldAutoConnect; }

private:
    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    bool autoConnect = true;
};

//==============================================================================
namespace Cubel
{
/** The unit types of the maker's controllers. */
enum class Type : int
{
    unknown = 0,
    pelloranCubel = 1,
    liveCubel = 2,
    loopCubel = 3,
    developerControlCubel = 4,
    touchCubel = 5,
    granvellCubel = 6,
    tembiKeysCubel = 7,
    pelloranProCubel = 8
};
} // namespace Cubel

namespace KHWDProtocol
{
/** One connected controller unit. */
struct Info
{
    unsigned long long uid = 0;
    Cubel::Type type = Cubel::Type::unknown;
    juce::String cubelVersion;
};
} // namespace KHWDProtocol

namespace CubelSurface
{
/** One touch event of a unit. */
struct Touch
{
    int index = 0;
    bool isStart = false;
    bool isEnd = false;
    unsigned long long uid = 0;
};
} // namespace CubelSurface

/** What a device program reports when it has finished loading. */
struct ConfigMetaData
{
    juce::String name;
};

/** The connection to the hardware-driver service. The service's protocol is
    not built yet: an attempt to connect never succeeds. */
class KHWDClientConnection : public juce::Timer
{
public:
    static constexpr int retryIntervalMs = 2000;

    KHWDClientConnection() = default;
    ~KHWDClientConnection() override { stopTimer(); }

    bool isConnected() const noexcept { return connected; }
    void disconnect() { connected = false; }
    /** One attempt to reach the service, when not connected. */
    void timerCallback() override {}

    bool stayDisconnected = false;

private:
    bool connected = false;
};

/** The client of the hardware-driver service: its configuration tree is saved
    with the project; it lists the units the service reports and tells its
    listeners about them on the message thread. */
class KHWDClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void topologyChanged() {}
        virtual void devicesAdded (const std::vector<KHWDProtocol::Info>&) {}
        virtual void devicesRemoved (const std::vector<KHWDProtocol::Info>&) {}
        virtual void devicesUpdated (const std::vector<KHWDProtocol::Info>&) {}
        virtual void deviceActivated (KHWDProtocol::Info) {}
        virtual void deviceDeactivated (KHWDProtocol::Info) {}
        virtual void activatedCubelsChanged() {}
        virtual void receivedFullConfig (unsigned long long) {}
        virtual void receivedConfigVariableChange (unsigned long long) {}
        virtual void scriptUploadFinished (unsigned long long, const std::vector<ConfigMetaData>&) {}
        virtual void batteryStatus (unsigned long long) {}
        virtual void touchChanged (const CubelSurface::Touch&) {}
        virtual void controlButtonChanged (unsigned long long) {}
        virtual void handleProgramEvent (unsigned long long) {}
        virtual void connectionStatusChanged() {}
    };

    KHWDClient();
    virtual ~KHWDClient() = default;

    /** The "CubelsClient" tree with its "Devices" child and the per-unit
        "ConfigureCubel" nodes. */
    juce::ValueTree tree;

    juce::ValueTree getOrCreateConfigNodeForUid (unsigned long long uid);
    /** One description per "Cubel" child of the device list, in order. */
    std::vector<KHWDProtocol::Info> getRemoteCubelInfos (const juce::ValueTree& deviceList) const;
    juce::ValueTree getDeviceList() const { return tree.getChildWithName (KHWDProtocol::IDs::devices); }

    /** The uids the service has given to this client, in the order received. */
    juce::Array<unsigned long long> heldUnits;

    void requestAllCubels();
    void requestCubel (unsigned long long uid, bool, bool);
    void releaseCubel (unsigned long long uid);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    /** Calls every listener, on the message thread. */
    template <typename Call>
    void callListeners (Call&& call)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                call (*listeners.getUnchecked (i));
    }

    KHWDClientConnection& getConnection() noexcept { return connection; }

protected:
    /** Sends one message to the service. */
    virtual void sendToService (const juce::ValueTree& message);

private:
    KHWDClientConnection connection;
    juce::Array<Listener*> listeners;
};

//==============================================================================
/** The MIDI notes that one connected hardware keyboard currently covers. */
class HardwareKeyboardRange : public juce::ChangeBroadcaster
{
public:
    juce::Range<int> getRange() const noexcept { return range; }
    void setRange (juce::Range<int> newRange)
    {
        if (newRange != range)
        {
            range = newRange;
            sendChangeMessage();
        }
    }

private:
    juce::Range<int> range;
};



} // namespace kavi
