#include <gtest/gtest.h>

#include "tests/support/BareProcessor.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_CUBELS_controllers/programs/LiveCubelProgram.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/hooks/AudioHooks.h"
#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/playhead/PlayHeads.h"
#include "kavi_ostrel_plugin_core/processor/ChainLayout.h"
#include "kavi_internal_plugins/tests/MessagePump.h"

#include <atomic>
#include <thread>

using namespace kavi;

namespace
{
/** A bare processor that the parameters register with. */
using kavi::test::BareProcessor;

struct ParametersFixture : testing::Test
{
    BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };

    juce::String idAt (int index) const
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
    }
};
} // namespace

TEST (Identifiers, SharedTextsAndTables)
{
    EXPECT_EQ (ids::OstrelState::typeId, gui::ids::GUIState::typeId);
    EXPECT_EQ (getAssignmentIds().at (CubelsAssignmentState::AssignmentType::liveCubel).toString(), "liveCubel");
    EXPECT_EQ (getAssignmentIds().at (CubelsAssignmentState::AssignmentType::grooveGenControl).toString(), "grooveGenControl");
    EXPECT_EQ (getAssignmentIds().at (CubelsAssignmentState::AssignmentType::argeggiatorControl).toString(), "argeggiatorControl");
    EXPECT_TRUE (OstrelTooltipCopy::vodivViewTabs.endsWith ("single slot "));
    EXPECT_TRUE (OstrelTooltipCopy::hardwareHideMode.contains ("connect Cubel"));
    EXPECT_EQ (AppNameLabels::appNamePrefix, "KAVI KELVANE");
    EXPECT_EQ (LiveCubelProgram::dimmingColour.getARGB(), 0xE8000000u);
}

TEST (ChainLayout, DefaultChainAndPluginsConfig)
{
    EXPECT_EQ (ChainLayout::getDefaultChainLayout(),
               (std::vector<PluginType> { PluginType::MidiInspector, PluginType::Ombrelith, PluginType::Vodiv, PluginType::Vodiv,
                                          PluginType::Vodiv, PluginType::Vodiv, PluginType::Volume }));
    const auto config = PluginsConfig::makeForThisProduct();
    EXPECT_EQ (config.synthTypes, std::vector<PluginType> { PluginType::Ombrelith });
    EXPECT_EQ (config.midiEffectTypes, std::vector<PluginType> { PluginType::MidiInspector });
    EXPECT_EQ (config.audioEffectTypes, (std::vector<PluginType> { PluginType::Volume, PluginType::Vodiv }));
    EXPECT_EQ (config.synthType, PluginType::Ombrelith);
}

TEST_F (ParametersFixture, OrderGroupsAndFlags)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 77);
    EXPECT_EQ (idAt (0), "synthEnabled");
    EXPECT_EQ (idAt (1), "synthDrumPart1Macro1");
    EXPECT_EQ (idAt (48), "synthDrumPart16Macro3");
    EXPECT_EQ (idAt (49), "vodivEnabled");
    EXPECT_EQ (idAt (50), "vodiv1x");
    EXPECT_EQ (idAt (53), "vodiv1active");
    EXPECT_EQ (idAt (65), "vodiv4active");
    EXPECT_EQ (idAt (66), "bpm");
    EXPECT_EQ (idAt (68), "voLume");
    EXPECT_EQ (idAt (76), "mpeEnabled");
    EXPECT_EQ (all[48]->getName (100), "Synth Drum Part 16 Macro 3");
    EXPECT_EQ (all[51]->getName (100), "Audio Effects 1 Y");

    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);
    EXPECT_EQ (groups[0]->getID(), "SynthParamGroup");
    EXPECT_EQ (groups[1]->getID(), "AudioEffects");
    EXPECT_EQ (groups[2]->getID(), "GlobalParamGroup");
    EXPECT_EQ (groups[2]->getName(), "Global");

    for (auto* p : { (juce::AudioProcessorParameter*) parameters.global.scale, (juce::AudioProcessorParameter*) parameters.global.root,
                     (juce::AudioProcessorParameter*) parameters.global.autoFilterByHardware,
                     (juce::AudioProcessorParameter*) parameters.global.mpeNumberOfChannels,
                     (juce::AudioProcessorParameter*) parameters.global.mpeEnabled })
        EXPECT_FALSE (p->isAutomatable()) << p->getName (100);
    EXPECT_TRUE (parameters.global.bpm->isAutomatable());
    EXPECT_TRUE (parameters.global.midiFirstChannel->isMetaParameter());
    EXPECT_TRUE (parameters.global.midiLastChannel->isMetaParameter());
    EXPECT_FALSE (parameters.global.mpeNumberOfChannels->isMetaParameter());
    EXPECT_TRUE (parameters.vodiv.vodivEnabled->isBoolean());
}

TEST_F (ParametersFixture, DefaultsInTheStateTree)
{
    const auto state = parameters.valueTreeState.copyState();
    EXPECT_EQ (state.getType(), ids::ParameterState);
    auto value = [&] (const char* id) { return (double) state.getChildWithProperty ("id", id)["value"]; };
    EXPECT_DOUBLE_EQ (value ("bpm"), 120.0);
    EXPECT_DOUBLE_EQ (value ("syncToHost"), 1.0);
    EXPECT_NEAR (value ("voLume"), 0.66048, 1e-6);
    EXPECT_DOUBLE_EQ (value ("scale"), 1.0);
    EXPECT_DOUBLE_EQ (value ("root"), 0.0);
    EXPECT_DOUBLE_EQ (value ("mpeNumberOfChannels"), 15.0);
    EXPECT_DOUBLE_EQ (value ("midiLastChannel"), 16.0);
    EXPECT_DOUBLE_EQ (value ("mpeEnabled"), 1.0);
    EXPECT_DOUBLE_EQ (value ("synthEnabled"), 1.0);
    EXPECT_DOUBLE_EQ (value ("vodivEnabled"), 0.0);
    EXPECT_DOUBLE_EQ (value ("vodiv3active"), 0.0);
    EXPECT_DOUBLE_EQ (value ("synthDrumPart7Macro2"), 0.0);
}

TEST_F (ParametersFixture, SavingOffTheMessageThreadLeavesTheLiveTreeAlone)
{
    // A host saves on a thread of its own: the parameters' tree, its undo
    // history and its listeners belong to the message thread (this one).
    struct OffThreadChanges : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++count;
        }
        std::atomic<int> count { 0 };
    } offThread;
    auto& state = parameters.valueTreeState.state;
    state.addListener (&offThread);

    auto* bpm = parameters.global.bpm;
    bpm->setValueNotifyingHost (bpm->convertTo0to1 (133.0f));
    undoManager.clearUndoHistory();

    juce::ValueTree saved;
    std::thread host ([&] { saved = parameters.copyStateForSaving(); });
    host.join();
    EXPECT_EQ (offThread.count.load(), 0);
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_DOUBLE_EQ ((double) saved.getChildWithProperty ("id", "bpm")["value"], 133.0);

    // The same bytes as the message thread's own copy.
    juce::MemoryOutputStream offThreadBytes, messageThreadBytes;
    saved.writeToStream (offThreadBytes);
    parameters.copyStateForSaving().writeToStream (messageThreadBytes);
    EXPECT_EQ (offThreadBytes.getMemoryBlock(), messageThreadBytes.getMemoryBlock());
    state.removeListener (&offThread);
}

TEST_F (ParametersFixture, Texts)
{
    const struct { float value; const char* text; } volumes[] = {
        { 0.0f, "-\xe2\x88\x9e dB" }, { 1.0f, "+6.0 dB" }, { 0.75f, "+1.7 dB" }, { 0.5f, "-3.5 dB" }, { 0.25f, "-11.2 dB" }, { 1.5f, "+6.0 dB" },
    };
    for (const auto& c : volumes)
        EXPECT_EQ (params::volumeStringify (c.value, 0), juce::String (juce::CharPointer_UTF8 (c.text))) << c.value;

    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameters.global.bpm)->getText (parameters.global.bpm->convertTo0to1 (98.76f), 100), "98.8");
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameters.global.mpeNumberOfChannels)->getText (parameters.global.mpeNumberOfChannels->convertTo0to1 (7.0f), 100), "7");
    auto* macro = parameters.drumsSynth.parts[0].macros[0];
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (macro)->getText (macro->convertTo0to1 (37.0f), 100), "37%");
    EXPECT_EQ (parameters.global.mpeZoneType->getCurrentChoiceName(), "Lower");
    EXPECT_EQ (parameters.global.syncToHost->getCurrentChoiceName(), "On");
    EXPECT_EQ (MPEConfiguration::zoneTypeAsString (static_cast<MPEConfiguration::ZoneType> (2)), "");
}

TEST_F (ParametersFixture, LatchCountsHolders)
{
    auto& slot = parameters.vodiv.instances[1];
    slot.setLatchActive (true);
    slot.setLatchActive (true);
    slot.setLatchActive (false);
    EXPECT_TRUE (slot.active->isOn());
    slot.setLatchActive (false);
    EXPECT_FALSE (slot.active->isOn());
    slot.setLatchActive (false);
    EXPECT_EQ (slot.activeHolds, 0);
    EXPECT_FALSE (slot.active->isOn());
}

TEST_F (ParametersFixture, InternalTransportAndPlayHeadChoice)
{
    KelvanePlayHead playHead (processor, parameters);
    auto& transport = playHead.internalTransport;

    for (auto [ppq, barStart] : { std::pair { 9.5, 8.0 }, { 8.0, 8.0 }, { 0.0, 0.0 } })
    {
        transport.ppqPosition = ppq;
        EXPECT_DOUBLE_EQ (*transport.getPosition()->getPpqPositionOfLastBarStart(), barStart);
    }

    transport.timeInSamples = 44100;
    EXPECT_DOUBLE_EQ (*transport.getPosition()->getTimeInSeconds(), 1.0);

    playHead.transportPlay (true); // no host play head: the internal transport
    EXPECT_TRUE (transport.playing.load());
    playHead.transportRewind();
    EXPECT_EQ (transport.timeInSamples, 0);
    EXPECT_TRUE (transport.playing.load());

    const auto position = playHead.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_TRUE (position->getIsPlaying());

    // Switching host sync off copies the tempo parameter at once.
    parameters.global.bpm->setValueNotifyingHost (parameters.global.bpm->convertTo0to1 (90.0f));
    transport.bpm = 133.0;
    parameters.global.syncToHost->setValueNotifyingHost (0.0f);
    EXPECT_NEAR (transport.bpm.load(), 90.0, 1e-3);
}

TEST (AudioHooks, PublishesOnlyWhileLevelsMove)
{
    AudioHooks hooks;
    std::vector<std::pair<float, float>> seen;
    ScopedConnection c = hooks.levelsChanged.connect ([&] (float l, float r) { seen.emplace_back (l, r); });

    hooks.setLevels (0.5f, 0.25f);
    EXPECT_TRUE (hooks.isPublishing());
    test::pumpUntil ([&] { return ! seen.empty(); }, 500);
    ASSERT_FALSE (seen.empty());
    EXPECT_EQ (seen.back(), std::make_pair (0.5f, 0.25f));

    hooks.setLevels (0.0f, 0.0f);
    hooks.setLevels (0.0f, 0.0f);
    EXPECT_FALSE (hooks.isPublishing());

    hooks.setLevels (std::nanf (""), 0.0f);
    hooks.setLevels (std::nanf (""), 0.0f);
    EXPECT_TRUE (hooks.isPublishing());
}

TEST (MidiPanic, FortyEightMessagesInOrder)
{
    std::vector<juce::MidiMessage> messages;
    MidiPanic::forEachMidiPanicMessage (1.5, [&] (const juce::MidiMessage& m) { messages.push_back (m); });
    ASSERT_EQ (messages.size(), 48u);
    EXPECT_EQ (messages[0].getChannel(), 1);
    EXPECT_EQ (messages[0].getControllerNumber(), 123);
    EXPECT_EQ (messages[1].getControllerNumber(), 120);
    EXPECT_EQ (messages[2].getControllerNumber(), 121);
    EXPECT_EQ (messages[47].getChannel(), 16);
    EXPECT_DOUBLE_EQ (messages[47].getTimeStamp(), 1.5);

    juce::MidiMessageCollector collector;
    collector.reset (48000.0);
    MidiPanic panic (collector);
    panic.sampleRate = 48000.0;
    panic.sendMidiPanic();
    juce::MidiBuffer block;
    collector.removeNextBlockOfMessages (block, 512);
    EXPECT_EQ (block.getNumEvents(), 48);
}
