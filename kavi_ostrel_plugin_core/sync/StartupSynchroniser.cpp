#include "kavi_ostrel_plugin_core/sync/StartupSynchroniser.h"

namespace kavi
{
StartupPresetSynchroniser::StartupPresetSynchroniser (SoundLibrary& lib,
                                                      DefaultPresetFunction defaultPreset,
                                                      PresetFunction defaultChosen,
                                                      PresetFunction shown)
    : library (lib), getDefaultPreset (std::move (defaultPreset)), onDefaultPresetChosen (std::move (defaultChosen)),
      onPresetShown (std::move (shown))
{
    library.addListener (this);
}

StartupPresetSynchroniser::~StartupPresetSynchroniser()
{
    library.removeListener (this);
}

void StartupPresetSynchroniser::soundLibraryChanged()
{
    if (library.hasLocations() && ! library.isLoading())
    {
        if (presetUid.isNotEmpty())
        {
            showFromUid();
            return;
        }

        if (! getDefaultPreset)
            return;

        const auto preset = getDefaultPreset (library);
        if (! PresetHelpers::isUsable (preset))
            return;

        presetUid = preset.uid;
        if (onDefaultPresetChosen)
            onDefaultPresetChosen (preset);
        if (onPresetShown)
            onPresetShown (preset);
        return;
    }

    if (presetUid.isNotEmpty())
        showFromUid();
}

void StartupPresetSynchroniser::showFromUid()
{
    if (! onPresetShown)
        return;

    const auto preset = library.getPresetWithUid (presetUid);
    if (PresetHelpers::isUsable (preset))
        onPresetShown (preset);
}

StartupPresetSynchroniser::DefaultPresetFunction getDefaultPresetCallback (PluginType type, const char* defaultUid)
{
    const juce::String uid (defaultUid != nullptr ? defaultUid : "");
    return [type, uid] (const SoundLibrary& library) -> Preset
    {
        if (uid.isNotEmpty())
            if (auto named = library.getPresetWithUid (uid); PresetHelpers::isUsable (named))
                return named;

        // Only the first candidate is offered, usable or not.
        for (auto& preset : library.getPresetsForPluginType (type))
            if (! preset.isDrumPart())
                return preset;
        return {};
    };
}

//==============================================================================
PluginSynchroniser::PluginSynchroniser (SoundLibrary& lib,
                                        KaviPluginChain& c,
                                        PresetFunction set,
                                        UidFunction get,
                                        PresetFunction shown,
                                        PluginType type,
                                        const char* defaultUid)
    : library (lib), chain (c), setPreset (std::move (set)), getPresetUid (std::move (get)), onPresetShown (std::move (shown)),
      startupPresetSynchroniser (library,
                                 getDefaultPresetCallback (type, defaultUid),
                                 [this] (const Preset& p) { defaultPresetChosen (p); },
                                 [this] (const Preset& p) { presetWasShown (p); })
{
    // An announcement made while registering with the library does not count;
    // the first rebuild shows the preset again.
    presetShown = false;
    chain.addListener (this);
}

PluginSynchroniser::~PluginSynchroniser()
{
    chain.removeListener (this);
    cancelPendingUpdate();
}

void PluginSynchroniser::defaultPresetChosen (const Preset& preset)
{
    // With the chain not built yet the uid stays remembered for the next rebuild.
    if (isChainBuilt() && setPreset)
        setPreset (preset);
}

void PluginSynchroniser::presetWasShown (const Preset& preset)
{
    if (! PresetHelpers::isUsable (preset) || ! isChainBuilt())
        return;

    presetShown = true;
    if (onPresetShown)
        onPresetShown (preset);
}

bool PluginSynchroniser::hasSettled() const
{
    if (presetShown)
        return true;
    if (isUpdatePending())
        return false;
    if (! library.hasLocations())
        return true; // nothing will ever be loaded
    if (library.isLoading())
        return false;

    // The library is complete and the chain's rebuilds have been answered:
    // a preset that could be shown would have been by now, unless the
    // library has none to give.
    const auto& uid = startupPresetSynchroniser.presetUid;
    const auto& defaultPreset = startupPresetSynchroniser.getDefaultPreset;
    const auto preset = uid.isNotEmpty() ? library.getPresetWithUid (uid) : (defaultPreset ? defaultPreset (library) : Preset());
    return ! PresetHelpers::isUsable (preset);
}

void PluginSynchroniser::pluginChainWasRebuilt (PluginChain&)
{
    // Always later, never from inside the chain's announcement: the chain's
    // other listeners (the parameter bindings above all) hear of the rebuild
    // first. A preset applied before the bindings exist would have its bound
    // values ("Master Active", the macros) overwritten by the host's defaults
    // when they are bound, so that which came first, the library or the
    // chain, would decide whether the racks run.
    triggerAsyncUpdate();
}

void PluginSynchroniser::handleAsyncUpdate()
{
    if (! isChainBuilt())
        return;

    const auto pendingUid = startupPresetSynchroniser.presetUid;
    const auto currentUid = getPresetUid ? getPresetUid() : juce::String();

    if (currentUid.isEmpty() && pendingUid.isNotEmpty())
    {
        const auto preset = library.getPresetWithUid (pendingUid);
        if (isChainBuilt() && setPreset)
            setPreset (preset);
    }

    startupPresetSynchroniser.presetUid = getPresetUid ? getPresetUid() : juce::String();
    startupPresetSynchroniser.showFromUid();
}

//==============================================================================
const std::array<const char*, StartupSynchroniser::numRacks> StartupSynchroniser::rackDefaultUids {
    "deb377d38d654553bc65bd118c213839",
    "ae1f3a9487bd43fbb5404ab8a4dc54d8",
    "aa9cc4e5ebc247fa9159eafe48362e54",
    "e8f1eef9a4f4434694ba72c077d770a5",
};

StartupSynchroniser::StartupSynchroniser (DrumPad::State&,
                                          SynthState& synthState,
                                          KaviPluginChain& chain,
                                          MultiVodivManager& multiVodivManager,
                                          SoundLibrary& library,
                                          juce::UndoManager& um,
                                          PluginType synthType,
                                          std::function<void (const Preset&)> onSynthPresetShown)
    : undoManager (um),
      synth (
          library,
          chain,
          [&synthState] (const Preset& p) { synthState.setSynthPreset (p); },
          [&synthState] { return synthState.getSynthPresetUid(); },
          [this, forward = std::move (onSynthPresetShown)] (const Preset& p)
          {
              if (forward)
                  forward (p);
              checkCompletion();
          },
          synthType,
          nullptr),
      racks (makeRacks (std::make_index_sequence<numRacks>(), chain, multiVodivManager, library))
{
    constructed = true;
}

StartupSynchroniser::~StartupSynchroniser() = default;

template <size_t... rack>
std::array<PluginSynchroniser, StartupSynchroniser::numRacks> StartupSynchroniser::makeRacks (std::index_sequence<rack...>,
                                                                                              KaviPluginChain& chain,
                                                                                              MultiVodivManager& manager,
                                                                                              SoundLibrary& library)
{
    return { PluginSynchroniser (
        library,
        chain,
        [&manager] (const Preset& p) { manager.setPreset ((int) rack, p); },
        [&manager] { return manager.getPresetUid ((int) rack); },
        [this] (const Preset&) { checkCompletion(); },
        PluginType::Vodiv,
        rackDefaultUids[rack])... };
}

bool StartupSynchroniser::hasSettled() const
{
    if (! synth.hasSettled())
        return false;
    for (const auto& rack : racks)
        if (! rack.hasSettled())
            return false;
    return true;
}

void StartupSynchroniser::checkCompletion()
{
    if (! constructed || ! synth.hasShownPreset())
        return;
    for (auto& rack : racks)
        if (! rack.hasShownPreset())
            return;

    undoManager.clearUndoHistory();
    sendChangeMessage();
}
} // namespace kavi
