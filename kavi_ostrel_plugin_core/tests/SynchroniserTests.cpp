#include "kavi_ostrel_plugin_core/tests/FakeDrumKit.h"
#include <gtest/gtest.h>

#include "tests/support/BareProcessor.h"

#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_ostrel_plugin_core/sync/PluginParameterSynchroniser.h"
#include "kavi_internal_plugins/PluginWrapper.h"
#include "kavi_ostrel_plugin_core/sync/OmbrelithPadsSynchroniser.h"
#include "kavi_internal_plugins/tests/MessagePump.h"

using namespace kavi;

namespace
{
struct CountingListener : juce::AudioProcessorParameter::Listener
{
    int changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool) override {}
};
} // namespace

TEST (ParameterBinding, InvertedSwitchBothWaysWithoutEcho)
{
    BoolParameter host (false, "vodivEnabled", "Audio Effects Enabled", ParameterFlags::notMeta, ParameterFlags::automatable);
    juce::AudioParameterFloat rack (juce::ParameterID ("Master Active", 1), "Master Active", 0.0f, 1.0f, 0.0f);
    CountingListener hostChanges, rackChanges;
    host.addListener (&hostChanges);
    rack.addListener (&rackChanges);

    {
        auto binding = makeInvertedBoolParameterWrapperBinding (host, rack);
        EXPECT_EQ (rack.get(), 1.0f); // host off: the rack runs
        EXPECT_EQ (rackChanges.changes, 1);

        host.setValueNotifyingHost (1.0f);
        EXPECT_EQ (rack.get(), 0.0f);
        EXPECT_EQ (hostChanges.changes, 1); // no echo back into the host
        EXPECT_EQ (rackChanges.changes, 2);

        rack.setValueNotifyingHost (1.0f);
        EXPECT_EQ (host.getIndex(), 0);

        rackChanges.changes = 0;
        host.setValueNotifyingHost (0.0f); // already the rack's value after conversion: not written again
        EXPECT_EQ (rackChanges.changes, 0);
    }

    rack.setValueNotifyingHost (0.0f); // after the binding is gone nothing follows
    EXPECT_EQ (host.getIndex(), 0);
    host.removeListener (&hostChanges);
    rack.removeListener (&rackChanges);
}

TEST (ParameterBinding, EngineMacroNames)
{
    const auto& names = getMacroParamIdsForSynth (PluginType::Ombrelith);
    ASSERT_EQ (names.size(), 48);
    EXPECT_EQ (names[0], "0_Perf1");
    EXPECT_EQ (names[5 * 3 + 1], "5_Perf2");
    EXPECT_EQ (names[47], "F_Perf3");
    EXPECT_EQ (getMacroParamIdsForSynth (PluginType::Quorin2).size(), 5);
    EXPECT_TRUE (getMacroParamIdsForSynth (PluginType::Volume).isEmpty());
}

TEST (PluginParameterSynchroniser, HostVolumeDrivesTheVolumeStage)
{
    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    auto& chain = core.pluginChain;
    ASSERT_TRUE (test::pumpUntil ([&] { return chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending()
                                                && core.stateSynchroniser.getParameterSynchroniser().getNumEffectBindings() > 0; }, 5000));
    // The volume stage and, per rack, X, Y, Z, active and the racks' switch;
    // the engine's sixteen pads with three macros each.
    const auto effectBindings = core.stateSynchroniser.getParameterSynchroniser().getNumEffectBindings();
    EXPECT_EQ (effectBindings, 21u);
    EXPECT_EQ (core.stateSynchroniser.getParameterSynchroniser().getNumSynthBindings(), 48u);

    auto stageParameters = chain.getParametersById (chain.getChainTree().getChild (6), { "Volume" });
    ASSERT_EQ (stageParameters.count ("Volume"), 1u);
    auto* stageVolume = stageParameters["Volume"];

    auto* hostVolume = core.state.parameters.global.volume;
    hostVolume->setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (stageVolume->getValue(), 0.25f);
    stageVolume->setValueNotifyingHost (0.8f);
    EXPECT_FLOAT_EQ (hostVolume->get(), 0.8f);

    // A rebuild drops the bindings and makes them anew with the host's value.
    hostVolume->setValueNotifyingHost (0.5f);
    chain.setSerialisedState (chain.getChainTree().createCopy());
    ASSERT_TRUE (test::pumpUntil ([&] { return chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending()
                                                && core.stateSynchroniser.getParameterSynchroniser().getNumEffectBindings() == effectBindings; }, 5000));
    auto rebuilt = chain.getParametersById (chain.getChainTree().getChild (6), { "Volume" });
    ASSERT_EQ (rebuilt.count ("Volume"), 1u);
    EXPECT_FLOAT_EQ (rebuilt["Volume"]->getValue(), 0.5f);
}

namespace
{
struct KeyFollower : kavi::test::BareProcessor, WantsGlobalKeyInformation
{
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    void setKeyInformation (Scales::Type t, Scales::Root r) override { received.emplace_back ((int) t, (int) r); }
    std::vector<std::pair<int, int>> received;
};
} // namespace

TEST (OstrelStateSynchroniser, HandsTheKeyToKeyAwarePlugins)
{
    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    auto follower = std::make_unique<KeyFollower>();
    auto* key = follower.get();
    core.pluginChain.getGraph().addNode (std::make_unique<PluginWrapper> (juce::PluginDescription(), std::move (follower)));

    auto& root = *core.state.parameters.global.root;
    root.setValueNotifyingHost (root.convertTo0to1 (7.0f));
    ASSERT_FALSE (key->received.empty());
    EXPECT_EQ (key->received.back(), std::make_pair (1, 7)); // unchanged scale (Minor) with the new root
}

TEST (OstrelStateSynchroniser, EditsCloserThanHalfASecondFormOneUndoStep)
{
    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    test::pumpFor (600);
    core.undoManager.clearUndoHistory();
    test::pumpFor (600);

    juce::ValueTree tree ("Edits");
    for (int i = 1; i <= 3; ++i)
    {
        tree.setProperty ("value", i, &core.undoManager);
        test::pumpFor (200);
    }
    test::pumpFor (700);
    tree.setProperty ("value", 4, &core.undoManager);

    core.undoManager.undo();
    EXPECT_EQ ((int) tree["value"], 3);
    core.undoManager.undo();
    EXPECT_FALSE (tree.hasProperty ("value"));
}

TEST (OmbrelithPadsSynchroniser, PadPresetsGoToTheEngineAndKitsComeBack)
{
    struct FakeEngine : test::FakeDrumKit
    {
        std::vector<std::pair<std::string, int>> loads;
        int uidReads = 0;
        bool LoadPad (const std::string& path, int pad, bool) noexcept override { loads.emplace_back (path, pad); return pad < 16; }
        std::string GetUUIDOfPad (int) noexcept override { ++uidReads; return "0123456789abcdef0123456789abcdef"; }
    } engine;

    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    // A pad state and synth state of their own, so that the instance's own pads synchroniser stays out.
    DrumPad::State pads (core.state.parameters.drumsSynth.parts);
    SynthState synthState (core.synthChainArranger, core.soundLibrary);
    OmbrelithPadsSynchroniser synchroniser (core.soundLibrary, core.pluginChain, synthState, pads, [&] { return &engine; });
    EXPECT_EQ (synchroniser.getSynthProcessor(), nullptr); // the engine is not built yet

    Preset snare ("00000000000000000000000000000003", {});
    snare.type = PluginType::Ombrelith;
    snare.file = juce::File ("/presets/snare.Ombrelith_single");
    pads.setPadPreset (3, snare);
    ASSERT_EQ (engine.loads.size(), 1u);
    EXPECT_EQ (engine.loads[0], std::make_pair (std::string ("/presets/snare.Ombrelith_single"), 3));

    pads.onPadPresetChanged (16, snare);
    pads.onPadPresetChanged (-1, snare);
    EXPECT_EQ (engine.loads.size(), 1u);

    synthState.synthPresetChanged ("kit-1");
    synthState.synthPresetChanged ("kit-2");
    test::pumpUntil ([&] { return engine.uidReads >= 16; }, 1000);
    test::pumpFor (20);
    EXPECT_EQ (engine.uidReads, 16);
    EXPECT_EQ (engine.loads.size(), 1u); // nothing echoed back into the engine
    EXPECT_EQ (pads.pads[3].preset.type, PluginType::None); // the library knows no such uid
}
