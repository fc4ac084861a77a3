#include <gtest/gtest.h>

#include "kavi_CUBELS_controllers/scripts/CubelOstrelConfigSynchroniser.h"
#include "kavi_CUBELS_controllers/scripts/QuilletLibrary.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "tests/support/BareProcessor.h"
#include "tests/support/FixedMPEConfigurationState.h"

using namespace kavi;
using Type = CubelOstrelConfigSynchroniser::Type;
namespace IDs = KHWDProtocol::IDs;

namespace
{
/** A client that keeps the config items it sends as "item=value". */
struct CapturingClient : KHWDClient
{
    CapturingClient() { getConnection().stopTimer(); }
    juce::StringArray sent;

protected:
    void sendToService (const juce::ValueTree& message) override
    {
        const auto item = message.getChild (0);
        sent.add (item[IDs::index].toString() + "=" + item[IDs::value].toString());
    }
};

struct SynchroniserFixture : ::testing::Test
{
    static constexpr unsigned long long uid = 42;

    kavi::test::BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };
    DeviceManager deviceManager;
    KeyboardState keyboard { deviceManager };
    kavi::test::FixedMPEConfigurationState mpe;
    CapturingClient client;

    SynchroniserFixture() { client.activeCubels.add (uid); }

    std::unique_ptr<CubelOstrelConfigSynchroniser> make (Type type)
    {
        return std::make_unique<CubelOstrelConfigSynchroniser> (client, keyboard, mpe, parameters.global, uid, type);
    }

    static void setParameter (juce::RangedAudioParameter* p, float value)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
};
} // namespace

TEST_F (SynchroniserFixture, SettingsGoOutOnlyOnceReadyAndThenOnEveryChange)
{
    auto sync = make (Type::grid);
    mpe.config.mpeEnabled = true;
    mpe.config.zoneType = MPEConfiguration::ZoneType::upper;
    mpe.config.mpeNumNoteChannels = 7;
    mpe.config.mpePerNotePitchBendRange = 24;
    mpe.configurationChanged (mpe.config);
    keyboard.hardwareOctave = 5;
    kavi::test::pumpFor (20);
    EXPECT_TRUE (client.sent.isEmpty()) << "nothing before the script has loaded";

    setParameter (parameters.global.root, 2.0f);
    setParameter (parameters.global.scale, 1.0f);
    sync->becomeReady();
    EXPECT_EQ (client.sent, juce::StringArray ({ "2=1", "40=1", "9=7", "0=15", "1=9", "3=24", "4=1", "23=0", "5=2", "22=1" }));

    client.sent.clear();
    sync->becomeReady();
    EXPECT_TRUE (client.sent.isEmpty()) << "ready once";

    mpe.config.mpeEnabled = false;
    mpe.config.legacyChannelRange = { 1, 17 };
    mpe.config.legacyPitchBendRange = 2;
    mpe.configurationChanged (mpe.config);
    EXPECT_EQ (client.sent, juce::StringArray ({ "2=0", "0=1", "1=16", "3=2" })) << "unchanged items are not sent again";

    client.sent.clear();
    setParameter (parameters.global.root, 4.0f);
    setParameter (parameters.global.scale, 3.0f);
    EXPECT_EQ (client.sent, juce::StringArray ({ "5=4", "22=3" }));

    client.sent.clear();
    keyboard.hideMode = true;
    ASSERT_TRUE (kavi::test::pumpUntil ([&] { return ! client.sent.isEmpty(); }));
    EXPECT_EQ (client.sent, juce::StringArray ({ "23=1" }));
}

TEST_F (SynchroniserFixture, OctaveChangesOnTheUnitComeBack)
{
    auto sync = make (Type::live);
    auto change = KHWDProtocol::getValueTreeWithUid (IDs::configVariable, uid);
    change.setProperty (IDs::index, ConfigId::octave, nullptr).setProperty (IDs::value, 2, nullptr);

    client.packageReceived (change);
    EXPECT_EQ ((int) keyboard.hardwareOctave.getValue(), 4) << "ignored while not ready";

    sync->becomeReady();
    client.packageReceived (change);
    EXPECT_EQ ((int) keyboard.hardwareOctave.getValue(), 6);
    kavi::test::pumpFor (20);
    EXPECT_EQ ((int) client.getConfigNodeForUid (uid).getChild (6)[IDs::value], 2) << "the unit's octave stays 2";

    auto other = change.createCopy();
    other.setProperty (IDs::uid, (juce::int64) 7, nullptr);
    client.packageReceived (other);
    change.setProperty (IDs::index, ConfigId::hideMode, nullptr);
    client.packageReceived (change);
    EXPECT_EQ ((int) keyboard.hardwareOctave.getValue(), 6);
}

TEST_F (SynchroniserFixture, KeyboardsGetNoTransposeOrScale)
{
    auto sync = make (Type::keyboard);
    sync->becomeReady();
    EXPECT_EQ (client.sent.size(), 8);
    EXPECT_FALSE (client.sent.joinIntoString (" ").contains ("5=") || client.sent.joinIntoString (" ").contains ("22="));
    client.sent.clear();
    setParameter (parameters.global.root, 7.0f);
    setParameter (parameters.global.scale, 2.0f);
    EXPECT_TRUE (client.sent.isEmpty());
}

TEST_F (SynchroniserFixture, KeyCountAndRangeFollowTheUnit)
{
    auto sync = make (Type::keyboard);
    Cubel::ProgramEventMessage event;
    event.values = { 55, 25, 0 };
    client.packageReceived ([&] {
        auto message = KHWDProtocol::getValueTreeWithUid (IDs::programEvent, uid);
        message.setProperty (IDs::eventValue1, 55, nullptr).setProperty (IDs::eventValue2, 25, nullptr);
        return message;
    }());
    EXPECT_EQ (sync->getKeyCount(), 25) << "handled before the initial update too";
    EXPECT_EQ (sync->getKeyboardRange().getRange(), juce::Range<int> (48, 72));

    sync->becomeReady();
    EXPECT_TRUE (kavi::test::pumpUntil ([&] { return keyboard.getCombinedRange() == juce::Range<int> (48, 72); }));
    keyboard.hardwareOctave = 6;
    ASSERT_TRUE (kavi::test::pumpUntil ([&] { return sync->getKeyboardRange().getLowestNote() == 72; }));
    EXPECT_EQ (sync->getKeyboardRange().getHighestNote(), 96);

    // A grid in hide mode steps through the scale and starts at the root.
    auto grid = std::make_unique<CubelOstrelConfigSynchroniser> (client, keyboard, mpe, parameters.global, 43, Type::grid);
    keyboard.hardwareOctave = 4;
    keyboard.hideMode = true;
    setParameter (parameters.global.root, 2.0f);
    setParameter (parameters.global.scale, 0.0f); // major
    client.packageReceived ([&] {
        auto message = KHWDProtocol::getValueTreeWithUid (IDs::programEvent, 43);
        message.setProperty (IDs::eventValue1, 55, nullptr).setProperty (IDs::eventValue2, 8, nullptr);
        return message;
    }());
    EXPECT_EQ (grid->getKeyboardRange().getRange(), juce::Range<int> (50, 62)) << "eight degrees span an octave";

    sync.reset();
    grid.reset();
    kavi::test::pumpFor (20);
    EXPECT_TRUE (kavi::test::pumpUntil ([&] { return keyboard.getCombinedRange().isEmpty(); })) << "destroyed synchronisers leave the keyboard state";
}
