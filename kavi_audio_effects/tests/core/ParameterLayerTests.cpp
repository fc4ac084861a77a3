#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/rhythmGate/RhythmGateProcessor.h"
#include "kavi_audio_effects/tests/core/EffectTestSupport.h"
#include "tests/support/BareProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavi
{
namespace
{
struct CountingListener : ModdableParameter::Listener
{
    void moddableParameterChanged (ModdableParameter&) override { ++calls; }
    int calls = 0;
};

std::unique_ptr<ModdableParameter> makeParameter (juce::NormalisableRange<float> range = { 0.0f, 1.0f },
                                                  const juce::String& id = "p", float def = 0.0f)
{
    return std::make_unique<ModdableParameter> (id, "P", "", range, def, nullptr, nullptr);
}

TEST (ModdableParameter, DefaultTextFunctionsAndTruncatedText)
{
    auto p = makeParameter ({ 0.0f, 200.0f });
    EXPECT_EQ (p->getText (p->range.convertTo0to1 (3.0f), 0), "3.00");
    EXPECT_EQ (p->getText (p->range.convertTo0to1 (123.45f), 3), "123");
    EXPECT_EQ (p->getText (p->range.convertTo0to1 (123.45f), 0), "123.45");
    EXPECT_FLOAT_EQ (p->range.convertFrom0to1 (p->getValueForText ("7.5 ms")), 7.5f);
    EXPECT_FLOAT_EQ (p->getValueForText ("500"), 1.0f) << "clamped to the range";
    EXPECT_FLOAT_EQ (p->getValueForText ("no number"), 0.0f);
}

TEST (ModdableParameter, ModulatedValueIsClampedAndSnapped)
{
    auto p = makeParameter ({ 10.0f, 20.0f });
    p->setValue (0.9f);
    p->setModulation (0.3f);
    EXPECT_FLOAT_EQ (p->get(), 20.0f);
    p->setValue (0.1f);
    p->setModulation (-0.3f);
    EXPECT_FLOAT_EQ (p->get(), 10.0f);
    p->setModulation (std::nanf (""));
    EXPECT_FLOAT_EQ (p->get(), 10.0f) << "a sum that is not a number reads as the start";

    auto stepped = makeParameter ({ 0.0f, 6.0f, 1.0f });
    stepped->setValue (2.4f / 6.0f);
    EXPECT_FLOAT_EQ (stepped->get(), 2.0f);
    stepped->setValue (2.5f / 6.0f);
    EXPECT_FLOAT_EQ (stepped->get(), 3.0f);
}

TEST (ModdableParameter, NotifiesOnEverySetValueButOnlyOnChangedModulation)
{
    auto p = makeParameter();
    CountingListener listener;
    p->getListeners().add (listener);
    p->getListeners().add (listener);
    EXPECT_EQ (p->getListeners().size(), 1);

    p->setValue (p->getValue());
    EXPECT_EQ (listener.calls, 1);
    p->setModulation (0.0f);
    EXPECT_EQ (listener.calls, 1) << "unchanged offset";
    p->setModulation (0.25f);
    EXPECT_EQ (listener.calls, 2);

    p->getListeners().remove (listener);
    p->setValue (0.5f);
    EXPECT_EQ (listener.calls, 2);
}

// A notification that arrives while the listener list is taken (here: from
// within a listener) is not lost and does not wait: the holder delivers it
// once it lets go of the list.
TEST (ModdableParameter, NotificationWhileListIsBusyIsDeliveredAfterwards)
{
    auto p = makeParameter();
    struct Reentrant : ModdableParameter::Listener
    {
        void moddableParameterChanged (ModdableParameter& parameter) override
        {
            if (++calls == 1)
                parameter.setModulation (0.5f);
        }
        int calls = 0;
    } listener;

    p->getListeners().add (listener);
    p->setValue (0.2f);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_FLOAT_EQ (p->getModulation(), 0.5f);
}

TEST (ModdableParameter, ConcurrentModulationAndListenerChangesLoseNoNotification)
{
    auto p = makeParameter();
    CountingListener flag, other;
    p->getListeners().add (flag);

    std::atomic<bool> stop { false };
    std::thread editor ([&]
    {
        while (! stop.load())
        {
            p->getListeners().add (other);
            p->getListeners().remove (other);
        }
    });

    int changes = 0;
    for (int i = 0; i < 20000; ++i, ++changes)
        p->setModulation ((float) (i % 100) / 100.0f + 0.001f);
    stop = true;
    editor.join();

    EXPECT_GT (flag.calls, 0);
    EXPECT_LE (flag.calls, changes);
    const auto before = flag.calls;
    p->setModulation (0.9999f);
    EXPECT_EQ (flag.calls, before + 1);
}

//==============================================================================
struct ManagerFixture : ::testing::Test
{
    ManagerFixture()
    {
        ModdableParameterManager::ParameterList list;
        list.push_back (makeParameter ({ 0.0f, 10.0f }, "a", 1.0f));
        list.push_back (makeParameter ({ 0.0f, 10.0f }, "b", 2.0f));
        manager = std::make_unique<ModdableParameterManager> (processor, nullptr, "test", std::move (list));
        manager->getParameter ("a")->getListeners().add (listenerA);
    }

    ~ManagerFixture() override { manager->getParameter ("a")->getListeners().remove (listenerA); }

    float plain (const char* id) const
    {
        auto* p = manager->getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    static juce::ValueTree param (const juce::var& id, const juce::var& value)
    {
        juce::ValueTree child ("PARAM");
        if (! id.isVoid())
            child.setProperty ("id", id, nullptr);
        if (! value.isVoid())
            child.setProperty ("value", value, nullptr);
        return child;
    }

    static juce::ValueTree stored (std::initializer_list<juce::ValueTree> children)
    {
        juce::ValueTree tree ("test");
        for (auto c : children)
            tree.appendChild (c, nullptr);
        return tree;
    }

    test::BareProcessor processor;
    std::unique_ptr<ModdableParameterManager> manager;
    CountingListener listenerA;
};

TEST_F (ManagerFixture, StoredChildrenAreAppliedByIdSkippingBrokenOnes)
{
    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        float a, b;
    };
    const juce::var none;
    const Case cases[] = {
        { "complete", stored ({ param ("a", 5.0f), param ("b", 6.0f) }), 5.0f, 6.0f },
        { "missing value first", stored ({ param ("a", none), param ("b", 6.0f) }), 1.0f, 6.0f },
        { "missing id first", stored ({ param (none, 3.0f), param ("a", 4.0f) }), 4.0f, 2.0f },
        { "unknown id", stored ({ param ("zz", 3.0f), param ("b", 7.0f) }), 1.0f, 7.0f },
        { "value not a number", stored ({ param ("a", "nan"), param ("b", 8.0f) }), 1.0f, 8.0f },
        { "value as text", stored ({ param ("a", "2.5") }), 2.5f, 2.0f },
    };

    for (const auto& c : cases)
    {
        ModdableParameterManager::StoredState::fromStoredData (stored ({ param ("a", 1.0f), param ("b", 2.0f) }))
            .install (*manager, {});
        ModdableParameterManager::StoredState::fromStoredData (c.tree).install (*manager, {});
        EXPECT_FLOAT_EQ (plain ("a"), c.a) << c.what;
        EXPECT_FLOAT_EQ (plain ("b"), c.b) << c.what;
    }
}

TEST_F (ManagerFixture, UnchangedStoredValueNotifiesNobody)
{
    ModdableParameterManager::StoredState::fromStoredData (stored ({ param ("a", 1.0f) })).install (*manager, {});
    EXPECT_EQ (listenerA.calls, 0);
    ModdableParameterManager::StoredState::fromStoredData (stored ({ param ("a", 3.0f) })).install (*manager, {});
    EXPECT_EQ (listenerA.calls, 1);
}

TEST_F (ManagerFixture, UpgradeRunsOnStoredDataOnly)
{
    const ModdableParameterManager::Upgrade upgrade = [] (juce::ValueTree) { return stored ({ param ("a", 9.0f) }); };

    ModdableParameterManager::StoredState::fromStoredData (stored ({ param ("a", 5.0f) })).install (*manager, upgrade);
    EXPECT_FLOAT_EQ (plain ("a"), 9.0f);

    ModdableParameterManager::StoredState::fromLiveState (stored ({ param ("a", 4.0f) })).install (*manager, upgrade);
    EXPECT_FLOAT_EQ (plain ("a"), 4.0f);
    EXPECT_FLOAT_EQ (plain ("b"), 2.0f) << "a parameter the live tree lacks gets its default";
    EXPECT_TRUE (manager->getValueTreeState().state.getChildWithProperty ("id", "b").isValid());
}

TEST_F (ManagerFixture, FlushWritesValuesSetWithoutHostNotification)
{
    manager->getParameter ("b")->setValue (0.7f);
    manager->flushState();
    const auto child = manager->getValueTreeState().state.getChildWithProperty ("id", "b");
    EXPECT_FLOAT_EQ ((float) child.getProperty ("value"), 7.0f);
}

//==============================================================================
enum class TestKind
{
    first,
    second,
    missing,
    count
};

const juce::String& testKey (TestKind kind)
{
    static const juce::String keys[] { "a", "b", "none" };
    return keys[(int) kind];
}

TEST (EffectParameters, FlagsFollowChangesAndCallbacksLeaveWithTheSet)
{
    test::BareProcessor processor;
    ModdableParameterManager::ParameterList list;
    list.push_back (makeParameter ({ 0.0f, 10.0f }, "a", 1.0f));
    list.push_back (makeParameter ({ 0.0f, 10.0f }, "b", 2.0f));
    auto* a = list[0].get();

    auto set = std::make_unique<effects::Parameters<TestKind>> (
        processor, nullptr, "test", std::move (list),
        std::vector<TestKind> { TestKind::first, TestKind::second, TestKind::missing }, (size_t) TestKind::count, testKey);

    EXPECT_TRUE (set->updateFlags[TestKind::first].load());
    EXPECT_TRUE (set->updateFlags[TestKind::missing].load());
    EXPECT_TRUE (set->consumeAnyUpdateFlag());
    EXPECT_FALSE (set->anyUpdateFlagRaised());

    a->setValue (a->getValue());
    EXPECT_TRUE (set->consumeUpdateFlag (TestKind::first)) << "setValue always raises";
    EXPECT_FALSE (set->updateFlags[TestKind::second].load());

    a->setModulation (0.0f);
    EXPECT_FALSE (set->anyUpdateFlagRaised()) << "unchanged modulation";
    a->setModulation (0.1f);
    EXPECT_TRUE (set->consumeUpdateFlag (TestKind::first));

    EXPECT_FLOAT_EQ (set->getParameterValue (TestKind::second), 2.0f);
    EXPECT_FLOAT_EQ (set->getParameterValue (TestKind::missing), 0.0f);

    EXPECT_EQ (a->getListeners().size(), 1);
    set.reset();
    EXPECT_EQ (a->getListeners().size(), 0);
}

//==============================================================================
TEST (AudioEffectProcessor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, sidechain;
        bool supported;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), Set::stereo(), false },
        { Set::disabled(), Set::stereo(), Set::stereo(), false },
    };

    compressor::PluginProcessor effect;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (effect.isBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (AudioEffectProcessor, StateIsTheParameterTreeAsXml)
{
    compressor::PluginProcessor source;
    test::setPlain (source, "threshold", -30.0f);
    source.getModProcessorParameters().getParameter ("mix")->setValue (0.75f); // without host notification

    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto xml = juce::parseXML (block.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "kaviCompressor");
    EXPECT_EQ (xml->getNumChildElements(), 9);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "attack");

    compressor::PluginProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    for (auto* p : source.getModProcessorParameters().getParameters())
        EXPECT_FLOAT_EQ (test::getPlain (restored, p->paramID), test::getPlain (source, p->paramID)) << p->paramID;

    const auto before = test::getPlain (restored, "threshold");
    restored.setStateInformation (nullptr, 0);
    restored.setStateInformation ("garbage", 7);
    EXPECT_FLOAT_EQ (test::getPlain (restored, "threshold"), before);
}

TEST (AudioEffectProcessor, StateOfAnotherEffectAppliesSharedIdsOnly)
{
    compressor::PluginProcessor source;
    test::setPlain (source, "mix", 0.25f);
    test::setPlain (source, "active", 0.0f);
    test::setPlain (source, "release", 0.9f);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    rhythmGate::PluginProcessor gate;
    gate.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (test::getPlain (gate, "mix"), 0.25f);
    EXPECT_FLOAT_EQ (test::getPlain (gate, "active"), 0.0f);
    EXPECT_FLOAT_EQ (test::getPlain (gate, "release"), 0.9f) << "shared id";
    EXPECT_FLOAT_EQ (test::getPlain (gate, "pattern"), 0.0f);
}

TEST (AudioEffectProcessor, LiveStateMovesBetweenInstancesAndLayoutIsShared)
{
    compressor::PluginProcessor a, b;
    test::setPlain (a, "inputGain", 12.0f);
    a.flushState();
    b.setState (a.getState());
    EXPECT_FLOAT_EQ (test::getPlain (b, "inputGain"), 12.0f);
    EXPECT_EQ (&a.getControlLayout(), &b.getControlLayout());

    // The two instances stay independent afterwards.
    test::setPlain (b, "inputGain", -6.0f);
    b.flushState();
    a.flushState();
    EXPECT_FLOAT_EQ (test::getPlain (a, "inputGain"), 12.0f);
    EXPECT_FLOAT_EQ (test::getPlain (b, "inputGain"), -6.0f);
    EXPECT_FALSE (a.getState().getTree() == b.getState().getTree());
}
} // namespace
} // namespace kavi
