#include "kavi_CUBELS_controllers/CubelsAttachments.h"

#include "kavi_CUBELS_controllers/programs/DrumPartMacrosScript.h"
#include "kavi_CUBELS_controllers/programs/DrumPrograms.h"
#include "kavi_CUBELS_controllers/programs/LiveCubelProgram.h"
#include "kavi_CUBELS_controllers/programs/MultiXyPadProgram.h"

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

void CubelsAttachments::assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType role)
{
    auto replacement = makeAttachment (uid, role);

    // The new program exists before the old one goes: the old one's
    // destruction only removes its own registrations.
    auto& entry = attachments[uid];
    std::swap (entry, replacement);
    replacement.reset();
}

std::unique_ptr<AttachmentBase> CubelsAttachments::makeAttachment (unsigned long long uid, CubelsAssignmentState::AssignmentType role)
{
    using Role = CubelsAssignmentState::AssignmentType;
    switch (role)
    {
        case Role::synthPlayer:
            return makeSynthOstrelAttachment (uid, modeRefs);

        case Role::synthMacroControl:
            return std::make_unique<ErasedAttachment<DrumPartMacrosScript>> (assignmentState,
                                                                             modeRefs.presetBrowserGUIState,
                                                                             client,
                                                                             analytics,
                                                                             uid,
                                                                             *parameters.drumsSynth.synthEnabled,
                                                                             modeRefs.padState);

        case Role::vodivMacroControl:
            return std::make_unique<ErasedAttachment<MultiXyPadProgramController>> (assignmentState,
                                                                                    vodivGUIState,
                                                                                    parameters.vodiv,
                                                                                    multiVodivManager,
                                                                                    vodivDataSource,
                                                                                    client,
                                                                                    analytics,
                                                                                    uid);

        case Role::liveCubel:
            return std::make_unique<ErasedAttachment<LiveCubelProgram>> (client,
                                                                         liveCubelModes,
                                                                         uid,
                                                                         parameters,
                                                                         keyboardState,
                                                                         mpeState,
                                                                         favourites,
                                                                         synthState,
                                                                         synthPresetScroller,
                                                                         LiveCubelProgram::ModeRefs { modeRefs.presetBrowserGUIState, modeRefs.padPresetScroller },
                                                                         analytics);

        case Role::none:
        case Role::argeggiatorControl:
        case Role::chordControl:
        case Role::grooveGenControl:
        case Role::general:
            break;
    }
    return {};
}

std::unique_ptr<AttachmentBase> CubelsAttachments::makeSynthOstrelAttachment (unsigned long long uid, ModeRefs refs)
{
    auto type = Cubel::Type::unknown;
    for (const auto& info : client.getRemoteCubelInfos (client.getDeviceList()))
        if (info.uid == uid)
        {
            type = info.type;
            break;
        }

    switch (type)
    {
        case Cubel::Type::pelloran:
            return std::make_unique<ErasedAttachment<DrumGridProgram>> (client,
                                                                        keyboardState,
                                                                        mpeState,
                                                                        parameters.global,
                                                                        assignmentState,
                                                                        refs.padState,
                                                                        analytics,
                                                                        uid,
                                                                        true);
        case Cubel::Type::granvell:
            return std::make_unique<ErasedAttachment<GranvellProgram>> (client, keyboardState, mpeState, parameters.global, uid);
        case Cubel::Type::brisant:
            return std::make_unique<ErasedAttachment<BrisantDrumProgram>> (client, midiHooks, refs.padState, analytics, uid, true);
        default:
            break;
    }
    return {};
}
} // namespace kavi
