#include <gtest/gtest.h>

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_khwd_client/ScriptFiles.h"
#include "kavi_khwd_client/testing/FakeDriverService.h"

using namespace kavi;
using kavi::testing::FakeDriverService;
using kavi::test::pumpUntil;
namespace IDs = KHWDProtocol::IDs;

namespace
{
/** A client that keeps what it would send. */
struct CapturingClient : KHWDClient
{
    CapturingClient() { getConnection().stopTimer(); }
    std::vector<juce::ValueTree> sent;

protected:
    void sendToService (const juce::ValueTree& message) override { sent.push_back (message); }
};

/** Every callback as one line of text. */
struct Log : KHWDClient::Listener
{
    explicit Log (KHWDClient& c) : client (c) { client.addListener (this); }
    ~Log() override { client.removeListener (this); }

    static juce::String uids (const std::vector<KHWDProtocol::Info>& units)
    {
        juce::StringArray list;
        for (const auto& u : units)
            list.add (juce::String ((juce::int64) u.uid));
        return list.joinIntoString (",");
    }

    void topologyChanged (const std::vector<KHWDProtocol::Info>& all) override { lines.add ("topology " + uids (all)); }
    void devicesAdded (const std::vector<KHWDProtocol::Info>& u) override { lines.add ("added " + uids (u)); }
    void devicesRemoved (const std::vector<KHWDProtocol::Info>& u) override { lines.add ("removed " + uids (u)); }
    void devicesUpdated (const std::vector<KHWDProtocol::Info>& u) override { lines.add ("updated " + uids (u)); }
    void deviceActivated (KHWDProtocol::Info u) override { lines.add ("activated " + juce::String ((juce::int64) u.uid) + " " + KHWDProtocol::getTypeString (u.type)); }
    void deviceDeactivated (KHWDProtocol::Info u) override { lines.add ("deactivated " + juce::String ((juce::int64) u.uid)); }
    void activatedCubelsChanged() override { lines.add ("active"); }
    void receivedFullConfig (unsigned long long uid, const std::vector<ConfigMetaData>& items) override { lines.add ("full " + juce::String ((juce::int64) uid) + " " + juce::String ((int) items.size())); }
    void receivedConfigVariableChange (unsigned long long uid, const ConfigMetaData& item) override { lines.add ("config " + juce::String ((juce::int64) uid) + " " + juce::String ((int) item.index) + "=" + juce::String (item.value)); }
    void scriptUploadFinished (unsigned long long uid, const std::vector<ConfigMetaData>& items) override { lines.add ("script " + juce::String ((juce::int64) uid) + " " + juce::String ((int) items.size())); }
    void batteryStatus (unsigned long long uid, float level, bool charging) override { lines.add ("battery " + juce::String ((juce::int64) uid) + " " + juce::String (level) + (charging ? " charging" : "")); }
    void touchChanged (const CubelSurface::Touch& t) override { touches.push_back (t); lines.add ("touch " + juce::String ((juce::int64) t.cubelUID)); }
    void controlButtonChanged (const KHWDProtocol::ControlCubelEvent& e) override { lines.add ("button " + juce::String ((juce::int64) e.uid) + " " + e.name + (e.pressed ? " down" : " up")); }
    void handleProgramEvent (unsigned long long uid, const Cubel::ProgramEventMessage& e) override { lines.add ("event " + juce::String ((juce::int64) uid) + " " + juce::String (e.values[0]) + " " + juce::String (e.values[1]) + " " + juce::String (e.values[2])); }
    void connectionStatusChanged() override { lines.add ("status"); }

    KHWDClient& client;
    juce::StringArray lines;
    std::vector<CubelSurface::Touch> touches;
};

juce::ValueTree withUnits (const char* type, std::initializer_list<unsigned long long> uids)
{
    juce::ValueTree message (type);
    for (auto uid : uids)
        message.appendChild (FakeDriverService::makeUnit (uid, "pelloran"), nullptr);
    return message;
}

juce::ValueTree withUid (const juce::Identifier& type, unsigned long long uid)
{
    return KHWDProtocol::getValueTreeWithUid (type, uid);
}

juce::ValueTree configVariable (int index, int value)
{
    juce::ValueTree item (IDs::configVariable);
    item.setProperty (IDs::index, index, nullptr).setProperty (IDs::value, value, nullptr);
    return item;
}

std::vector<unsigned long long> topologyUids (const KHWDClient& client)
{
    std::vector<unsigned long long> uids;
    for (const auto& info : getRemoteCubelInfos (client.topology))
        uids.push_back (info.uid);
    return uids;
}
} // namespace

TEST (KHWDClient, UnitListsKeepTheServiceOrderRules)
{
    CapturingClient client;
    Log log (client);
    ASSERT_EQ (client.clientConfig.getChild (0), client.topology);

    client.packageReceived (withUnits ("Devices", { 1, 2, 3 }));
    EXPECT_EQ (topologyUids (client), (std::vector<unsigned long long> { 3, 2, 1 }));
    EXPECT_EQ (log.lines, juce::StringArray ({ "added 1,2,3", "topology 3,2,1" }));

    client.packageReceived (withUnits ("DevicesUpdated", { 3 }));
    EXPECT_EQ (topologyUids (client), (std::vector<unsigned long long> { 2, 1, 3 })) << "an updated unit moves to the end";

    // A new list without a granted unit drops it from the granted ones, told after the topology.
    client.packageReceived (withUid (IDs::activate, 2));
    log.lines.clear();
    client.packageReceived (withUnits ("Devices", { 1, 3 }));
    EXPECT_EQ (log.lines, juce::StringArray ({ "added 1,3", "topology 3,1", "active" }));
    EXPECT_TRUE (client.activeCubels.isEmpty());

    log.lines.clear();
    client.packageReceived (withUid (IDs::activate, 3));
    client.packageReceived (withUnits ("DevicesRemoved", { 3, 44 }));
    EXPECT_EQ (log.lines, juce::StringArray ({ "activated 3 pelloran", "active", "removed 3,44", "topology 1", "active" }));

    client.packageReceived (withUnits ("DevicesAdded", { 5, 6 }));
    EXPECT_EQ (topologyUids (client), (std::vector<unsigned long long> { 1, 6, 5 }));
}

TEST (KHWDClient, GrantsAndRefusalsTrackActiveUnitsAndLocks)
{
    CapturingClient client;
    Log log (client);
    client.packageReceived (withUnits ("Devices", { 1, 2 }));
    log.lines.clear();

    auto activate = withUid (IDs::activate, 1);
    activate.setProperty (IDs::locked, true, nullptr);
    client.packageReceived (activate);
    client.packageReceived (activate);
    EXPECT_EQ (client.activeCubels, juce::Array<unsigned long long> ({ 1 }));
    EXPECT_EQ (log.lines, juce::StringArray ({ "activated 1 pelloran", "active", "activated 1 pelloran" }));
    EXPECT_TRUE (client.isCubelLocked (1));
    EXPECT_TRUE ((bool) client.getOrCreateConfigNodeForUid (1)[IDs::thisClientHasOwned]);

    log.lines.clear();
    client.packageReceived (withUid (IDs::denied, 2));
    EXPECT_EQ (log.lines, juce::StringArray ({ "deactivated 2" })) << "a unit never granted changes no list";
    EXPECT_TRUE (client.isCubelLocked (2));

    client.packageReceived (withUid (IDs::deactivate, 1));
    EXPECT_FALSE (client.isCubelLocked (1));
    EXPECT_TRUE (client.activeCubels.isEmpty());

    // Units the list does not hold are still named by the message's uid.
    log.lines.clear();
    client.packageReceived (withUid (IDs::activate, 99));
    client.packageReceived (withUid (IDs::denied, 99));
    EXPECT_EQ (log.lines, juce::StringArray ({ "activated 99 unknown", "active", "deactivated 99", "active" }));
    EXPECT_FALSE (client.isCubelLocked (99));
}

TEST (KHWDClient, ConfigurationIsStoredAndSentOnlyForGrantedUnits)
{
    CapturingClient client;
    Log log (client);

    auto full = withUid (IDs::fullConfig, 7);
    full.appendChild (configVariable (4, 1), nullptr);
    full.appendChild (configVariable (22, 3), nullptr);
    client.packageReceived (full);
    EXPECT_EQ (log.lines, juce::StringArray ({ "full 7 2" })) << "a unit never seen gets its node";

    client.getOrCreateConfigNodeForUid (7).appendChild (juce::ValueTree (IDs::quillet), nullptr);
    auto again = withUid (IDs::scriptLoaded, 7);
    again.appendChild (configVariable (5, 2), nullptr);
    client.packageReceived (again);
    auto node = client.getOrCreateConfigNodeForUid (7);
    EXPECT_EQ (node.getNumChildren(), 2) << "items replaced, the script record kept";
    EXPECT_EQ (log.lines[1], "script 7 1");

    auto change = withUid (IDs::configVariable, 7);
    change.setProperty (IDs::index, 5, nullptr).setProperty (IDs::value, 9, nullptr);
    client.packageReceived (change);
    change.setProperty (IDs::index, 30, nullptr); // not stored: ignored
    client.packageReceived (change);
    client.packageReceived (withUid (IDs::configVariable, 8)); // no node: ignored
    EXPECT_EQ (log.lines.size(), 3);
    EXPECT_EQ (log.lines[2], "config 7 5=9");

    // Not granted: stored, not sent. Granted: new values sent, equal ones not.
    client.setConfigMetaData (7, 5, 9);
    client.setConfigMetaData (7, 40, 1);
    EXPECT_TRUE (client.sent.empty());
    const auto appended = node.getChild (node.getNumChildren() - 1);
    EXPECT_EQ (appended.getNumProperties(), 2);
    EXPECT_EQ ((int) appended[IDs::index], 40);

    client.packageReceived (withUid (IDs::activate, 7));
    client.setConfigMetaData (7, 40, 1);
    EXPECT_TRUE (client.sent.empty());
    client.setConfigMetaData (7, 40, 0);
    ASSERT_EQ (client.sent.size(), 1u);
    EXPECT_EQ (client.sent[0].getType(), IDs::configureCubel);
    EXPECT_TRUE (client.sent[0].getChild (0).isEquivalentTo (configVariable (40, 0)));
}

TEST (KHWDClient, RequestsCarryStoredConfigurationAndLocks)
{
    CapturingClient client;
    client.packageReceived (withUnits ("Devices", { 1, 2 }));
    auto node = client.getOrCreateConfigNodeForUid (2);
    juce::ValueTree script (IDs::quillet);
    script.setProperty (IDs::file, ScriptFiles::getFile ("KelvaneDrumGridScript").getFullPathName(), nullptr);
    node.appendChild (script, nullptr);
    node.appendChild (configVariable (4, 1), nullptr);
    node.appendChild (configVariable (5, 2), nullptr);

    client.requestCubel (2, true, true);
    client.requestCubel (3, true, false); // no node: none created, nothing attached
    client.requestAllCubels();
    client.releaseCubel (2);
    ASSERT_EQ (client.sent.size(), 5u);
    const auto& request = client.sent[0];
    EXPECT_EQ (request.getType(), IDs::requestCubel);
    EXPECT_TRUE ((bool) request[IDs::locked]);
    ASSERT_EQ (request.getNumChildren(), 3);
    EXPECT_EQ (request.getChild (0)[IDs::file].toString(), ScriptFiles::getFile ("KelvaneDrumGridScript").getFullPathName());
    EXPECT_FALSE (client.getConfigNodeForUid (3).isValid());
    EXPECT_FALSE (client.sent[1].hasProperty (IDs::locked));
    EXPECT_EQ ((juce::int64) client.sent[2][IDs::uid], 2);
    EXPECT_EQ ((juce::int64) client.sent[3][IDs::uid], 1);
    EXPECT_EQ (client.sent[4].getType(), IDs::releaseCubel);
    EXPECT_EQ (client.activeCubels.size(), 0) << "only the service's answer changes the granted list";
}

TEST (KHWDClient, StoredScriptPathsOutsideOurScriptsAreNotSent)
{
    CapturingClient client;
    const auto folder = ScriptFiles::getFolder();
    const juce::String paths[] = {
        "/etc/passwd",
        folder.getChildFile ("Other.quillet").getFullPathName(),
        folder.getChildFile ("sub").getChildFile ("KelvaneDrumGridScript.quillet").getFullPathName(),
        folder.getFullPathName() + "/../KelvaneDrumGridScript.quillet",
        "KelvaneDrumGridScript.quillet",
        ScriptFiles::getFile ("KelvaneMultiXyPadScript").getFullPathName(), // the only one accepted
    };
    for (const auto& path : paths)
    {
        juce::ValueTree script (IDs::quillet);
        script.setProperty (IDs::file, path, nullptr);
        client.getOrCreateConfigNodeForUid (1).appendChild (script, nullptr);
    }
    client.requestCubel (1, true, false);
    ASSERT_EQ (client.sent.size(), 1u);
    ASSERT_EQ (client.sent[0].getNumChildren(), 1);
    EXPECT_EQ (client.sent[0].getChild (0)[IDs::file].toString(), paths[5]);
}

TEST (KHWDClient, HeapWritesAndEventsReachOnlyGrantedUnits)
{
    CapturingClient client;
    client.setHeapByte (4, 0, 1);
    client.setHeapInt (4, 0, 1);
    client.setHeapBits (4, 0, 16, 1);
    client.sendProgramEvent (4, 1, 2, 3);
    EXPECT_TRUE (client.sent.empty());
    EXPECT_FALSE (client.getConfigNodeForUid (4).isValid()) << "nothing of them is stored";

    client.packageReceived (withUid (IDs::activate, 4));
    client.setHeapByte (4, 3, 200);
    client.setHeapBits (4, 128, 16, 0xFFFFFFFFu);
    client.sendProgramEvent (4, 1, 36, 0xff00ff);
    ASSERT_EQ (client.sent.size(), 3u);
    const auto byte = client.sent[0].getChild (0);
    EXPECT_TRUE (byte[IDs::value].isInt());
    EXPECT_EQ ((int) byte[IDs::value], 200);
    const auto bits = client.sent[1].getChild (0);
    EXPECT_EQ ((juce::int64) bits[IDs::value], 4294967295LL);
    EXPECT_EQ ((int) bits[IDs::numBits], 16);
    EXPECT_EQ (bits.getPropertyName (2), IDs::numBits);
    const auto event = client.sent[2].getChild (0);
    EXPECT_EQ (event.getType(), IDs::programEvent);
    EXPECT_EQ ((int) event[IDs::eventValue3], 0xff00ff);
}

TEST (KHWDClient, LostConnectionEmptiesTheUnitListButKeepsGrants)
{
    CapturingClient client;
    Log log (client);
    client.packageReceived (withUnits ("Devices", { 1, 2, 3 }));
    auto activate = withUid (IDs::activate, 2);
    activate.setProperty (IDs::locked, true, nullptr);
    client.packageReceived (activate);
    log.lines.clear();

    client.connectionStatusChanged(); // not connected
    EXPECT_EQ (log.lines, juce::StringArray ({ "topology ", "status" }));
    EXPECT_FALSE (client.isCubelLocked (2));
    EXPECT_EQ (client.activeCubels, juce::Array<unsigned long long> ({ 2 }));
    client.connectionStatusChanged();
    EXPECT_EQ (log.lines.size(), 3) << "an empty list is not told again";
}

TEST (KHWDClient, SmallMessagesAreTurnedIntoRecords)
{
    CapturingClient client;
    Log log (client);

    juce::ValueTree touch (IDs::touch);
    touch.setProperty (IDs::uid, (juce::int64) 5, nullptr).setProperty (IDs::index, 2, nullptr).setProperty (IDs::x, 1.5, nullptr)
        .setProperty (IDs::y, 0.25, nullptr).setProperty (IDs::z, 0.5, nullptr).setProperty (IDs::touchStart, true, nullptr)
        .setProperty (IDs::timestamp, 1234, nullptr).setProperty (IDs::startX, 1.0, nullptr);
    client.packageReceived (touch);
    ASSERT_EQ (log.touches.size(), 1u);
    const auto& t = log.touches[0];
    EXPECT_EQ (t.index, 2);
    EXPECT_FLOAT_EQ (t.x, 1.5f);
    EXPECT_FLOAT_EQ (t.y, 0.25f);
    EXPECT_FLOAT_EQ (t.z, 0.5f);
    EXPECT_TRUE (t.isTouchStart);
    EXPECT_FALSE (t.isTouchEnd);
    EXPECT_EQ (t.eventTimestamp, 1234);
    EXPECT_FLOAT_EQ (t.startX, 1.0f);

    juce::ValueTree button (IDs::controlButton);
    button.setProperty (IDs::uid, (juce::int64) 5, nullptr).setProperty (IDs::name, "mode", nullptr).setProperty (IDs::pressed, true, nullptr);
    client.packageReceived (button);
    auto event = withUid (IDs::programEvent, 5);
    event.setProperty (IDs::eventValue1, 55, nullptr).setProperty (IDs::eventValue2, 25, nullptr);
    client.packageReceived (event);
    auto battery = withUid (IDs::batteryStatus, 5);
    battery.setProperty (IDs::battery, 0.5, nullptr).setProperty (IDs::isCharging, true, nullptr);
    client.packageReceived (battery);
    client.packageReceived (withUid (IDs::batteryStatus, 0)); // ignored
    client.packageReceived (juce::ValueTree());                // ignored
    client.packageReceived (juce::ValueTree ("Unheard"));      // ignored
    EXPECT_EQ (log.lines, juce::StringArray ({ "touch 5", "button 5 mode down", "event 5 55 25 -1", "battery 5 0.5 charging" }));
}

TEST (KHWDClient, TalksToTheServiceEndToEnd)
{
    FakeDriverService service;
    juce::ValueTree devices ("Devices");
    devices.appendChild (FakeDriverService::makeUnit (10, "pelloran"), nullptr);
    devices.appendChild (FakeDriverService::makeUnit (20, "liveCubel"), nullptr);
    service.devicesOnConnect = devices;
    service.grants = { { 10, true }, { 20, false } };

    KHWDClient client;
    Log log (client);
    client.getConnection().stopTimer();
    client.getConnection().setPort (service.getPort());
    client.getConnection().timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return log.lines.contains ("topology 20,10"); }));
    EXPECT_EQ (log.lines[0], "status");

    client.requestAllCubels();
    ASSERT_TRUE (pumpUntil ([&] { return log.lines.contains ("deactivated 20") && log.lines.contains ("activated 10 pelloran"); }));
    EXPECT_EQ (client.activeCubels, juce::Array<unsigned long long> ({ 10 }));
    EXPECT_TRUE (client.isCubelLocked (20));

    client.setHeapInt (10, 0, 0x11223344);
    client.setHeapByte (10, 8, 200);
    client.setHeapBits (10, 128, 16, 0xFFFFu);
    client.setHeapByte (20, 9, 1); // not granted: dropped
    ASSERT_TRUE (service.waitForReceived (5));
    const auto heap = service.getHeap (10);
    EXPECT_EQ (heap.getHeapInt (0), 0x11223344);
    EXPECT_EQ (heap.getHeapByte (8), 200);
    EXPECT_EQ (heap.getHeapBits (128, 16), 0xFFFFu);
    EXPECT_EQ (service.getHeap (20).getHeapByte (9), 0);

    juce::ValueTree touch (IDs::touch);
    touch.setProperty (IDs::uid, (juce::int64) 10, nullptr).setProperty (IDs::touchEnd, true, nullptr);
    service.send (touch);
    ASSERT_TRUE (pumpUntil ([&] { return ! log.touches.empty(); }));
    EXPECT_TRUE (log.touches[0].isTouchEnd);

    // The service going away empties the list; the grant stays until it says otherwise.
    service.closeClient();
    ASSERT_TRUE (pumpUntil ([&] { return log.lines[log.lines.size() - 1] == "status" && log.lines[log.lines.size() - 2] == "topology "; }));
    EXPECT_EQ (client.activeCubels, juce::Array<unsigned long long> ({ 10 }));
    EXPECT_TRUE (client.getConnection().isTimerRunning());
}
