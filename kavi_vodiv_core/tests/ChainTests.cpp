#include "RackFixture.h"

using namespace kavi;
using namespace kavi::vodiv;
using namespace kavi::vodiv::test;

namespace
{
std::vector<juce::uint32> slotIds (AudioProcessorChain& chain)
{
    std::vector<juce::uint32> ids;
    for (auto& slot : chain.getSlots())
        ids.push_back (slot.second.uid);
    return ids;
}

std::vector<juce::String> slotNames (AudioProcessorChain& chain)
{
    std::vector<juce::String> names;
    for (auto& slot : chain.getSlots())
        names.push_back (slot.first->getName());
    return names;
}

void processGain (GainEffect& gain, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    gain.processBlock (buffer, midi);
}
} // namespace

TEST (VodivChain, ReconstructWiresASerialStereoChain)
{
    AudioProcessorChain chain (nullptr);
    chain.rebuildGraph();
    EXPECT_EQ (chain.getGraph().getConnections().size(), 2u);

    int rebuilt = 0;
    auto c = chain.onRebuilt.connect ([&] (AudioProcessorChain&) { ++rebuilt; });
    chain.replaceSlots ({ slotOf (Effect::Kind::compressor), slotOf (Effect::Kind::delay), slotOf (Effect::Kind::beatRepeat) });
    EXPECT_EQ (rebuilt, 1);
    ASSERT_EQ (chain.getSlots().size(), 3u);
    EXPECT_EQ (slotNames (chain), (std::vector<juce::String> { "kaviCompressor", "kaviDelay", "kaviBeatRepeat" }));
    EXPECT_EQ (chain.getGraph().getConnections().size(), 8u);
    for (auto id : slotIds (chain))
        EXPECT_NE (id, 0u);
    EXPECT_TRUE (chain.getGraph().isConnected (chain.getInputNodeId(), chain.getSlots()[0].second));
    EXPECT_TRUE (chain.getGraph().isConnected (chain.getSlots()[2].second, chain.getOutputNodeId()));

    // An empty list removes every slot, last first, and joins input to output.
    std::vector<juce::uint32> removed;
    auto r = chain.onNodeRemoved.connect ([&] (NodeID id) { removed.push_back (id.uid); });
    const auto before = slotIds (chain);
    chain.replaceSlots ({});
    EXPECT_EQ (removed, (std::vector<juce::uint32> { before[2], before[1], before[0] }));
    EXPECT_TRUE (chain.getSlots().empty());
    EXPECT_TRUE (chain.getGraph().isConnected (chain.getInputNodeId(), chain.getOutputNodeId()));
    EXPECT_EQ (chain.getGraph().getConnections().size(), 2u);
}

TEST (VodivChain, UndoingAReconstructionPutsBackTheSameSlots)
{
    juce::UndoManager undo;
    AudioProcessorChain chain (&undo);
    chain.rebuildGraph();

    undo.beginNewTransaction();
    chain.replaceSlots ({ slotOf (Effect::Kind::filter), slotOf (Effect::Kind::reverb) });
    const auto ids = slotIds (chain);
    auto& filter = *chain.getSlots()[0].first;
    setPlain (*filter.getEffect().getModProcessorParameters().getParameter ("resonance"), 0.8f);
    setPlain (filter.getGainProcessor().getGainEffect().getGainParameter(), -6.0f);

    undo.beginNewTransaction();
    chain.replaceSlots ({ slotOf (Effect::Kind::tapeStop) });
    EXPECT_EQ (slotNames (chain), (std::vector<juce::String> { "kaviTapeStop" }));

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (slotNames (chain), (std::vector<juce::String> { "kaviFilter", "kaviReverb" }));
    EXPECT_EQ (slotIds (chain), ids);
    auto& restored = *chain.getSlots()[0].first;
    EXPECT_FLOAT_EQ (restored.getEffect().getModProcessorParameters().getParameter ("resonance")->get(), 0.8f);
    EXPECT_FLOAT_EQ (restored.getGainProcessor().getGainEffect().getGainParameter().get(), -6.0f);
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (slotNames (chain), (std::vector<juce::String> { "kaviTapeStop" }));
}

TEST (VodivChain, BadSlotStatesAreLeftOutOrGivenFreshIds)
{
    AudioProcessorChain chain (nullptr);
    chain.rebuildGraph();
    const auto inputId = chain.getInputNodeId().uid;

    chain.replaceSlots ({ slotOf (Effect::Kind::delay, 40),
                          slotOf (Effect::Kind::reverb, 40),     // duplicate id
                          slotOf (Effect::Kind::filter, inputId), // the input node's id
                          { "kaviNoSuchEffect", {}, {}, 0 },       // unknown effect
                          { {}, {}, {}, 0 } });
    EXPECT_EQ (slotNames (chain), (std::vector<juce::String> { "kaviDelay", "kaviReverb", "kaviFilter" }));
    const auto ids = slotIds (chain);
    EXPECT_EQ (ids[0], 40u);
    EXPECT_NE (ids[1], 40u);
    EXPECT_NE (ids[2], inputId);
    EXPECT_NE (ids[1], ids[2]);
    EXPECT_EQ (chain.getGraph().getConnections().size(), 8u);
    for (auto id : ids)
        EXPECT_NE (chain.getGraph().getNodeForId (NodeID { id }), nullptr);
}

TEST (VodivGainStage, FollowsItsParameterOncePerSubBlockWithATenMillisecondRamp)
{
    GainEffect gain (nullptr);
    gain.prepareToPlay (44100.0, 512);
    EXPECT_EQ (gain.getGainParameter().getText (0.0f, 0), "-INF dB");
    EXPECT_EQ (gain.getGainParameter().getText (gain.getGainParameter().convertTo0to1 (3.5f), 0), "+3.50 dB");

    // A new stage starts silent and fades in to 0 dB over 441 samples.
    auto b = constantBuffer (1000, 1.0f);
    processGain (gain, b);
    EXPECT_EQ (b.getSample (0, 99), 0.0f);
    EXPECT_GT (b.getSample (0, 300), 0.0f);
    EXPECT_LT (b.getSample (0, 300), 1.0f);
    EXPECT_FLOAT_EQ (b.getSample (1, 999), 1.0f);

    // A change made in the middle of a sub-block is read at the end of the
    // next sub-block's first stretch and then ramps in.
    auto c = constantBuffer (30, 1.0f);
    processGain (gain, c);
    setPlain (gain.getGainParameter(), 12.0f);
    auto d = constantBuffer (1000, 1.0f);
    processGain (gain, d);
    EXPECT_FLOAT_EQ (d.getSample (0, 69), 1.0f);
    EXPECT_FLOAT_EQ (d.getSample (0, 169), 1.0f);
    EXPECT_GT (d.getSample (0, 170), 1.0f);
    EXPECT_LT (d.getSample (0, 170 + 439), std::pow (10.0f, 0.6f));
    EXPECT_NEAR (d.getSample (0, 170 + 441), std::pow (10.0f, 0.6f), 1e-4f);
    EXPECT_NEAR (d.getSample (1, 999), std::pow (10.0f, 0.6f), 1e-4f);

    // 64-sample blocks: still every sample once, parameter read every 100.
    setPlain (gain.getGainParameter(), -100.0f);
    for (int i = 0; i < 20; ++i)
    {
        auto e = constantBuffer (64, 1.0f);
        processGain (gain, e);
    }
    auto f = constantBuffer (64, 1.0f);
    processGain (gain, f);
    EXPECT_EQ (f.getMagnitude (0, 64), 0.0f);
}

TEST (VodivGainStage, StateRoundTripsAndTheSlotStoresItsParts)
{
    GainEffect gain (nullptr);
    setPlain (gain.getGainParameter(), -7.5f);
    juce::MemoryBlock block;
    gain.getStateInformation (block);
    GainEffect other (nullptr);
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (other.getGainParameter().get(), -7.5f);
    other.setStateInformation ("junk", 4); // changes nothing
    EXPECT_FLOAT_EQ (other.getGainParameter().get(), -7.5f);

    ModProcessor slot (Effect::createEffect (Effect::Kind::compressor, nullptr), nullptr);
    EXPECT_EQ (slot.getParameters().size(), 10u);
    EXPECT_EQ (slot.getParameters().front()->paramID, "gain");
    EXPECT_EQ (slot.getBusCount (true), 2);
    juce::MemoryBlock slotBlock;
    slot.getStateInformation (slotBlock);
    auto xml = juce::AudioProcessor::getXmlFromBinary (slotBlock.getData(), (int) slotBlock.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Gain"));
    EXPECT_EQ (xml->getStringAttribute ("Name"), "kaviCompressor");
    ASSERT_NE (xml->getFirstChildElement(), nullptr);
    EXPECT_TRUE (xml->getFirstChildElement()->hasTagName ("gain"));
    juce::MemoryBlock effectBytes;
    ASSERT_TRUE (effectBytes.fromBase64Encoding (xml->getChildByName ("State")->getAllSubText()));
    auto effectXml = juce::parseXML (effectBytes.toString());
    ASSERT_NE (effectXml, nullptr);
    EXPECT_TRUE (effectXml->hasTagName ("kaviCompressor"));

    // Restoring a slot's processor through the host interface leaves it alone.
    setPlain (slot.getGainProcessor().getGainEffect().getGainParameter(), 3.0f);
    slot.setStateInformation (slotBlock.getData(), (int) slotBlock.getSize());
    EXPECT_FLOAT_EQ (slot.getGainProcessor().getGainEffect().getGainParameter().get(), 3.0f);
}
