#pragma once

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/mpe/MPEConfigurationState.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_ostrel_plugin_core/ProductFolders.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/GUIState.h"

#include <map>
#include <optional>

namespace kavi
{
/** Whether the welcome screens are still to be shown. */
class OnboardingOverlayState
{
public:
    static const juce::String showOnboardingId;

    explicit OnboardingOverlayState (juce::PropertiesFile& settings);

    juce::PropertiesFile& settings;
    bool showOnboarding;
};

/** What one instance shares with the other instances of the process and with
    later runs: the settings file, an instance number, the last root and scale. */
class SharedInstanceState
{
public:
    SharedInstanceState (MPEConfigurationState& mpeConfiguration, params::Global& globalParams);
    ~SharedInstanceState();

    static juce::PropertiesFile::Options getSettingsOptions();

    juce::PropertiesFile settings;
    OnboardingOverlayState onboarding { settings };
    int instanceIndex = 0;

    static int lastInstanceIndex;
    static juce::String lastKnownRootNote;
    static juce::String lastKnownScale;

private:
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
};

/** The preset browser's tab (0 kits, 1 parts), kept in the GUI state. */
class PresetBrowserGUIState : private gui::GUIState::Listener
{
public:
    static const juce::Identifier tabId;

    explicit PresetBrowserGUIState (gui::GUIState& guiState);
    ~PresetBrowserGUIState() override;

    PolicyMulticallback<detail::NoLockingPolicy> onTabChanged;

    /** The tab stored in the GUI state, 0 when absent. */
    int getTab() const;
    /** Stores the tab in the GUI state (no undo). */
    void setTab (int tab);

    void guiStatePropertyChanged (const juce::Identifier& property, const juce::var&) override;

private:
    gui::GUIState& guiState;
};

/** The mode of the live controller units' program. */
enum class LiveCubelMode : int
{
    pads = 0,
    controls = 1,

    // The live unit's button modes.
    scale = 0,
    volume = 1,
    octave = 2,
    kitBrowsing = 3,
    partBrowsing = 4
};

/** A per-unit state with a change signal. */
template <typename State>
class CubelStateManager
{
public:
    std::map<unsigned long long, std::optional<State>> states;
    PolicyMulticallback<detail::NoLockingPolicy> onStatesChanged;

    void setState (unsigned long long uid, std::optional<State> state)
    {
        auto& stored = states[uid];
        if (stored == state)
            return;
        stored = state;
        onStatesChanged();
    }
};
} // namespace kavi
