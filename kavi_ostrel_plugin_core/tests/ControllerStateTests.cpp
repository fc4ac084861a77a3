#include <gtest/gtest.h>

#include "tests/support/BareProcessor.h"

#include "kavi_ostrel_plugin_core/hooks/HardwareAnalyticsTracker.h"
#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_internal_plugins/tests/MessagePump.h"

using namespace kavi;
using Role = CubelsAssignmentState::AssignmentType;

namespace
{
/** A client whose device list the test fills and whose messages it reads. */
struct FakeClient : KHWDClient
{
    void addUnit (unsigned long long uid, Cubel::Type type)
    {
        juce::ValueTree unit ("Cubel");
        unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr).setProperty ("type", KHWDProtocol::getTypeString (type), nullptr);
        getDeviceList().appendChild (unit, nullptr);
    }

    juce::StringArray sent;

protected:
    void sendToService (const juce::ValueTree& message) override
    {
        sent.add (message.getType().toString() + " " + message[KHWDProtocol::IDs::uid].toString());
    }
};

using kavi::test::BareProcessor;

struct ControllerFixture : testing::Test
{
    static constexpr unsigned long long pad = 11, keys = 22, loop = 33;

    BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };
    FakeClient client;
    CubelsAssignmentState assignment { client, parameters };
    std::vector<std::pair<unsigned long long, Role>> signalled;
    ScopedConnection connection = assignment.onAssignmentChanged.connect ([this] (unsigned long long uid, Role role) { signalled.emplace_back (uid, role); });

    void SetUp() override
    {
        client.addUnit (pad, Cubel::Type::pelloranCubel);
        client.addUnit (keys, Cubel::Type::granvellCubel);
        client.addUnit (loop, Cubel::Type::loopCubel);
    }

    juce::String storedRole (unsigned long long uid) { return client.getOrCreateConfigNodeForUid (uid)[CubelsAssignmentState::attachmentValueTreeId].toString(); }
    KHWDProtocol::Info info (unsigned long long uid) { return *assignment.getCubelInfo (uid); }
};
} // namespace

TEST_F (ControllerFixture, ActivationGivesRolesByTypeAndStoredText)
{
    assignment.deviceActivated (info (pad));
    EXPECT_EQ (storedRole (pad), "synthPlayer");
    EXPECT_EQ (assignment.getAssignedUids (Role::synthPlayer), juce::Array<unsigned long long> ({ pad }));

    assignment.deviceActivated (info (loop)); // no role at all, not even none
    EXPECT_EQ (signalled, (std::vector<std::pair<unsigned long long, Role>> { { pad, Role::synthPlayer } }));

    const struct { const char* stored; Role expected; } cases[] = {
        { "vodivMacroControl", Role::vodivMacroControl }, { "argeggiatorControl", Role::argeggiatorControl }, { "bogus", Role::synthPlayer },
    };
    for (const auto& c : cases)
    {
        assignment.deviceDeactivated (info (pad));
        EXPECT_EQ (storedRole (pad), "synthPlayer") << "taking a role away keeps the stored text";
        client.getOrCreateConfigNodeForUid (pad).setProperty (CubelsAssignmentState::attachmentValueTreeId, c.stored, nullptr);
        assignment.deviceActivated (info (pad));
        EXPECT_EQ (signalled.back(), std::make_pair (pad, c.expected)) << c.stored;
        client.getOrCreateConfigNodeForUid (pad).setProperty (CubelsAssignmentState::attachmentValueTreeId, "synthPlayer", nullptr);
    }
}

TEST_F (ControllerFixture, RolesRespectUnitTypesAndSignalOnlyChanges)
{
    assignment.setCubelAssignment (keys, Role::synthPlayer);
    assignment.setCubelAssignment (keys, Role::synthMacroControl); // not for a keyboard
    assignment.setCubelAssignment (keys, Role::synthPlayer);       // already there
    EXPECT_EQ (signalled.size(), 1u);

    assignment.setCubelAssignment (pad, Role::synthPlayer);
    assignment.setCubelAssignment (pad, Role::chordControl);
    EXPECT_EQ (assignment.getAssignedUids (Role::synthPlayer), juce::Array<unsigned long long> ({ keys }));
    EXPECT_EQ (assignment.getAssignedUids (Role::chordControl), juce::Array<unsigned long long> ({ pad }));
    EXPECT_TRUE (assignment.areAnyCubelsOfTypeAssigned (Role::synthPlayer, Cubel::Type::granvellCubel));
    EXPECT_FALSE (assignment.areAnyCubelsOfTypeAssigned (Role::synthPlayer, Cubel::Type::pelloranCubel));

    assignment.setCubelAssignment (pad, Role::general);
    EXPECT_EQ (signalled.back(), std::make_pair (pad, Role::general));
    EXPECT_EQ (storedRole (pad), "chordControl");
    EXPECT_TRUE (assignment.getAssignedUids (Role::chordControl).isEmpty());

    assignment.setCubelAssignment (999, Role::none); // not listed: unknown, which may only take none
    EXPECT_EQ (signalled.back(), std::make_pair (999ull, Role::none));

    // A dropped connection clears every list, one signal per unit; the stored texts bring them back.
    signalled.clear();
    assignment.connectionStatusChanged();
    EXPECT_EQ (signalled, (std::vector<std::pair<unsigned long long, Role>> { { keys, Role::none } }));
    assignment.restoreAssignmentsFromClientConfig();
    EXPECT_EQ (assignment.getAssignedUids (Role::synthPlayer), juce::Array<unsigned long long> ({ keys }));
    EXPECT_EQ (assignment.getAssignedUids (Role::chordControl), juce::Array<unsigned long long> ({ pad }));
}

TEST_F (ControllerFixture, ConnectivityRequestsAndReleasesUnits)
{
    CubelsConnectivityState connectivity (client);
    EXPECT_EQ (client.sent, juce::StringArray ({ "RequestCubel 11", "RequestCubel 22", "RequestCubel 33" }));

    client.sent.clear();
    connectivity.devicesAdded ({ info (pad) });
    EXPECT_TRUE (client.sent.isEmpty());
    connectivity.holding = true;
    connectivity.devicesAdded ({ info (pad) });
    EXPECT_EQ (client.sent, juce::StringArray ({ "RequestCubel 11" }));

    int enabledChanges = 0;
    ScopedConnection c = connectivity.onEnabledChanged.connect ([&] { ++enabledChanges; });
    connectivity.enabled = false;
    test::pumpUntil ([&] { return enabledChanges == 1; }, 500);
    EXPECT_TRUE (client.getConnection().stayDisconnected);
    EXPECT_FALSE (client.getConnection().isTimerRunning());
    connectivity.enabled = true;
    test::pumpUntil ([&] { return enabledChanges == 2; }, 500);
    EXPECT_FALSE (client.getConnection().stayDisconnected);
    EXPECT_TRUE (client.getConnection().isTimerRunning());
    client.getConnection().stopTimer();

    client.sent.clear();
    client.heldUnits = { pad, keys };
    {
        CubelsConnectivityState second (client);
        client.sent.clear();
    }
    EXPECT_EQ (client.sent, juce::StringArray ({ "ReleaseCubel 11", "ReleaseCubel 22" }));
}

TEST_F (ControllerFixture, PanickerPanicsOnlyWhenNotesMayHang)
{
    CubelsConnectivityState connectivity (client);
    juce::MidiMessageCollector collector;
    collector.reset (44100.0);
    MidiPanic panic (collector);
    MidiPanicker panicker (client, connectivity, assignment, panic);

    auto panics = [&] {
        juce::MidiBuffer block;
        collector.removeNextBlockOfMessages (block, 4096);
        return block.getNumEvents() / 48;
    };
    auto touch = [&] (unsigned long long uid, int index, bool start) {
        CubelSurface::Touch t;
        t.index = index;
        t.isTouchStart = start;
        t.isTouchEnd = ! start;
        t.cubelUID = uid;
        panicker.touchChanged (t);
    };

    panicker.devicesRemoved ({ info (pad) });
    EXPECT_EQ (panics(), 0);

    touch (pad, 1, true);
    touch (pad, 2, true);
    touch (pad, 1, false);
    panicker.devicesRemoved ({ info (pad), info (pad) });
    EXPECT_EQ (panics(), 1);
    panicker.devicesRemoved ({ info (pad) }); // the panic forgot every touch
    EXPECT_EQ (panics(), 0);

    // Reassigning with a finger down: from playing to controlling panics, between controlling roles not.
    assignment.setCubelAssignment (pad, Role::synthPlayer);
    touch (pad, 3, true);
    assignment.setCubelAssignment (pad, Role::synthMacroControl);
    EXPECT_EQ (panics(), 1);
    touch (pad, 3, true);
    assignment.setCubelAssignment (pad, Role::vodivMacroControl);
    assignment.setCubelAssignment (pad, Role::synthPlayer);
    EXPECT_EQ (panics(), 0);

    // A device program finishing on a playing unit with a finger down.
    panicker.scriptUploadFinished (pad, {});
    EXPECT_EQ (panics(), 1);
    touch (keys, 0, true);
    panicker.scriptUploadFinished (keys, {});
    EXPECT_EQ (panics(), 0);

    connectivity.onHoldingChanged();
    EXPECT_EQ (panics(), 1);
    connectivity.enabled = false;
    test::pumpFor (30);
    EXPECT_EQ (panics(), 1);
    connectivity.enabled = true;
    test::pumpFor (30);
    EXPECT_EQ (panics(), 0);
    client.getConnection().stopTimer();
}

TEST_F (ControllerFixture, AnalyticsEventsOfUnitsAndRoles)
{
    struct RecordingAnalytics : Analytics
    {
        RecordingAnalytics() : Analytics ("p", "1") {}
        juce::StringArray events;
        void logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& properties, std::vector<AnalyticsEndpointID> endpoints) override
        {
            EXPECT_TRUE (endpoints.empty());
            juce::String line (name);
            for (const auto& p : properties)
                line << " " << p.name << "=" << p.value.text;
            events.add (line);
        }
    } analytics;
    HardwareAnalyticsTracker tracker (client, assignment, analytics);

    auto makeInfo = [] (unsigned long long uid, Cubel::Type type, const juce::String& version) {
        KHWDProtocol::Info info;
        info.uid = uid;
        info.type = type;
        info.cubelVersion = version;
        return info;
    };
    const auto biggest = makeInfo (std::numeric_limits<unsigned long long>::max(), Cubel::Type::tembiKeysCubel, "2.1");
    const auto odd = makeInfo (0, static_cast<Cubel::Type> (9), "");
    tracker.devicesAdded ({ biggest, odd });
    tracker.devicesRemoved ({ biggest });
    assignment.setCubelAssignment (pad, Role::chordControl);
    assignment.setCubelAssignment (pad, Role::general);
    assignment.setCubelAssignment (keys, Role::none);
    assignment.onAssignmentChanged (999, static_cast<Role> (9));

    EXPECT_EQ (analytics.events, juce::StringArray ({
                                     "hardware_connected device_id=18446744073709551615 device_type=brisant cubel device_firmware_version=2.1",
                                     "hardware_connected device_id=0 device_type= device_firmware_version=",
                                     "hardware_disconnected device_id=18446744073709551615 device_type=brisant cubel device_firmware_version=2.1",
                                     "hardware_assigned device_type=pelloran cubel module_name=chorder",
                                     "hardware_assigned device_type=unknown module_name=invalid",
                                 }));
}
