#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"
#include "kavi_ostrel_plugin_core/state/VodivStates.h"
#include "kavi_plugin_chain/PluginChain.h"

#include <array>
#include <functional>

namespace kavi
{
/** Watches the sound library for one plug-in: remembers the uid of the preset
    the plug-in should show, picks a default when there is none, and announces
    the preset once the library can supply it. Message thread. */
class StartupPresetSynchroniser : private SoundLibrary::Listener
{
public:
    using DefaultPresetFunction = std::function<Preset (const SoundLibrary&)>;
    using PresetFunction = std::function<void (const Preset&)>;

    StartupPresetSynchroniser (SoundLibrary& library,
                               DefaultPresetFunction getDefaultPreset,
                               PresetFunction onDefaultPresetChosen,
                               PresetFunction onPresetShown);
    ~StartupPresetSynchroniser() override;

    /** Announces the remembered preset when the library has it and it is usable. */
    void showFromUid();

    SoundLibrary& library;
    DefaultPresetFunction getDefaultPreset;
    PresetFunction onDefaultPresetChosen;
    PresetFunction onPresetShown;
    /** The uid the plug-in should show; empty until known. */
    juce::String presetUid;

private:
    void soundLibraryChanged() override;
};

/** The default preset of a plug-in: the library's preset with the default uid
    when given and usable, otherwise the first preset of the type that is not
    a single drum part (usable or not), otherwise an empty preset. */
StartupPresetSynchroniser::DefaultPresetFunction getDefaultPresetCallback (PluginType type, const char* defaultUid);

/** Watches the chain for one plug-in: after each rebuild re-applies the
    remembered preset when the plug-in came back without one, and feeds the
    plug-in's current uid to its start-up preset synchroniser. Message thread. */
class PluginSynchroniser : private PluginChain::Listener, private juce::AsyncUpdater
{
public:
    using PresetFunction = std::function<void (const Preset&)>;
    using UidFunction = std::function<juce::String()>;

    PluginSynchroniser (SoundLibrary& library,
                        KaviPluginChain& chain,
                        PresetFunction setPreset,
                        UidFunction getPresetUid,
                        PresetFunction onPresetShown,
                        PluginType type,
                        const char* defaultUid);
    ~PluginSynchroniser() override;

    bool hasShownPreset() const noexcept { return presetShown; }
    /** Nothing is left for it to apply: it has shown its preset, or the
        library has finished loading (or has nowhere to load from) and holds
        no usable preset for it, with no update of its own queued. */
    bool hasSettled() const;
    /** The uid the plug-in should show, as far as known. */
    const juce::String& getRememberedUid() const noexcept { return startupPresetSynchroniser.presetUid; }

private:
    void pluginChainWasRebuilt (PluginChain&) override;
    void handleAsyncUpdate() override;

    bool isChainBuilt() const { return chain.getBuildState() == PluginChain::connected; }
    void defaultPresetChosen (const Preset& preset);
    void presetWasShown (const Preset& preset);

    SoundLibrary& library;
    KaviPluginChain& chain;
    PresetFunction setPreset;
    UidFunction getPresetUid;
    PresetFunction onPresetShown;
    // Before the start-up preset synchroniser: its registration may already
    // announce a preset, which the constructor then discards.
    bool presetShown = false;
    StartupPresetSynchroniser startupPresetSynchroniser;
};

/** Sees that the synth and the four effect racks each end up with a preset
    at start-up. Once all five have shown one, clears the undo history and
    broadcasts a change; its owner then destroys it. Message thread. */
class StartupSynchroniser : public juce::ChangeBroadcaster
{
public:
    static constexpr int numRacks = 4;
    /** The effect-rack presets that racks 0 to 3 start with. */
    static const std::array<const char*, numRacks> rackDefaultUids;

    StartupSynchroniser (DrumPad::State& padState,
                         SynthState& synthState,
                         KaviPluginChain& chain,
                         MultiVodivManager& multiVodivManager,
                         SoundLibrary& library,
                         juce::UndoManager& undoManager,
                         PluginType synthType,
                         std::function<void (const Preset&)> onSynthPresetShown);
    ~StartupSynchroniser() override;

    const PluginSynchroniser& getSynthSynchroniser() const noexcept { return synth; }
    /** Every one of the five has settled (see PluginSynchroniser::hasSettled). */
    bool hasSettled() const;
    const PluginSynchroniser& getRackSynchroniser (int rack) const { return racks[(size_t) rack]; }

private:
    template <size_t... rack>
    std::array<PluginSynchroniser, numRacks> makeRacks (std::index_sequence<rack...>,
                                                        KaviPluginChain& chain,
                                                        MultiVodivManager& multiVodivManager,
                                                        SoundLibrary& library);
    void checkCompletion();

    juce::UndoManager& undoManager;
    // Set once all five synchronisers exist; announcements made while they
    // are being built check nothing.
    bool constructed = false;
    PluginSynchroniser synth;
    std::array<PluginSynchroniser, numRacks> racks;
};
} // namespace kavi
