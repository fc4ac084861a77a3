#pragma once

// Stand-in for the controller hardware integration's CubelsAttachments, with
// its final constructor. The device programs it builds for assigned units do
// not exist yet, so every assignment leaves its unit without a program; the
// controller integration replaces this class here.

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

#include <map>
#include <memory>

namespace kavi
{
class CubelsAttachments
{
public:
    /** The desktop-mode references the programs take. */
    struct ModeRefs
    {
        DrumPad::State& padState;
        PresetBrowserGUIState& presetBrowserGUIState;
        PresetList::PresetScroller& padPresetScroller;
    };

    CubelsAttachments (KHWDClient& client,
                       MidiHooks& midiHooks,
                       MultiVodivManager& multiVodivManager,
                       OstrelPluginParameters& parameters,
                       SynthState& synthState,
                       GUIState& guiState,
                       VodivGUIState& vodivGUIState,
                       ModeRefs modeRefs,
                       KeyboardState& keyboardState,
                       CubelsAssignmentState& assignmentState,
                       CubelStateManager<LiveCubelMode>& liveCubelModes,
                       MPEConfigurationState& mpeState,
                       PresetList::DataSource& vodivDataSource,
                       PresetList::PresetScroller& synthPresetScroller,
                       FavouriteLibrary& favourites,
                       Analytics& analytics);
    /** Disconnects from the assignment signal first, then deletes the attachments. */
    ~CubelsAttachments();

    /** One entry per unit that has had an assignment; empty while the unit has no program. */
    const std::map<unsigned long long, std::unique_ptr<AttachmentBase>>& getAttachments() const noexcept { return attachments; }

private:
    void assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType role);

    KHWDClient& client;
    MidiHooks& midiHooks;
    MultiVodivManager& multiVodivManager;
    OstrelPluginParameters& parameters;
    SynthState& synthState;
    GUIState& guiState;
    VodivGUIState& vodivGUIState;
    ModeRefs modeRefs;
    KeyboardState& keyboardState;
    CubelsAssignmentState& assignmentState;
    CubelStateManager<LiveCubelMode>& liveCubelModes;
    MPEConfigurationState& mpeState;
    PresetList::DataSource& vodivDataSource;
    PresetList::PresetScroller& synthPresetScroller;
    FavouriteLibrary& favourites;
    Analytics& analytics;

    std::map<unsigned long long, std::unique_ptr<AttachmentBase>> attachments;
    ScopedConnection assignmentConnection;

    JUCE_DECLARE_NON_COPYABLE (CubelsAttachments)
};
} // namespace kavi
