#include "kavi_CUBELS_controllers/CubelsAttachments.h"
#include "kavi_CUBELS_controllers/programs/DrumPartMacrosScript.h"
#include "kavi_CUBELS_controllers/programs/DrumPrograms.h"
#include "kavi_CUBELS_controllers/programs/LiveCubelProgram.h"
#include "kavi_CUBELS_controllers/programs/MultiXyPadProgram.h"
#include "kavi_CUBELS_controllers/tests/ControllerTestFixture.h"

using namespace kavi;

namespace
{
constexpr unsigned long long padUid = 1, stripUid = 2, keysUid = 3, liveUid = 4, goneUid = 5;
using Role = CubelsAssignmentState::AssignmentType;

struct AttachmentsFixture : testing::Test
{
    AttachmentsFixture()
    {
        client.addUnit (padUid, "pelloran");
        client.addUnit (stripUid, "brisant");
        client.addUnit (keysUid, "granvell");
        client.addUnit (liveUid, "liveCubel");
    }

    /** The assignment signal as the assignment state fires it (also for roles it refuses to store). */
    void assign (unsigned long long uid, Role role) { core.state.assignmentState.onAssignmentChanged (uid, role); }

    bool hasProgram (unsigned long long uid) const
    {
        const auto it = attachments.getAttachments().find (uid);
        return it != attachments.getAttachments().end() && it->second != nullptr;
    }

    test::CoreObjects core;
    test::FakeClient& client = core.client;
    test::FixedMPEConfigurationState mpe;
    MidiHooks hooks { core.chain, core.arranger, mpe };
    MultiVodivManager vodivManager { core.arranger, core.chain };
    PresetList::DataSource vodivSource { core.soundLibrary, { PluginType::Vodiv } };
    PresetList::DataSource padSource { core.soundLibrary, { PluginType::Ombrelith } };
    PresetList::PresetScroller scroller { padSource, [] (const Preset&) {}, [] { return Preset(); } };
    CubelsAttachments attachments { client,
                                    hooks,
                                    vodivManager,
                                    core.parameters,
                                    core.state.synthState,
                                    core.state.guiState,
                                    core.state.vodivGUIState,
                                    { core.padState, core.state.modeMembers.presetBrowserGUIState, scroller },
                                    core.state.keyboardState,
                                    core.state.assignmentState,
                                    core.state.liveCubelModes,
                                    core.state.mpeConfigurationState,
                                    vodivSource,
                                    scroller,
                                    core.soundLibrary.getFavourites(),
                                    core.analytics };
};

TEST_F (AttachmentsFixture, EachRoleAndDeviceTypeGetsItsProgram)
{
    EXPECT_TRUE (attachments.getAttachments().empty()) << "nothing is built before an assignment";

    assign (padUid, Role::synthPlayer);
    EXPECT_NE (attachments.getProgram<DrumGridProgram> (padUid), nullptr);
    assign (stripUid, Role::synthPlayer);
    EXPECT_NE (attachments.getProgram<BrisantDrumProgram> (stripUid), nullptr);
    assign (keysUid, Role::synthPlayer);
    EXPECT_NE (attachments.getProgram<GranvellProgram> (keysUid), nullptr);
    assign (liveUid, Role::liveCubel);
    EXPECT_NE (attachments.getProgram<LiveCubelProgram> (liveUid), nullptr);

    assign (padUid, Role::synthMacroControl);
    EXPECT_NE (attachments.getProgram<DrumPartMacrosScript> (padUid), nullptr);
    assign (padUid, Role::vodivMacroControl);
    EXPECT_NE (attachments.getProgram<MultiXyPadProgramController> (padUid), nullptr);

    for (auto role : { Role::argeggiatorControl, Role::chordControl, Role::grooveGenControl, Role::general, Role::none })
    {
        assign (padUid, Role::synthPlayer);
        assign (padUid, role);
        EXPECT_FALSE (hasProgram (padUid)) << (int) role;
        EXPECT_EQ (attachments.getAttachments().count (padUid), 1u);
    }

    // A unit that left the device list gets no program, and loses its old one.
    client.addUnit (goneUid, "pelloran");
    assign (goneUid, Role::synthPlayer);
    ASSERT_TRUE (hasProgram (goneUid));
    client.topology.removeChild (client.topology.getNumChildren() - 1, nullptr);
    assign (goneUid, Role::synthPlayer);
    EXPECT_FALSE (hasProgram (goneUid));
}

TEST_F (AttachmentsFixture, ANewProgramExistsBeforeTheOldOneGoes)
{
    client.grant (padUid);
    assign (padUid, Role::synthMacroControl);
    auto* macros = attachments.getProgram<DrumPartMacrosScript> (padUid);
    ASSERT_NE (macros, nullptr);

    client.scriptLoaded (padUid);
    macros->handleUpdateNowIfNeeded();
    EXPECT_EQ (test::loadedScript (client, padUid), "KelvaneDrumPartMacroScript");
    assign (padUid, Role::vodivMacroControl);
    EXPECT_EQ (test::loadedScript (client, padUid), "KelvaneMultiXyPadScript");
    EXPECT_EQ (attachments.getProgram<DrumPartMacrosScript> (padUid), nullptr);

    // The old program is gone for good: a touch reaches only the pads now.
    const auto before = core.state.modeMembers.presetBrowserGUIState.getTab();
    client.touch (padUid, 1, 1.5f, 0.1f, true, true);
    EXPECT_EQ (core.state.modeMembers.presetBrowserGUIState.getTab(), before);
}

TEST_F (AttachmentsFixture, AKeyboardAssignedToTheDrumsIsConfiguredAtOnce)
{
    client.grant (keysUid);
    assign (keysUid, Role::synthPlayer);
    EXPECT_EQ (test::loadedScript (client, keysUid), "");
    EXPECT_FALSE (client.configItems (keysUid).empty());
}

TEST_F (AttachmentsFixture, TheCycleButtonWalksTheTouchPadThroughItsRoles)
{
    client.grant (padUid);
    core.state.assignmentState.setCubelAssignment (padUid, Role::synthPlayer);
    ASSERT_NE (attachments.getProgram<DrumGridProgram> (padUid), nullptr);

    const auto press = [&]
    {
        client.button (padUid, 0, true);
        client.button (padUid, 0, false);
        test::pumpFor (30);
    };
    press();
    EXPECT_NE (attachments.getProgram<DrumPartMacrosScript> (padUid), nullptr);
    press();
    EXPECT_NE (attachments.getProgram<MultiXyPadProgramController> (padUid), nullptr);
    press();
    EXPECT_NE (attachments.getProgram<DrumGridProgram> (padUid), nullptr);
}
} // namespace
