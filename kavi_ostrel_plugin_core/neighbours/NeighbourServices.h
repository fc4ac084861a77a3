#pragma once

// The services the processor core uses of subsystems that are not built yet
// (sound library, controller hardware, MIDI effects, analytics). Each class
// has the interface the core calls, with its final signature; the instance
// works without the real service (no analytics: nothing is sent; no driver
// service: no controllers; no sound library: no presets). The subsystem that
// owns each one replaces it here.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavi
{
//==============================================================================
/** Three-part version of presets and saved states. */
struct PresetVersion
{
    int major = 0, minor = 0, patch = 0;

    /** The first run of three dot-separated decimal numbers in the text;
        nothing when there is none or a number does not fit 32 bits. */
    static std::optional<PresetVersion> fromString (const juce::String& text);
    /** Nothing for an invalid tree or another type; 0.0.0 when the property
        is missing; otherwise fromString of its text. */
    static std::optional<PresetVersion> fromTree (const juce::ValueTree& tree, juce::Identifier type, juce::Identifier property);

    bool operator< (const PresetVersion& other) const noexcept
    {
        if (major != other.major) return major < other.major;
        if (minor != other.minor) return minor < other.minor;
        return patch < other.patch;
    }
    bool operator== (const PresetVersion& other) const noexcept
    {
        return major == other.major && minor == other.minor && patch == other.patch;
    }
};

juce::String toString (PresetVersion version);

//==============================================================================
/** Scale roots and types of the global key. */
namespace Scales
{
enum class Root : int
{
};
enum class Type : int
{
};
constexpr int numRoots = 12;
constexpr int numTypes = 19;
juce::String rootAsString (Root root);
juce::String typeAsString (Type type);
} // namespace Scales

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

/** Processors that follow the instance's MPE settings. */
class WantsMPEConfigurationInformation
{
public:
    virtual ~WantsMPEConfigurationInformation() = default;
    virtual void setMPEZoneLayout (juce::MPEZoneLayout layout) = 0;
    virtual void setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange) = 0;
};

/** Processors that take the instance's global key. */
class WantsGlobalKeyInformation
{
public:
    virtual ~WantsGlobalKeyInformation() = default;
    virtual void setKeyInformation (Scales::Type type, Scales::Root root) = 0;
};

//==============================================================================
namespace BrimselAPI
{
/** The drum engine's drum-kit interface, as far as the core uses it. The
    engine defines the whole interface. */
class BrimselSynth
{
public:
    virtual ~BrimselSynth() = default;
    virtual void AddSamplePathToDatabase (const std::string& path, bool isOwnFolder) = 0;
    virtual void RescanSamplePaths() = 0;
    virtual bool LoadPad (const std::string& path, int pad, bool) = 0;
    virtual std::string GetUUIDOfPad (int pad) = 0;
};
} // namespace BrimselAPI

//==============================================================================
/** One preset of the library. */
struct Preset
{
    PluginType type = PluginType::None;
    juce::String name;
    /** 32 hexadecimal digits. */
    juce::String uid;
    juce::File file;
    juce::StringArray tags;
    /** The uid's two halves of 16 hexadecimal digits; both -1 in an empty preset. */
    juce::int64 uidHigh = -1, uidLow = -1;

    /** Sets the uid and its two halves. */
    void setUid (const juce::String& newUid);
    /** An Ombrelith preset of a single drum part rather than a kit. */
    bool isDrumPart() const;
};

namespace PresetHelpers
{
/** The state-data text and the uid text that a chain node stores for the preset. */
std::pair<juce::String, juce::String> getPresetValueTreeData (const Preset& preset);
} // namespace PresetHelpers

/** The folders of factory presets and soundpacks. */
namespace PresetLocations
{
std::vector<juce::File> get2019FactoryLocations (PluginType type);
juce::File getSoundpackLocation();
} // namespace PresetLocations

/** Stand-in for the sound library's favourites: the user's favourite presets
    as a tree. Reading and writing the favourites file belongs to the sound
    library, which is not built yet; until then the tree starts empty. */
class FavouriteLibrary
{
public:
    FavouriteLibrary() = default;

    juce::ValueTree tree { "favourites" };

private:
    JUCE_DECLARE_NON_COPYABLE (FavouriteLibrary)
};

/** The preset library. Its loading thread is not built yet: it keeps the
    types and folders it is given, and holds the presets handed to it with
    setPresets (none until then). Message thread, except where said. */
class SoundLibrary
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void soundLibraryChanged() = 0;
        virtual void soundLibraryFinishedLoading() {}
        virtual void userCollectionLibraryChanged() {}
    };

    SoundLibrary() = default;

    /** Starts scanning the stored folders; the loading thread belongs to the
        library itself, which is not built yet. */
    void launchLoadingThread() {}

    /** Re-entrant; guards the types and folders below. */
    juce::CriticalSection lock;
    std::vector<PluginType> types;
    std::vector<juce::File> factoryLocations, userLocations;
    juce::File collectionsFolder;

    /** Serves at least one type and has at least one preset folder (takes the lock). */
    bool isConfigured() const;
    bool isLoading() const noexcept { return loading; }

    FavouriteLibrary& getFavourites() noexcept { return favourites; }

    /** A copy of the first preset whose uid equals this one ignoring case;
        an empty preset when there is none. */
    Preset getPresetWithUid (const juce::String& uid) const;
    /** The presets of the type, in the library's order. */
    std::vector<Preset> getPresetsForPluginType (PluginType type) const;

    /** Adds the listener unless it is there, then calls its soundLibraryChanged. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Takes the result of a scan (in the library's order), ends loading and
        tells every listener. */
    void setPresets (std::vector<Preset> newPresets);
    /** Marks a scan as running and tells every listener. */
    void setLoading (bool isNowLoading);

private:
    void notifyChanged();

    FavouriteLibrary favourites;
    std::vector<Preset> presets;
    bool loading = false;
    juce::Array<Listener*> listeners;
};

namespace PresetHelpers
{
/** Type set, name and uid not empty, and its file exists and is not a folder. */
bool isUsable (const Preset& preset);
} // namespace PresetHelpers

//==============================================================================
namespace PresetList
{
enum class GroupType : int
{
    none = 0
};
enum class SortType : int
{
    name = 0
};

namespace Filters
{
struct DrumPresetKind
{
    enum Kind : int
    {
        kit = 0,
        drumPart = 1
    };
};
} // namespace Filters

/** A filtered and sorted list of the library's presets of some types. The
    list is rebuilt on the message thread by its asynchronous update, which
    library changes and setSortComparator's callers trigger. */
class DataSource : public juce::AsyncUpdater, private SoundLibrary::Listener
{
public:
    using Comparator = std::function<bool (const Preset&, const Preset&)>;

    DataSource (SoundLibrary& library,
                std::vector<PluginType> types,
                GroupType groupType = GroupType::none,
                SortType sortType = SortType::name);
    ~DataSource() override;

    /** Replaces the sort order; takes effect at the next rebuild. */
    void setSortComparator (Comparator newComparator) { comparator = std::move (newComparator); }

    /** Shows only presets of these kinds (all kinds when empty) and fires onFilterChanged. */
    void setDrumPresetKind (std::set<Filters::DrumPresetKind::Kind> kinds);
    /** Whether clearAllFilters resets the drum-preset-kind filter (not at first). */
    void setDrumPresetKindClearedByClearAll (bool shouldBeCleared) { drumKindClearedByClearAll = shouldBeCleared; }
    void clearAllFilters();

    /** The list as last rebuilt. */
    const std::vector<Preset>& getPresets() const noexcept { return presets; }
    /** Rebuilds the list now. */
    void handleAsyncUpdate() override;

    PolicyMulticallback<detail::NoLockingPolicy> onFilterChanged;
    PolicyMulticallback<detail::NoLockingPolicy> onListChanged;

private:
    void soundLibraryChanged() override { triggerAsyncUpdate(); }
    bool passesFilters (const Preset& preset) const;

    SoundLibrary& library;
    std::vector<PluginType> types;
    Comparator comparator;
    std::set<Filters::DrumPresetKind::Kind> drumKinds;
    bool drumKindClearedByClearAll = false;
    std::vector<Preset> presets;
};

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
