#pragma once

// Turns the assignment of a controller unit to a role into a running device
// program: at most one program per unit, rebuilt on every assignment of it.

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/processor/PluginFactories.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/PresetScroller.h"

#include <map>
#include <memory>

namespace kavi
{
class CubelsAttachments : public ControllerPrograms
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
    /** Disconnects from the assignment signal first, then deletes the programs. */
    ~CubelsAttachments() override;

    /** One entry per unit that has had an assignment; empty while the unit has no program. */
    const std::map<unsigned long long, std::unique_ptr<AttachmentBase>>& getAttachments() const noexcept { return attachments; }

    /** The unit's program when it is of type T, else null. */
    template <typename T>
    T* getProgram (unsigned long long uid) const
    {
        const auto it = attachments.find (uid);
        if (it == attachments.end())
            return nullptr;
        if (auto* erased = dynamic_cast<ErasedAttachment<T>*> (it->second.get()))
            return &erased->get();
        return nullptr;
    }

private:
    void assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType role);
    std::unique_ptr<AttachmentBase> makeAttachment (unsigned long long uid, CubelsAssignmentState::AssignmentType role);
    std::unique_ptr<AttachmentBase> makeSynthOstrelAttachment (unsigned long long uid, ModeRefs refs);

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
