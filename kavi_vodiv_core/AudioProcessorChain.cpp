#include "kavi_vodiv_core/AudioProcessorChain.h"

#include <set>

namespace kavi::vodiv
{
using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

AudioProcessorChain::AudioProcessorChain (juce::UndoManager* um) : undoManager (um)
{
    graph.setPlayConfigDetails (2, 2, 44100.0, 512);
    inputNodeId = graph.addNode (std::make_unique<IOProcessor> (IOProcessor::audioInputNode))->nodeID;
    outputNodeId = graph.addNode (std::make_unique<IOProcessor> (IOProcessor::audioOutputNode))->nodeID;
}

AudioProcessorChain::Reconstructor::Reconstructor (AudioProcessorChain& c, std::vector<SlotState> states)
    : chain (c), slotStates (std::move (states))
{
}

bool AudioProcessorChain::Reconstructor::perform()
{
    reconstruct();
    return true;
}

bool AudioProcessorChain::Reconstructor::undo()
{
    reconstruct();
    return true;
}

void AudioProcessorChain::Reconstructor::reconstruct()
{
    auto& slots = chain.slots;
    auto& graph = chain.graph;

    std::vector<SlotState> snapshot;
    snapshot.reserve (slots.size());
    for (auto& [processor, nodeId] : slots)
    {
        auto state = processor->getGainProcessor().getState();
        state.nodeId = nodeId.uid;
        snapshot.push_back (std::move (state));
    }

    while (! slots.empty())
    {
        const auto nodeId = slots.back().second;
        chain.onNodeRemoved (nodeId);
        slots.pop_back();
        graph.removeNode (nodeId);
    }

    std::set<juce::uint32> usedIds { chain.inputNodeId.uid, chain.outputNodeId.uid };
    for (const auto& state : slotStates)
    {
        auto processor = chain.buildSlot (state);
        if (processor == nullptr)
            continue;

        // A stored id that another node already has would make the graph
        // refuse the slot: such a slot gets a new id instead.
        NodeID requested { state.nodeId };
        if (state.nodeId != 0 && usedIds.count (state.nodeId) != 0)
        {
            juce::Logger::writeToLog ("Vodiv: the node id " + juce::String (state.nodeId) + " of a "
                                      + state.effectIdentifier + " slot is already in use; the slot gets a new one");
            requested = {};
        }

        auto* raw = processor.get();
        auto node = graph.addNode (std::move (processor), requested);
        if (node == nullptr)
        {
            juce::Logger::writeToLog ("Vodiv: the graph refused a " + state.effectIdentifier + " slot; it is left out");
            continue;
        }
        usedIds.insert (node->nodeID.uid);
        chain.prepareSlot (*raw);
        slots.emplace_back (raw, node->nodeID);
    }

    slotStates = std::move (snapshot);
    chain.rebuildGraph();
}

std::unique_ptr<ModProcessor> AudioProcessorChain::buildSlot (const SlotState& state) const
{
    const auto kind = Effect::fromIdentifier (state.effectIdentifier);
    if (! kind.has_value())
    {
        juce::Logger::writeToLog ("Vodiv: a slot names no known effect (" + state.effectIdentifier.quoted() + "); it is left out");
        return {};
    }

    auto effect = Effect::createEffect (*kind, undoManager);
    if (effect == nullptr)
        return {};

    auto processor = std::make_unique<ModProcessor> (std::move (effect), undoManager);
    auto& gainProcessor = processor->getGainProcessor();
    if (state.gainState.getTree().isValid())
        gainProcessor.getGainEffect().setState (state.gainState);
    if (state.effectState.getTree().isValid())
        gainProcessor.getEffect().setState (state.effectState);
    return processor;
}

void AudioProcessorChain::replaceSlots (std::vector<SlotState> states)
{
    auto action = std::make_unique<Reconstructor> (*this, std::move (states));
    if (undoManager != nullptr)
        undoManager->perform (action.release());
    else
        action->reconstruct();
}

void AudioProcessorChain::rebuildGraph()
{
    std::vector<NodeID> order { inputNodeId };
    for (auto& slot : slots)
        order.push_back (slot.second);
    order.push_back (outputNodeId);

    for (auto id : order)
        graph.disconnectNode (id);

    for (size_t i = 0; i + 1 < order.size(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            graph.addConnection ({ { order[i], channel }, { order[i + 1], channel } });

    generation.fetch_add (1);
    onRebuilt (*this);
    onChanged();
}

void AudioProcessorChain::prepare (double sampleRate, int blockSize)
{
    graph.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedRate = sampleRate;
    preparedBlockSize = juce::jmax (1, blockSize);
    extraChannels.setSize (maxChannels - 2, preparedBlockSize);
    extraChannels.clear();
    slotMidi.ensureSize (2048);
    for (auto& [slot, nodeId] : slots)
        prepareSlot (*slot);
}

void AudioProcessorChain::prepareSlot (ModProcessor& slot)
{
    if (preparedBlockSize <= 0)
        return;
    slot.setRateAndBufferSizeDetails (preparedRate, preparedBlockSize);
    slot.prepareToPlay (preparedRate, preparedBlockSize);
}

void AudioProcessorChain::release()
{
    for (auto& [slot, nodeId] : slots)
        slot->releaseResources();
}

void AudioProcessorChain::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int capacity = extraChannels.getNumSamples();
    const int total = buffer.getNumSamples();
    if (capacity == 0 || buffer.getNumChannels() < 2)
        return; // never prepared
    auto* playHead = graph.getPlayHead();
    for (int start = 0; start < total; start += capacity)
    {
        const int n = juce::jmin (capacity, total - start);
        bool silent = false; // what the slot before wrote: all zeros
        for (auto& [slot, nodeId] : slots)
        {
            const int channels = juce::jlimit (2, (int) maxChannels,
                                               juce::jmax (slot->getTotalNumInputChannels(), slot->getTotalNumOutputChannels()));
            float* pointers[maxChannels] = {};
            pointers[0] = buffer.getWritePointer (0, start);
            pointers[1] = buffer.getWritePointer (1, start);
            for (int c = 2; c < channels; ++c)
            {
                pointers[c] = extraChannels.getWritePointer (c - 2);
                juce::FloatVectorOperations::clear (pointers[c], n);
            }
            juce::AudioBuffer<float> view (pointers, channels, n);
            slotMidi.clear();
            if (slot->getPlayHead() != playHead)
                slot->setPlayHead (playHead); // handed down to the slot's parts only when it changes
            silent = slot->getGainProcessor().processBlock (view, slotMidi, silent);
        }
    }
    midi.clear();
}
} // namespace kavi::vodiv
