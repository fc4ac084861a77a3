#include "kavi_ostrel_plugin_core/tests/FakeDrumKit.h"
#include <gtest/gtest.h>

#include "tests/support/BareProcessor.h"

#include "kavi_internal_plugins/PluginWrapper.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_ostrel_plugin_core/processor/SoundLibraryStartup.h"
#include "kavi_ostrel_plugin_core/processor/BuiltInFormats.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_sound_library/PresetParser.h"

using namespace kavi;

namespace
{
struct MpeFollower : kavi::test::BareProcessor, WantsMPEConfigurationInformation
{
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    void setMPEZoneLayout (juce::MPEZoneLayout l) override { layouts.push_back (l); }
    void setMPELegacyMode (int range, juce::Range<int> channels) override { legacy.emplace_back (range, channels); }

    std::vector<juce::MPEZoneLayout> layouts;
    std::vector<std::pair<int, juce::Range<int>>> legacy;
};

struct InstanceFixture : testing::Test
{
    OstrelPluginProcessor processor;
    CoreDependencyManager& core = processor.getCoreDependencies();
    OstrelState& state = core.state;
};
} // namespace

TEST_F (InstanceFixture, KeyboardStateLimitsTheOctaveAndCombinesRanges)
{
    auto& keyboard = state.keyboardState;
    EXPECT_EQ ((int) keyboard.hardwareOctave.getValue(), 4);
    EXPECT_FALSE ((bool) keyboard.hideMode.getValue());

    int notified = 0;
    struct Counter : juce::Value::Listener
    {
        int& n;
        explicit Counter (int& c) : n (c) {}
        void valueChanged (juce::Value&) override { ++n; }
    } counter (notified);
    juce::Value octave;
    octave.referTo (keyboard.hardwareOctave);
    octave.addListener (&counter);
    for (auto [set, stored] : { std::pair { 12, 8 }, { -3, 0 }, { 0, 0 } })
    {
        keyboard.hardwareOctave = set;
        EXPECT_EQ ((int) octave.getValue(), stored);
    }
    EXPECT_EQ (notified, 3); // the same value notifies again
    octave.removeListener (&counter);

    std::vector<juce::Range<int>> announced;
    ScopedConnection c = keyboard.keyboardRangeChanged.connect ([&] (juce::Range<int> r) { announced.push_back (r); });
    HardwareKeyboardRange a, b;
    a.setRange ({ 36, 60 });
    b.setRange ({ 48, 72 });
    keyboard.addHardwareKeyboardRange (a);
    keyboard.addHardwareKeyboardRange (b);
    keyboard.addHardwareKeyboardRange (b);
    test::pumpUntil ([&] { return ! announced.empty(); }, 500);
    ASSERT_EQ (announced.size(), 1u);
    EXPECT_EQ (announced.back(), juce::Range<int> (36, 72));
    keyboard.removeHardwareKeyboardRange (a);
    keyboard.removeHardwareKeyboardRange (b);
    test::pumpUntil ([&] { return announced.size() == 2; }, 500);
    EXPECT_EQ (announced.back(), juce::Range<int> (128, 128));

    keyboard.autoConnect = false;
    test::pumpFor (20);
    EXPECT_FALSE (core.deviceManager.getAutoConnect());
}

TEST_F (InstanceFixture, MpeConfigurationFollowsItsParametersAndAnnouncesOnce)
{
    auto& mpe = state.mpeConfigurationState;
    std::vector<MPEConfiguration> announced;
    ScopedConnection c = mpe.configurationChanged.connect ([&] (MPEConfiguration config) { announced.push_back (config); });
    test::pumpFor (20);
    announced.clear();

    EXPECT_EQ (mpe.getCurrentConfig().legacyChannelRange, juce::Range<int> (1, 17));

    mpe.setMPEEnabled (true); // already on
    test::pumpFor (20);
    EXPECT_TRUE (announced.empty());

    const struct { const char* what; std::function<void()> change; juce::Range<int> expected; } cases[] = {
        { "first above last", [&] { mpe.setLegacyFirstAndLastChannel (1, 5); mpe.setLegacyFirstChannel (10); }, { 10, 11 } },
        { "last below first", [&] { mpe.setLegacyFirstAndLastChannel (5, 16); mpe.setLegacyLastChannel (3); }, { 3, 4 } },
        { "crossed pair", [&] { mpe.setLegacyFirstAndLastChannel (10, 5); }, { 10, 10 } },
    };
    for (const auto& t : cases)
    {
        t.change();
        announced.clear();
        test::pumpUntil ([&] { return ! announced.empty(); }, 500);
        test::pumpFor (10);
        ASSERT_EQ (announced.size(), 1u) << t.what;
        EXPECT_EQ (announced.back().legacyChannelRange, t.expected) << t.what;
    }

    mpe.setPitchBendRange (MPEConfigurationState::PitchBendRangeType::mpeMaster, 2);
    announced.clear();
    test::pumpUntil ([&] { return ! announced.empty(); }, 500);
    ASSERT_EQ (announced.size(), 1u);
    EXPECT_EQ (announced.back().mpeMasterPitchBendRange, 2);
    EXPECT_EQ (announced.back().mpePerNotePitchBendRange, 48);

    mpe.resetToDefault();
    announced.clear();
    test::pumpUntil ([&] { return ! announced.empty(); }, 500);
    test::pumpFor (10);
    ASSERT_EQ (announced.size(), 1u);
    EXPECT_EQ (announced.back().mpeMasterPitchBendRange, 48);
    EXPECT_EQ (announced.back().legacyChannelRange, juce::Range<int> (1, 17));
}

TEST_F (InstanceFixture, MidiHooksHandTheMpeSettingsToFollowers)
{
    auto& graph = core.pluginChain.getGraph();
    auto plain = std::make_unique<MpeFollower>();
    auto* plainFollower = plain.get();
    graph.addNode (std::move (plain));
    auto inner = std::make_unique<MpeFollower>();
    auto* wrappedFollower = inner.get();
    graph.addNode (std::make_unique<PluginWrapper> (juce::PluginDescription(), std::move (inner)));

    MPEConfiguration upper;
    upper.zoneType = MPEConfiguration::ZoneType::upper;
    upper.mpeNumNoteChannels = 7;
    core.midiHooks.mpeConfigurationChanged (upper);
    for (auto* follower : { plainFollower, wrappedFollower })
    {
        ASSERT_EQ (follower->layouts.size(), 1u);
        EXPECT_FALSE (follower->layouts[0].getLowerZone().isActive());
        EXPECT_EQ (follower->layouts[0].getUpperZone().numMemberChannels, 7);
        EXPECT_TRUE (follower->legacy.empty());
    }

    MPEConfiguration legacy;
    legacy.mpeEnabled = false;
    legacy.legacyChannelRange = { 2, 5 };
    core.midiHooks.mpeConfigurationChanged (legacy);
    EXPECT_EQ (wrappedFollower->legacy.back(), std::make_pair (2, juce::Range<int> (2, 5)));
    EXPECT_EQ (wrappedFollower->layouts.size(), 1u);
}

TEST_F (InstanceFixture, GuiStateStartsCompleteAndTakesStoredNodesExactly)
{
    auto& gui = state.guiState;
    juce::StringArray names;
    for (int i = 0; i < gui.state.getNumProperties(); ++i)
        names.add (gui.state.getPropertyName (i).toString());
    EXPECT_EQ (names, juce::StringArray ({ "windowSize", "activeOverlayAdjacentBounds", "overlayIsActive", "vodiv1Latch", "vodiv2Latch",
                                           "vodiv3Latch", "vodiv4Latch", "VodivGUIStateIndex", "VodivGUIStateMode" }));
    EXPECT_EQ (gui.state["windowSize"].toString(), "0 0 0 0");

    struct Recorder : gui::GUIState::Listener
    {
        std::vector<std::pair<juce::String, juce::var>> calls;
        void guiStatePropertyChanged (const juce::Identifier& p, const juce::var& v) override { calls.emplace_back (p.toString(), v); }
    } recorder;
    gui.addPropertyListener (&recorder, "VodivGUIStateIndex");
    gui.addPropertyListener (&recorder, "VodivGUIStateIndex");

    gui.applyNewState (juce::ValueTree ("Other").setProperty ("windowSize", "1 1 1 1", nullptr));
    gui.applyNewState ({});
    EXPECT_EQ (gui.state["windowSize"].toString(), "0 0 0 0");
    EXPECT_TRUE (recorder.calls.empty());

    gui.state.setProperty ("overlayIsActive", true, nullptr); // another property
    juce::ValueTree stored (gui::ids::GUIState::typeId);
    stored.setProperty ("windowSize", "0 0 1000 800", nullptr);
    gui.applyNewState (stored);
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_TRUE (recorder.calls[0].second.isVoid());
    EXPECT_EQ ((int) gui.state["VodivGUIStateIndex"], 0);
    gui.removePropertyListener (&recorder, "VodivGUIStateIndex");
}

TEST_F (InstanceFixture, VodivGuiStateSignalsAndClearsLatches)
{
    auto& vodiv = state.vodivGUIState;
    std::vector<std::pair<int, bool>> latches;
    int indexChanges = 0, modeChanges = 0;
    ScopedConnection a = vodiv.onLatchChanged.connect ([&] (int slot, bool on) { latches.emplace_back (slot, on); });
    ScopedConnection b = vodiv.onIndexChanged.connect ([&] (VodivGUIState&) { ++indexChanges; });
    ScopedConnection c = vodiv.onModeChanged.connect ([&] (VodivGUIState&) { ++modeChanges; });

    state.guiState.state.setProperty (VodivGUIState::getVodivLatchId (1), true, nullptr);
    EXPECT_EQ (latches, (std::vector<std::pair<int, bool>> { { 1, true } }));
    for (auto* odd : { "vodiv7Latch", "vodivLatch", "vodiv0Latch", "windowSize" })
        vodiv.guiStatePropertyChanged (odd, true);
    EXPECT_EQ (latches.size(), 1u);

    state.guiState.state.setProperty (vodiv.indexId, 3, nullptr);
    EXPECT_EQ (indexChanges, 1);
    EXPECT_EQ (modeChanges, 0);

    auto* active = state.parameters.vodiv.instances[2].active;
    state.guiState.state.setProperty (VodivGUIState::getVodivLatchId (2), true, nullptr);
    latches.clear();
    active->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (latches.empty());
    active->setValueNotifyingHost (0.0f);
    EXPECT_EQ (latches, (std::vector<std::pair<int, bool>> { { 2, false } }));
    EXPECT_FALSE ((bool) state.guiState.state[VodivGUIState::getVodivLatchId (2)]);
}

TEST_F (InstanceFixture, MultiVodivManagerTracksRackPresets)
{
    auto& chain = core.pluginChain;
    ASSERT_TRUE (test::pumpUntil ([&] { return chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending(); }, 5000));
    auto& manager = core.multiVodivManager;
    std::vector<std::pair<int, juce::String>> reported;
    ScopedConnection c = manager.onPresetChanged.connect ([&] (int rack, const juce::String& uid) { reported.emplace_back (rack, uid); });

    manager.audioEffectPresetChanged (4, "volume");
    manager.audioEffectPresetChanged (-1, "x");
    manager.audioEffectPresetChanged (5, "x");
    EXPECT_TRUE (reported.empty());

    auto tree = core.synthChainArranger.getTree();
    tree.getChild (4).setProperty ("presetUid", "abc", nullptr); // audio-effect position 2
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0], std::make_pair (2, juce::String ("abc")));
    EXPECT_EQ (manager.getPresetUid (2), "abc");
    EXPECT_EQ (manager.getPresetUid (0), "");

    reported.clear();
    manager.pluginChainWasRebuilt (chain);
    ASSERT_EQ (reported.size(), 4u);
    for (int rack = 0; rack < 4; ++rack)
        EXPECT_EQ (reported[(size_t) rack], std::make_pair (rack, juce::String (rack == 2 ? "abc" : "")));
}

TEST (SharedInstanceState, NumbersInstancesAndPassesTheKeyOn)
{
    auto first = std::make_unique<OstrelPluginProcessor>();
    auto& firstShared = first->getCoreDependencies().state.sharedInstanceState;
    auto& firstRoot = *first->getCoreDependencies().state.parameters.global.root;
    firstRoot.setValueNotifyingHost (firstRoot.convertTo0to1 (5.0f));
    EXPECT_EQ (SharedInstanceState::lastKnownRootNote, "F");

    OstrelPluginProcessor second;
    auto& state = second.getCoreDependencies().state;
    EXPECT_EQ (state.sharedInstanceState.instanceIndex, firstShared.instanceIndex + 1);
    EXPECT_EQ (state.parameters.global.root->getIndex(), 5);

    first.reset();
    EXPECT_EQ (SharedInstanceState::lastKnownScale, "Minor");
    OstrelPluginProcessor third;
    EXPECT_EQ (third.getCoreDependencies().state.parameters.global.scale->getIndex(), 1);
    EXPECT_EQ (third.getCoreDependencies().state.parameters.global.root->getIndex(), 5);
}

TEST (SharedInstanceState, OnboardingFlagLivesInTheSharedSettingsFile)
{
    ProductFolders::getSharedSettingsFile().deleteFile();
    {
        OstrelPluginProcessor processor;
        auto& shared = processor.getCoreDependencies().state.sharedInstanceState;
        EXPECT_TRUE (shared.onboarding.showOnboarding);
        shared.onboarding.showOnboarding = false;
        shared.settings.setValue (OnboardingOverlayState::showOnboardingId, false);
    }
    EXPECT_TRUE (ProductFolders::getSharedSettingsFile().existsAsFile());
    EXPECT_TRUE (ProductFolders::getSharedSettingsFile().isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));

    OstrelPluginProcessor later;
    EXPECT_FALSE (later.getCoreDependencies().state.sharedInstanceState.onboarding.showOnboarding);
}

TEST_F (InstanceFixture, BrowserTabAndLiveUnitModesSignalChangesOnly)
{
    int tabChanges = 0;
    ScopedConnection c = state.modeMembers.presetBrowserGUIState.onTabChanged.connect ([&] { ++tabChanges; });
    state.guiState.state.setProperty (PresetBrowserGUIState::tabId, 1, nullptr);
    state.guiState.state.setProperty ("windowSize", "1 2 3 4", nullptr);
    EXPECT_EQ (tabChanges, 1);

    int modeChanges = 0;
    ScopedConnection m = state.liveCubelModes.onStatesChanged.connect ([&] { ++modeChanges; });
    state.liveCubelModes.setState (5, LiveCubelMode::controls);
    state.liveCubelModes.setState (5, LiveCubelMode::controls);
    state.liveCubelModes.setState (5, std::nullopt);
    EXPECT_EQ (modeChanges, 2);
}

namespace
{
Preset makePreset (PluginType type, const juce::String& uid, const juce::String& tag = {}, bool withFile = true)
{
    Preset preset (uid, {});
    preset.type = type;
    preset.name = "Preset " + uid.substring (0, 4);
    if (tag.isNotEmpty())
        preset.tags.add (tag);
    preset.file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kavi_presets").getChildFile (uid + ".preset");
    if (withFile)
    {
        preset.file.getParentDirectory().createDirectory();
        preset.file.replaceWithText ("state of " + uid);
    }
    return preset;
}
} // namespace

TEST_F (InstanceFixture, SynthStateLoadsPresetsIntoTheChainUndoably)
{
    auto& synth = state.synthState;
    auto tree = core.synthChainArranger.getTree();
    int signals = 0;
    ScopedConnection c = synth.onPresetChanged.connect ([&] (const Preset& p) { ++signals; EXPECT_EQ (p.type, PluginType::None); });

    const auto kit = makePreset (PluginType::Ombrelith, "00112233445566778899aabbccddeeff");
    core.undoManager.beginNewTransaction();
    synth.setSynthPreset (kit);
    EXPECT_EQ (tree.getChild (1).getType().toString(), "Ombrelith");
    EXPECT_EQ (tree.getChild (1)["stateData"].toString(), PresetHelpers::getPresetValueTreeData (kit).first);
    EXPECT_EQ (core.synthChainArranger.getSynthPresetUid(), kit.uid);
    EXPECT_EQ (signals, 1); // the arranger's report, with the (unknown to the library) uid

    core.undoManager.beginNewTransaction();
    const int actionsBefore = core.undoManager.getNumActionsInCurrentTransaction();
    synth.setSynthPreset (kit); // already loaded
    synth.setSynthPreset (makePreset (PluginType::Ombrelith, "ffffffffffffffffffffffffffffffff", {}, false)); // no file
    EXPECT_EQ (core.undoManager.getNumActionsInCurrentTransaction(), actionsBefore);
    EXPECT_EQ (signals, 1);

    const auto other = makePreset (PluginType::Halvern, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    synth.setSynthPreset (other);
    EXPECT_EQ (tree.getChild (1).getType().toString(), "Halvern");
    EXPECT_EQ (tree.getNumChildren(), 7);

    core.undoManager.undo();
    EXPECT_EQ (tree.getChild (1).getType().toString(), "Ombrelith");
    EXPECT_EQ (tree.getChild (1)["presetUid"].toString(), kit.uid);
}

TEST_F (InstanceFixture, DrumPadStateKindsAndSignals)
{
    auto& pads = state.modeMembers.padState;
    ASSERT_EQ (pads.pads.size(), 16u);
    EXPECT_EQ (pads.pads[15].noteNumber, 51);
    EXPECT_EQ (pads.pads[0].kind, DrumPad::PartKind::none);
    EXPECT_EQ (pads.selectedPad, 0);

    std::vector<juce::String> events;
    ScopedConnection a = pads.onPadPresetChanged.connect ([&] (int pad, const Preset&) { events.push_back ("pad " + juce::String (pad)); });
    ScopedConnection b = pads.onSelectedPadPresetChanged.connect ([&] (const Preset&) { events.push_back ("selected"); });
    ScopedConnection s = pads.onSelectedPadChanged.connect ([&] { events.push_back ("select"); });

    const struct { const char* tag; DrumPad::PartKind kind; } cases[] = {
        { "Snare", DrumPad::PartKind::snare }, { "Hi Hat", DrumPad::PartKind::hiHat }, { "Bongo", DrumPad::PartKind::none }, { "", DrumPad::PartKind::none },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        pads.setPadPreset (3, makePreset (PluginType::Ombrelith, juce::String::repeatedString ("0", 31) + juce::String (++n), c.tag, false));
        EXPECT_EQ (pads.pads[3].kind, c.kind) << c.tag;
    }
    events.clear();

    auto same = pads.pads[3].preset;
    same.name = "renamed";
    pads.setPadPreset (3, same);
    EXPECT_TRUE (events.empty());

    pads.setPadPreset (0, makePreset (PluginType::Ombrelith, "11111111111111111111111111111111", "Kick", false));
    pads.selectPad (0);
    pads.selectPad (16);
    pads.selectPad (2);
    EXPECT_EQ (events, (std::vector<juce::String> { "pad 0", "selected", "select" }));
}

TEST (SoundLibraryStartup, TypesAndFoldersOfThisProduct)
{
    const auto shared = ProductFolders::getSharedDocumentsFolder().getChildFile ("KAVI");
    const auto user = ProductFolders::getUserDocumentsFolder().getChildFile ("KAVI");
    const auto locations = getSoundLibraryLocations (PluginsConfig::makeForThisProduct());
    EXPECT_EQ (locations.types, (std::vector<PluginType> { PluginType::Ombrelith, PluginType::MidiInspector, PluginType::Vodiv }));
    EXPECT_EQ (locations.factoryLocations,
               (std::vector<juce::File> { shared.getChildFile ("Ombrelith"), shared.getChildFile ("Ombrelith/Presets"), shared.getChildFile ("Vodiv"),
                                          shared.getChildFile ("Effects/Presets"), shared.getChildFile ("Soundpacks") }));
    EXPECT_EQ (locations.userLocations, (std::vector<juce::File> { user.getChildFile ("Ombrelith"), user.getChildFile ("Vodiv") }));

    PluginsConfig other;
    other.synthTypes = { PluginType::Velmar2 };
    const auto velmar = getSoundLibraryLocations (other);
    ASSERT_EQ (velmar.factoryLocations.size(), 4u);
    EXPECT_TRUE (velmar.factoryLocations[0].getFullPathName().endsWith ("Velmar2/Collections"));
    EXPECT_TRUE (velmar.userLocations[0].getFullPathName().endsWith ("Velmar2/Presets"));

    const auto collections = getSoundLibraryLocations (PluginsConfig::makeForThisProduct()).collectionsFolder;
    collections.deleteRecursively();
    OstrelPluginProcessor processor;
    EXPECT_TRUE (processor.getCoreDependencies().soundLibrary.hasLocations());
    EXPECT_TRUE (collections.isDirectory());
    EXPECT_TRUE (collections.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
}

TEST (BuiltInFormats, SampleFoldersOfFactoryContentAndSoundpacks)
{
    struct FakeSynth : test::FakeDrumKit
    {
        juce::StringArray added;
        int rescans = 0;
        bool AddSamplePathToDatabase (const std::string& path, bool own) noexcept override
        {
            added.add (path);
            EXPECT_FALSE (own);
            return true;
        }
        bool RescanSamplePaths() noexcept override
        {
            ++rescans;
            return true;
        }
    };

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kavi_samples_" + juce::String (juce::Random::getSystemRandom().nextInt()));
    const auto factory = root.getChildFile ("Factory");
    factory.getChildFile ("Samples/Kicks/Deep").createDirectory();
    const auto packs = root.getChildFile ("Soundpacks");
    packs.getChildFile ("PackA/pack.manifest").create();
    packs.getChildFile ("PackA/Ombrelith/Samples/Snares").createDirectory();
    packs.getChildFile ("PackB/pack.manifest").create(); // no "Ombrelith" folder
    packs.getChildFile ("PackC/pack.manifest").create();
    packs.getChildFile ("PackC/Ombrelith").createDirectory(); // no "Samples"

    FakeSynth synth;
    registerSampleFolders (synth, { factory, root.getChildFile ("Missing") }, packs);
    synth.added.sort (false);
    juce::StringArray expected;
    expected.add (factory.getChildFile ("Samples/Kicks").getFullPathName());
    expected.add (factory.getChildFile ("Samples/Kicks/Deep").getFullPathName());
    expected.add (packs.getChildFile ("PackA/Ombrelith/Samples/Snares").getFullPathName());
    EXPECT_EQ (synth.added, expected);
    EXPECT_EQ (synth.rescans, 1);

    FakeSynth empty;
    registerSampleFolders (empty, {}, root.getChildFile ("NoPacks"));
    EXPECT_TRUE (empty.added.isEmpty());
    EXPECT_EQ (empty.rescans, 1);
    root.deleteRecursively();

    EXPECT_EQ (QUIBB_Soundpacks_GetFilePathFromUID_VST (nullptr, "0123456789abcdef"), nullptr);
}
