#pragma once

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/GUIState.h"
#include "kavi_plugin_chain/SynthChainArranger.h"
#include "kavi_sound_library/Preset.h"

#include <map>
#include <mutex>

namespace kavi
{
/** The effect section's view of the GUI state: selected slot, view mode and
    latch flags, as typed signals. Clears a slot's latch whenever the slot's
    switch goes off. Message thread. */
class VodivGUIState : private gui::GUIState::Listener
{
public:
    VodivGUIState (gui::GUIState& guiState, params::Vodiv& vodivParams);
    ~VodivGUIState() override;

    /** "vodiv" + (slot + 1) + "Latch". */
    static juce::Identifier getVodivLatchId (int slot);

    PolicyMulticallback<detail::NoLockingPolicy, VodivGUIState&> onIndexChanged;
    PolicyMulticallback<detail::NoLockingPolicy, VodivGUIState&> onModeChanged;
    PolicyMulticallback<detail::NoLockingPolicy, int, bool> onLatchChanged;

    const juce::Identifier indexId { "VodivGUIStateIndex" };
    const juce::Identifier modeId { "VodivGUIStateMode" };

    /** The GUI state whose tree holds the index and mode. */
    gui::GUIState& getGUIState() const noexcept { return guiState; }

    void guiStatePropertyChanged (const juce::Identifier& property, const juce::var& newValue) override;

private:
    gui::GUIState& guiState;
    params::Vodiv& vodivParams;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
};

/** The preset uid loaded in each effect rack, cached, with a signal for every
    change. A rack index counts effect racks only, in chain order. */
class MultiVodivManager : private SynthChainArranger::Listener, private PluginChain::Listener
{
public:
    MultiVodivManager (SynthChainArranger& arranger, PluginChain& chain);
    ~MultiVodivManager() override;

    /** The cached uid of the rack, or (on a miss) the arranger's, then cached. */
    juce::String getPresetUid (int rackIndex) const;
    /** Loads a usable preset into the rack's chain entry (an undoable change)
        unless the rack already holds its uid; anything else changes nothing. */
    void setPreset (int rackIndex, const Preset& preset);

    PolicyMulticallback<detail::NoLockingPolicy, int, const juce::String&> onPresetChanged;

    void audioEffectPresetChanged (int position, const juce::String& presetUid) override;
    void pluginChainWasRebuilt (PluginChain&) override;

private:
    juce::Array<PluginType> getAudioEffectTypes() const;
    int getAudioEffectPositionOfRack (int rackIndex) const;

    SynthChainArranger& arranger;
    PluginChain& chain;

    struct CachedUids
    {
        std::mutex mutex;
        std::map<int, juce::String> uids;
    };
    mutable CachedUids cachedUids;
};
} // namespace kavi
