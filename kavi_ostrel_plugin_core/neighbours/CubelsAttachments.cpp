#include "kavi_ostrel_plugin_core/neighbours/CubelsAttachments.h"

namespace kavi
{
CubelsAttachments::CubelsAttachments (KHWDClient& c,
                                      MidiHooks& hooks,
                                      MultiVodivManager& vodivManager,
                                      OstrelPluginParameters& params,
                                      SynthState& synth,
                                      GUIState& gui,
                                      VodivGUIState& vodivGui,
                                      ModeRefs refs,
                                      KeyboardState& keyboard,
                                      CubelsAssignmentState& assignment,
                                      CubelStateManager<LiveCubelMode>& liveModes,
                                      MPEConfigurationState& mpe,
                                      PresetList::DataSource& vodivSource,
                                      PresetList::PresetScroller& synthScroller,
                                      FavouriteLibrary& favouriteLibrary,
                                      Analytics& analyticsToUse)
    : client (c),
      midiHooks (hooks),
      multiVodivManager (vodivManager),
      parameters (params),
      synthState (synth),
      guiState (gui),
      vodivGUIState (vodivGui),
      modeRefs (refs),
      keyboardState (keyboard),
      assignmentState (assignment),
      liveCubelModes (liveModes),
      mpeState (mpe),
      vodivDataSource (vodivSource),
      synthPresetScroller (synthScroller),
      favourites (favouriteLibrary),
      analytics (analyticsToUse)
{
    assignmentConnection = assignmentState.onAssignmentChanged.connect (
        [this] (unsigned long long uid, CubelsAssignmentState::AssignmentType role) { assignmentChanged (uid, role); });
}

CubelsAttachments::~CubelsAttachments()
{
    assignmentConnection = Connection {};
    attachments.clear();
}

void CubelsAttachments::assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType)
{
    // No device program exists yet for any role: the unit's entry becomes
    // empty, and only then does its previous attachment go.
    std::unique_ptr<AttachmentBase> replacement;
    auto& entry = attachments[uid];
    std::swap (entry, replacement);
}
} // namespace kavi
