#include "kavi_ostrel_plugin_core/neighbours/NeighbourServices.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/ProductFolders.h"

#include <regex>
#include <string>

namespace kavi
{
std::optional<PresetVersion> PresetVersion::fromString (const juce::String& text)
{
    static const std::regex pattern ("([0-9]+)\\.([0-9]+)\\.([0-9]+)");
    const auto input = text.toStdString();
    std::smatch match;
    if (! std::regex_search (input, match, pattern))
        return std::nullopt;

    // A number too large for 32 bits makes the version unreadable; the
    // conversion's exception never leaves this function.
    try
    {
        return PresetVersion { std::stoi (match[1].str()), std::stoi (match[2].str()), std::stoi (match[3].str()) };
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::optional<PresetVersion> PresetVersion::fromTree (const juce::ValueTree& tree, juce::Identifier type, juce::Identifier property)
{
    if (! tree.isValid() || tree.getType() != type)
        return std::nullopt;
    if (! tree.hasProperty (property))
        return PresetVersion {};
    return fromString (tree[property].toString());
}

juce::String toString (PresetVersion version)
{
    return juce::String (version.major) + "." + juce::String (version.minor) + "." + juce::String (version.patch);
}

juce::String Scales::rootAsString (Root root)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto index = static_cast<int> (root);
    return juce::isPositiveAndBelow (index, numRoots) ? juce::String (names[index]) : juce::String();
}

juce::String Scales::typeAsString (Type type)
{
    // Only the first names are known to the core; the MIDI effects' scale
    // table supplies the rest.
    static const char* const known[] = { "Major", "Minor", "Harmonic Minor" };
    const auto index = static_cast<int> (type);
    if (! juce::isPositiveAndBelow (index, numTypes))
        return {};
    if (index < (int) std::size (known))
        return known[index];
    return "Scale " + juce::String (index + 1);
}

Analytics::Analytics (const juce::String& product, const juce::String& version)
    : productName (product), versionText (version)
{
}

Analytics::~Analytics()
{
    std::optional<float> length;
    if (sessionStartTime.has_value())
        length = (float) (juce::Time::currentTimeMillis() - *sessionStartTime) / 1000.0f;

    for (auto& endpoint : endpoints)
        endpoint->logSessionEnd (length);
    endpoints.clear();
}

void Analytics::logEvent (const juce::String& name,
                          const std::vector<AnalyticsImpl::NameValuePair>& properties,
                          std::vector<AnalyticsEndpointID> endpointIds)
{
    for (auto& endpoint : endpoints)
        if (endpointIds.empty() || std::find (endpointIds.begin(), endpointIds.end(), endpoint->getEndpointID()) != endpointIds.end())
            endpoint->logEvent (name, properties);
}

void Analytics::addEndpoint (AnalyticsEndpointID id, const juce::String& projectToken)
{
    // Without a token nothing could be sent: no endpoint is made. The service's
    // sender is not built yet, so the endpoint made for a token sends nothing.
    if (projectToken.isEmpty())
        return;

    struct SilentEndpoint : AnalyticsImpl
    {
        explicit SilentEndpoint (AnalyticsEndpointID endpointId) : id (endpointId) {}
        AnalyticsEndpointID getEndpointID() const override { return id; }
        AnalyticsEndpointID id;
    };
    endpoints.push_back (std::make_unique<SilentEndpoint> (id));
}

void Analytics::addEndpoint (std::unique_ptr<AnalyticsImpl> endpoint)
{
    if (endpoint != nullptr)
        endpoints.push_back (std::move (endpoint));
}

KHWDClient::KHWDClient() : tree (KHWDProtocol::IDs::cubelsClient)
{
    tree.appendChild (juce::ValueTree (KHWDProtocol::IDs::devices), nullptr);
}

juce::ValueTree KHWDClient::getOrCreateConfigNodeForUid (unsigned long long uid)
{
    for (auto child : tree)
        if (child.hasType (KHWDProtocol::IDs::configureCubel)
            && static_cast<juce::int64> (child[KHWDProtocol::IDs::uid]) == static_cast<juce::int64> (uid))
            return child;

    juce::ValueTree node (KHWDProtocol::IDs::configureCubel);
    node.setProperty (KHWDProtocol::IDs::uid, static_cast<juce::int64> (uid), nullptr);
    tree.appendChild (node, nullptr);
    return node;
}
} // namespace kavi

namespace kavi
{
std::vector<KHWDProtocol::Info> KHWDClient::getRemoteCubelInfos (const juce::ValueTree& deviceList) const
{
    std::vector<KHWDProtocol::Info> infos;
    for (auto unit : deviceList)
        if (unit.hasType ("Cubel"))
            infos.push_back ({ (unsigned long long) (juce::int64) unit[KHWDProtocol::IDs::uid],
                               static_cast<Cubel::Type> ((int) unit["type"]),
                               unit["cubelVersion"].toString() });
    return infos;
}

void KHWDClient::requestAllCubels()
{
    for (auto unit : getDeviceList())
        if (unit.hasType ("Cubel"))
            requestCubel ((unsigned long long) (juce::int64) unit[KHWDProtocol::IDs::uid], false, false);
}

void KHWDClient::requestCubel (unsigned long long uid, bool, bool)
{
    juce::ValueTree message ("request");
    message.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
    sendToService (message);
}

void KHWDClient::releaseCubel (unsigned long long uid)
{
    juce::ValueTree message ("release");
    message.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
    sendToService (message);
}

void KHWDClient::sendToService (const juce::ValueTree&)
{
    // No service protocol yet: the message goes nowhere.
}

void KHWDClient::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KHWDClient::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}
} // namespace kavi

namespace kavi
{
void Preset::setUid (const juce::String& newUid)
{
    uid = newUid;
    const bool wellFormed = newUid.length() == 32 && newUid.containsOnly ("0123456789abcdefABCDEF");
    uidHigh = wellFormed ? (juce::int64) newUid.substring (0, 16).getHexValue64() : -1;
    uidLow = wellFormed ? (juce::int64) newUid.substring (16).getHexValue64() : -1;
}

bool Preset::isDrumPart() const
{
    return type == PluginType::Ombrelith && file.getFileExtension().equalsIgnoreCase (".Ombrelith_single");
}

std::pair<juce::String, juce::String> PresetHelpers::getPresetValueTreeData (const Preset& preset)
{
    // The library's own preset format decides the state data; until it exists
    // the preset file's text is the state.
    return { preset.file.loadFileAsString(), preset.uid };
}
} // namespace kavi

namespace kavi
{
std::vector<juce::File> PresetLocations::get2019FactoryLocations (PluginType type)
{
    const char* name = nullptr;
    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2: name = "Halvern"; break;
        case PluginType::Ombrelith: name = "Ombrelith"; break;
        case PluginType::KelvaneArpeggiator: name = "Arpeggiator"; break;
        case PluginType::Vodiv: name = "Effects"; break;
        case PluginType::Velmar2: name = "Velmar2"; break;
        case PluginType::Quorin2: name = "Quorin2"; break;
        default: return {};
    }
    return { ProductFolders::getSharedDocumentsFolder().getChildFile ("KAVI").getChildFile (name).getChildFile ("Presets") };
}

juce::File PresetLocations::getSoundpackLocation()
{
    return ProductFolders::getSharedDocumentsFolder().getChildFile ("KAVI").getChildFile ("Soundpacks");
}
} // namespace kavi

namespace kavi
{
bool PresetHelpers::isUsable (const Preset& preset)
{
    return preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
           && preset.file != juce::File() && preset.file.existsAsFile();
}

bool SoundLibrary::isConfigured() const
{
    const juce::ScopedLock sl (lock);
    return ! types.empty() && (! factoryLocations.empty() || ! userLocations.empty());
}

Preset SoundLibrary::getPresetWithUid (const juce::String& uid) const
{
    for (const auto& preset : presets)
        if (preset.uid.equalsIgnoreCase (uid))
            return preset;
    return {};
}

std::vector<Preset> SoundLibrary::getPresetsForPluginType (PluginType type) const
{
    std::vector<Preset> result;
    for (const auto& preset : presets)
        if (preset.type == type)
            result.push_back (preset);
    return result;
}

void SoundLibrary::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;
    listeners.addIfNotAlreadyThere (listener);
    listener->soundLibraryChanged();
}

void SoundLibrary::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void SoundLibrary::setPresets (std::vector<Preset> newPresets)
{
    presets = std::move (newPresets);
    loading = false;
    notifyChanged();
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->soundLibraryFinishedLoading();
}

void SoundLibrary::setLoading (bool isNowLoading)
{
    loading = isNowLoading;
    notifyChanged();
}

void SoundLibrary::notifyChanged()
{
    // A listener may remove itself (or be destroyed with another) from its callback.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->soundLibraryChanged();
}

//==============================================================================
PresetList::DataSource::DataSource (SoundLibrary& lib, std::vector<PluginType> presetTypes, GroupType, SortType)
    : library (lib),
      types (std::move (presetTypes)),
      comparator ([] (const Preset& a, const Preset& b) { return a.name.compareNatural (b.name) < 0; })
{
    library.addListener (this);
}

PresetList::DataSource::~DataSource()
{
    library.removeListener (this);
    cancelPendingUpdate();
}

void PresetList::DataSource::setDrumPresetKind (std::set<Filters::DrumPresetKind::Kind> kinds)
{
    drumKinds = std::move (kinds);
    onFilterChanged();
    triggerAsyncUpdate();
}

void PresetList::DataSource::clearAllFilters()
{
    if (drumKindClearedByClearAll && ! drumKinds.empty())
    {
        drumKinds.clear();
        onFilterChanged();
    }
    triggerAsyncUpdate();
}

bool PresetList::DataSource::passesFilters (const Preset& preset) const
{
    if (drumKinds.empty() || preset.type != PluginType::Ombrelith)
        return true;
    const auto kind = preset.isDrumPart() ? Filters::DrumPresetKind::drumPart : Filters::DrumPresetKind::kit;
    return drumKinds.count (kind) > 0;
}

void PresetList::DataSource::handleAsyncUpdate()
{
    cancelPendingUpdate();
    std::vector<Preset> list;
    for (auto type : types)
        for (auto& preset : library.getPresetsForPluginType (type))
            if (passesFilters (preset))
                list.push_back (std::move (preset));

    if (comparator)
        std::stable_sort (list.begin(), list.end(), comparator);
    presets = std::move (list);
    onListChanged();
}

//==============================================================================
PresetList::PresetScroller::PresetScroller (DataSource& source, Setter set, Getter get)
    : dataSource (source), setter (std::move (set)), getter (std::move (get))
{
}

void PresetList::PresetScroller::setNextOrPreviousPreset (bool next)
{
    const auto& list = dataSource.getPresets();
    if (list.empty() || ! setter)
        return;

    const auto current = getter ? getter() : Preset {};
    const auto count = (int) list.size();
    int index = -1;
    if (current.uid.isNotEmpty())
        for (int i = 0; i < count; ++i)
            if (list[(size_t) i].uid.equalsIgnoreCase (current.uid))
            {
                index = i;
                break;
            }

    int target;
    if (index < 0)
        target = next ? 0 : count - 1;
    else
        target = (index + (next ? 1 : count - 1)) % count;

    // A copy: the setter may rebuild the list it came from.
    const auto preset = list[(size_t) target];
    setter (preset);
}
} // namespace kavi
