#pragma once

// The services the processor core uses of subsystems that are not built yet
// (controller hardware, analytics, the editor's preset scroller); the sound
// library, the engine's drum-kit interface, the MIDI effects' interfaces and
// the scale table come from their own libraries. Each stand-in has the
// interface the core calls, with its final signature; the instance works
// without the real service (no analytics: nothing is sent; no driver
// service: no controllers). The subsystem that owns each one replaces it here.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_sound_library/PresetParser.h"
#include "kavi_sound_library/PresetVersion.h"
#include "kavi_harmony/Scales.h"
#include "kavi_midi_effects/MidiEffectBases.h"
#include "synth_engine/BrimselSynth.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_sound_library/Soundpack.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavi
{


//==============================================================================
enum class AnalyticsEndpointID : int
{
    mainService = 0
};

/** One endpoint of the analytics service. The service's own endpoint is not
    built yet; the facade calls these on the message thread. */
struct AnalyticsImpl
{
    struct ParamValue
    {
        int kind = 0; // 1: the list of texts; any other: the one text
        juce::String text;
        juce::StringArray texts;
    };
    struct NameValuePair
    {
        juce::String name;
        ParamValue value;
    };

    virtual ~AnalyticsImpl() = default;
    virtual void logEvent (const juce::String& /*name*/, const std::vector<NameValuePair>& /*properties*/) {}
    virtual void logScreenView (const juce::String& /*screenName*/) {}
    virtual void setUserId (const juce::String& /*userId*/) {}
    virtual void setUserProperties (const juce::StringPairArray& /*properties*/) {}
    virtual void setSessionProperties (const juce::StringPairArray& /*properties*/) {}
    virtual void logSessionStart() {}
    /** The session's length in seconds; nothing when it never started. */
    virtual void logSessionEnd (std::optional<float> /*lengthSeconds*/) {}
    virtual AnalyticsEndpointID getEndpointID() const { return AnalyticsEndpointID::mainService; }
    virtual void enablementChanged (bool /*isEnabled*/) {}
    virtual void userPropertiesUpdated() {}

    /** Set by the facade before it calls enablementChanged (true). */
    bool enabled = false;
};

/** The usage-analytics facade. The analytics service's endpoint is not built
    yet: addEndpoint with a project token records an endpoint that sends
    nothing, and with no token none is made, so no event leaves the process. */
class Analytics
{
public:
    using AnalyticsEndpointID = kavi::AnalyticsEndpointID;

    Analytics (const juce::String& productName, const juce::String& versionText);
    /** Logs the session's end (with its length when it started) on every
        endpoint, then deletes the endpoints. */
    virtual ~Analytics();

    void addEndpoint (AnalyticsEndpointID id, const juce::String& projectToken);
    /** Appends an endpoint made elsewhere. */
    void addEndpoint (std::unique_ptr<AnalyticsImpl> endpoint);

    /** Hands the event to the listed endpoints (every endpoint for an empty list). */
    virtual void logEvent (const juce::String& name,
                           const std::vector<AnalyticsImpl::NameValuePair>& properties,
                           std::vector<AnalyticsEndpointID> endpoints);
    int getNumEndpoints() const noexcept { return (int) endpoints.size(); }

    std::vector<std::unique_ptr<AnalyticsImpl>> endpoints;
    /** Milliseconds since 1970 when the session started. */
    std::optional<juce::int64> sessionStartTime;
    bool sessionStarted = false;

private:
    juce::String productName, versionText;
};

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



//==============================================================================
namespace PresetHelpers
{
/** Type set, name and uid not empty, and its file exists and is not a folder. */
bool isUsable (const Preset& preset);
} // namespace PresetHelpers

//==============================================================================
namespace PresetList
{
/** Steps through a data source's list: the getter names the current preset,
    the setter makes another one current. */
class PresetScroller
{
public:
    using Setter = std::function<void (const Preset&)>;
    using Getter = std::function<Preset()>;

    PresetScroller (DataSource& dataSource, Setter setter, Getter getter);

    /** Hands the setter the preset after (or before) the current one in the
        list as last rebuilt, wrapping around at either end. A current preset
        that is not in the list counts as sitting just before the first entry
        (next: the first, previous: the last). An empty list changes nothing. */
    void setNextOrPreviousPreset (bool next);

private:
    DataSource& dataSource;
    Setter setter;
    Getter getter;

    JUCE_DECLARE_NON_COPYABLE (PresetScroller)
};
} // namespace PresetList
} // namespace kavi
