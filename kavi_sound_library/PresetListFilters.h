#pragma once

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_sound_library/FavouriteLibrary.h"
#include "kavi_sound_library/Iteration.h"
#include "kavi_sound_library/Preset.h"

#include <map>
#include <set>
#include <tuple>

namespace kavi::PresetList
{
enum class FilterChainMatchType : int32_t
{
    all = 0,
    any = 1
};

/** The filters of a preset list. Each holds one criterion, lets every preset
    through while the criterion is empty, and raises `changed` whenever its
    criterion is set (also to the same value). Message thread. */
namespace Filters
{
using ChangeSignal = PolicyMulticallback<detail::NoLockingPolicy>;

class PluginType
{
public:
    explicit PluginType (std::set<kavi::PluginType> types) : pluginTypes (std::move (types)) {}
    std::set<kavi::PluginType> getPluginTypes() const { return pluginTypes; }
    void setPluginTypes (std::set<kavi::PluginType> types);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<kavi::PluginType> pluginTypes;
};

/** Kits count as "Rodev" ("Groove" when named "Groove Kit"); other presets
    by their first tag. Compared ignoring case. */
class InstrumentType
{
public:
    explicit InstrumentType (std::set<juce::String> types);
    std::set<juce::String> getInstrumentTypes() const { return instrumentTypes; }
    void setInstrumentTypes (std::set<juce::String> types);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<juce::String> instrumentTypes, lowerCaseInstrumentTypes;
};

/** By the second tag, ignoring case. */
class SourceType
{
public:
    explicit SourceType (std::set<juce::String> types);
    std::set<juce::String> getSourceTypes() const { return sourceTypes; }
    void setSourceTypes (std::set<juce::String> types);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<juce::String> sourceTypes, lowerCaseSourceTypes;
};

class Soundpack
{
public:
    explicit Soundpack (std::set<juce::String> ids) : soundpacks (std::move (ids)) {}
    std::set<juce::String> getSoundpacks() const { return soundpacks; }
    void setSoundpacks (std::set<juce::String> ids);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<juce::String> soundpacks;
};

class Dimensions
{
public:
    enum Kind : int32_t
    {
        standard = 0,
        mpe = 1
    };
    static const std::set<Kind>& getAllKinds();

    explicit Dimensions (std::set<Kind> initial) : kinds (std::move (initial)) {}
    /** The whole set of kinds. */
    std::set<Kind> getDimensionsCount() const { return kinds; }
    void setDimensions (std::set<Kind> newKinds);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<Kind> kinds;
};

/** The name contains the search text, ignoring case. The text is a value
    shared with the list's search field. */
class TextSearch : private juce::Value::Listener
{
public:
    explicit TextSearch (juce::Value& searchText);
    ~TextSearch() override;
    bool matches (const Preset& preset) const;

    juce::Value text;
    ChangeSignal changed;

private:
    void valueChanged (juce::Value& value) override;
};

class Favourite : private FavouriteLibrary::Listener
{
public:
    explicit Favourite (FavouriteLibrary& library);
    ~Favourite() override;
    bool isFavouritesOnly() const noexcept { return favouritesOnly; }
    void setFavouritesOnly (bool shouldShowFavouritesOnly);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    void favouriteLibraryChanged() override;

    FavouriteLibrary& library;
    bool favouritesOnly = false;
};

class Locations
{
public:
    enum Location : int32_t
    {
        soundpacks = 0,
        factory = 1,
        user = 2
    };
    static const std::set<Location>& getAllKnownLocations();
    /** Soundpacks unless the preset is loose; loose presets by the folder they were found in. */
    static Location getLocation (const Preset& preset);

    explicit Locations (std::set<Location> initial) : locations (std::move (initial)) {}
    std::set<Location> getLocations() const { return locations; }
    void setLocations (std::set<Location> newLocations);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<Location> locations;
};

/** Kits or single drum parts; presets that are neither fail a non-empty set. */
class DrumPresetKind
{
public:
    enum Kind : int32_t
    {
        kit = 0,
        part = 1
    };

    explicit DrumPresetKind (std::set<Kind> initial) : kinds (std::move (initial)) {}
    std::set<Kind> getKinds() const { return kinds; }
    void setKinds (std::set<Kind> newKinds);
    bool matches (const Preset& preset) const;

    ChangeSignal changed;

private:
    std::set<Kind> kinds;
};

/** Per plug-in type, the uids a list may show (all when none are named);
    presets outside the set still pass when they belong to one of the
    listed soundpacks, or when no soundpack is listed. Fixed at construction. */
class Whitelist
{
public:
    using UidMap = std::map<kavi::PluginType, std::set<juce::String>>;

    explicit Whitelist (UidMap uids) : presetUids (std::move (uids)) {}
    bool matches (const Preset& preset) const;

    UidMap presetUids;
    std::set<juce::String> soundpacks;
    ChangeSignal changed;
};
} // namespace Filters

/** A fixed chain of filters: all (or any) must pass. Every filter's change
    raises chainChanged once. */
template <typename... FilterTypes>
class FilterChainTuple
{
public:
    template <typename Filter>
    struct FilterData
    {
        template <typename Arg>
        explicit FilterData (Arg&& arg) : filter (std::forward<Arg> (arg))
        {
        }

        Filter filter;
        bool clearable = true;
    };

    template <typename... Args>
    explicit FilterChainTuple (FilterChainMatchType type, Args&&... filterArguments)
        : filters (std::forward<Args> (filterArguments)...), matchType (type)
    {
        std::apply ([this] (auto&... data) { (data.filter.changed.connect ([this] { chainChanged(); }), ...); }, filters);
    }

    bool matches (const Preset& preset) const
    {
        const auto test = [&preset] (const auto& data) { return data.filter.matches (preset); };
        return std::apply (
            [&] (const auto&... data) {
                return matchType == FilterChainMatchType::all ? it::allOf (test, data...) : it::anyOf (test, data...);
            },
            filters);
    }

    template <typename Filter>
    FilterData<Filter>& get() noexcept { return std::get<FilterData<Filter>> (filters); }
    template <typename Filter>
    const FilterData<Filter>& get() const noexcept { return std::get<FilterData<Filter>> (filters); }

    /** Calls fn with every FilterData, in chain order. */
    template <typename Fn>
    void forEach (Fn&& fn)
    {
        std::apply ([&fn] (auto&... data) { (fn (data), ...); }, filters);
    }

    std::tuple<FilterData<FilterTypes>...> filters;
    FilterChainMatchType matchType;
    PolicyMulticallback<detail::NoLockingPolicy> chainChanged;

    JUCE_DECLARE_NON_COPYABLE (FilterChainTuple)
};

using FilterChain = FilterChainTuple<Filters::PluginType,
                                     Filters::InstrumentType,
                                     Filters::SourceType,
                                     Filters::Soundpack,
                                     Filters::Dimensions,
                                     Filters::TextSearch,
                                     Filters::Favourite,
                                     Filters::Locations,
                                     Filters::DrumPresetKind,
                                     Filters::Whitelist>;
} // namespace kavi::PresetList
