#include "kavi_plugin_chain/PluginChain.h"

#include "kavi_core_framework/state/Base64Text.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_internal_plugins/PluginWrapper.h"

#include <iostream>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace kavi
{
namespace
{
using Node = juce::AudioProcessorGraph::Node;
using Connection = juce::AudioProcessorGraph::Connection;
constexpr int midiChannel = juce::AudioProcessorGraph::midiChannelIndex;

juce::AudioProcessor* unwrap (juce::AudioProcessor* processor)
{
    if (auto* wrapper = dynamic_cast<PluginWrapper*> (processor))
        return wrapper->getWrappedProcessor();
    return processor;
}

/** The plug-in's state bytes: a VST2-hosted instance that keeps program chunks
    gives its bank chunk (at most 128 MB), every other processor its state
    information. */
juce::MemoryBlock readPluginState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&processor))
        if (juce::VSTPluginFormat::getChunkData (instance, block, false))
            return block;

    block.reset();
    processor.getStateInformation (block);
    return block;
}

/** Tells an instance whether the host renders offline. A hosted VST2 engine
    learns the mode when it is switched on; one that is on already is
    switched off and on again, as a host does between renders, so that its
    first block runs in the mode the host renders in (instead of staying
    silent until its own idle tick applies the change). */
void setRenderMode (juce::AudioProcessor& processor, bool nonRealtime)
{
    const bool changed = processor.isNonRealtime() != nonRealtime;
    processor.setNonRealtime (nonRealtime);
    if (! changed)
        return;
    if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&processor))
        if (instance->getPluginDescription().pluginFormatName == juce::VSTPluginFormat::getFormatName())
            instance->reset();
}

/** The entry's "stateData" bytes; nothing when it has none or they do not decode. */
std::optional<juce::MemoryBlock> decodeStateData (const juce::ValueTree& entry)
{
    const auto text = entry.getProperty (ids::PluginGraph::stateData).toString();
    if (text.isEmpty())
        return std::nullopt;

    auto block = Base64Text::decode (text);
    if (! block || block->getSize() == 0)
        return std::nullopt;
    return block;
}

void writePluginState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    const auto size = static_cast<int> (block.getSize());
    if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&processor))
        if (juce::VSTPluginFormat::setChunkData (instance, block.getData(), size, false))
            return;

    processor.setStateInformation (block.getData(), size);
}
} // namespace

//==============================================================================
PluginChain::PluginChain (std::unique_ptr<juce::AudioProcessorGraph> g, juce::Array<juce::AudioPluginFormat*> formats)
    : graph (g.release(), true)
{
    for (auto* format : formats)
        formatManager.addFormat (format);

    chainTree.addListener (this);
    graph->setPlayConfigDetails (2, 2, 44100.0, 128);
}

PluginChain::~PluginChain()
{
    masterReference.clear();
    cancelPendingUpdate();
    chainTree.removeListener (this);
}

//==============================================================================
void PluginChain::requestUpdate (BuildState newState)
{
    buildState.exchange (newState);
    triggerAsyncUpdate();
}

void PluginChain::enterAwaitingState (const juce::ValueTree& entry)
{
    treesAwaitingState.addIfNotAlreadyThere (entry);
}

void PluginChain::setSerialisedState (juce::ValueTree newTree)
{
    const auto state = buildState.load();
    if (state == building || state == connectPending)
    {
        deferredTree = newTree;
        return;
    }

    deferredTree = {};

    {
        // A tree from elsewhere (a restored state) carries node IDs that name
        // no node of ours, or another entry's: they go until its entries'
        // instances exist, so that a save in the meantime keeps each entry's
        // stored state instead of reading another plug-in's.
        const juce::ScopedLock sl (nodeLock);
        const bool sameTree = newTree == chainTree;
        chainTree = newTree; // the chain's and the view's listening move with it
        if (! sameTree)
            for (auto child : chainTree)
                child.removeProperty (ids::PluginGraph::graphNodeId, nullptr);
    }

    rebuildPending = true;
    requestUpdate (building);
}

void PluginChain::applyDeferredTree()
{
    auto tree = deferredTree;
    buildState.exchange (idle);
    setSerialisedState (tree);
}

void PluginChain::setIONodes (bool audioInput, bool audioOutput, bool midiInput, bool midiOutput)
{
    if (audioInput == wantAudioInput && audioOutput == wantAudioOutput && midiInput == wantMidiInput
        && midiOutput == wantMidiOutput)
        return;

    wantAudioInput = audioInput;
    wantAudioOutput = audioOutput;
    wantMidiInput = midiInput;
    wantMidiOutput = midiOutput;

    if (chainTree.isValid())
        setSerialisedState (chainTree);
}

void PluginChain::prepareToPlay (double sampleRate, int blockSize)
{
    changeGraphSettings ([this, sampleRate, blockSize] { graph->prepareToPlay (sampleRate, blockSize); });
}

void PluginChain::releaseResources()
{
    changeGraphSettings ([this] { graph->releaseResources(); });
}

template <typename Change>
void PluginChain::changeGraphSettings (Change&& change)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        // The graph prepares or releases its instances right here; blocks
        // (which wait for nothing on this thread) stay silent meanwhile.
        const juce::ScopedLock sl (graph->getCallbackLock());
        change();
        return;
    }

    // Here the graph only queues its update for the message thread, which
    // then releases and prepares the instances without the callback lock;
    // the message thread's own changes of the graph may also apply the new
    // settings before that. Blocks stay silent from now until a message
    // posted after the graph's update has arrived.
    const auto ticket = ++settingsRequested;
    {
        const juce::ScopedLock sl (graph->getCallbackLock());
        change();
    }
    const bool posted = juce::MessageManager::callAsync ([applied = settingsApplied, ticket] {
        // Tickets arrive in order; one from before a later change on this
        // thread never counts as that change.
        auto seen = applied->load();
        while (ticket - seen < 0x80000000u && ! applied->compare_exchange_weak (seen, ticket)) {}
    });
    if (! posted)
        juce::Logger::writeToLog ("Kavi Kelvane Rodev: no message loop to apply the new audio settings; the chain stays silent");
}

void PluginChain::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.addIfNotAlreadyThere (listener);
    if (buildState.load() == connected)
        listener->pluginChainWasRebuilt (*this);
}

void PluginChain::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
void PluginChain::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != ids::PluginGraph::stateData)
        return;

    const auto state = buildState.load();
    if (state == building || state == connectPending)
        enterAwaitingState (tree);
    else
        setPluginState (tree);
}

void PluginChain::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A node ID carried in from elsewhere names no node of ours, or another
    // entry's: the entry gets its own when its instance is added.
    {
        const juce::ScopedLock sl (nodeLock);
        child.removeProperty (ids::PluginGraph::graphNodeId, nullptr);
    }

    // A rebuild of the whole tree is on its way and builds this child too;
    // dropping it would lose the tree it was asked for.
    if (rebuildPending)
        return;

    ++outstandingCreations;
    buildState.exchange (building);
    cancelPendingUpdate();
    enterAwaitingState (child);
    buildPluginForValueTree (child);
}

void PluginChain::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    const auto type = PluginTypeHelpers::getFromIdentifier (child.getType()).type;
    const auto description = getPluginFormatType (type).description;
    callListeners ([&] (Listener& l) { l.pluginChainWillDeleteNode (description); });

    if (child.hasProperty (ids::PluginGraph::graphNodeId))
    {
        const juce::ScopedLock sl (nodeLock);
        if (auto* node = getNodeForTree (child))
            graph->removeNode (node);
    }

    treesAwaitingState.removeAllInstancesOf (child);

    if (buildState.load() == connected)
        requestUpdate (connectPending);
}

void PluginChain::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    if (rebuildPending)
        return; // the rebuild wires the new order anyway

    requestUpdate (connectPending);
}

void PluginChain::handleAsyncUpdate()
{
    if (buildState.load() == connectPending)
    {
        connectGraphNow();
        return;
    }

    rebuildGraph();
}

//==============================================================================
void PluginChain::rebuildGraph()
{
    rebuildPending = false;

    if (deferredTree.isValid())
    {
        applyDeferredTree();
        return;
    }

    callListeners ([this] (Listener& l) { l.pluginChainWillBeRebuilt (chainTree); });

    const int numChildren = chainTree.isValid() ? chainTree.getNumChildren() : 0;
    outstandingCreations = numChildren;
    buildState.exchange (numChildren > 0 ? building : idle);
    treesAwaitingState.clear();

    {
        const juce::ScopedLock sl (nodeLock);
        graph->suspendProcessing (true);
        graph->clear();
        graph->suspendProcessing (false);

        // Every node is gone, and so is every ID an entry carried (restored
        // ones included): an entry names a node again once its instance exists.
        for (auto child : chainTree)
            child.removeProperty (ids::PluginGraph::graphNodeId, nullptr);
    }

    audioInputNodeId = audioOutputNodeId = midiInputNodeId = midiOutputNodeId = {};

    if (numChildren == 0)
    {
        connectGraphNow();
        return;
    }

    for (auto child : chainTree)
    {
        enterAwaitingState (child);
        buildPluginForValueTree (child);
    }
}

void PluginChain::buildPluginForValueTree (juce::ValueTree entry)
{
    const auto description = getPluginDescriptionFromState (entry);

    double sampleRate;
    int blockSize;
    {
        const juce::ScopedLock sl (graph->getCallbackLock());
        sampleRate = graph->getSampleRate();
        blockSize = graph->getBlockSize();
    }

    juce::WeakReference<PluginChain> weakThis (this);
    const int numInputs = description.numInputChannels;
    const int numOutputs = description.numOutputChannels;

    formatManager.createPluginInstanceAsync (
        description, sampleRate, blockSize,
        [weakThis, entry, numInputs, numOutputs] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error) {
            if (auto* chain = weakThis.get())
                chain->creationCompleted (std::move (instance), error, entry, numInputs, numOutputs);
        });
}

void PluginChain::creationCompleted (std::unique_ptr<juce::AudioPluginInstance> instance,
                                     const juce::String& error,
                                     juce::ValueTree entry,
                                     int numInputs,
                                     int numOutputs)
{
    --outstandingCreations;

    if (instance == nullptr)
    {
        std::cout << "Failed to create plugin : " << error << std::endl;
    }
    else if (entry.isAChildOf (chainTree))
    {
        {
            const juce::ScopedLock sl (graph->getCallbackLock());
            instance->setPlayConfigDetails (numInputs, numOutputs, graph->getSampleRate(), graph->getBlockSize());
        }

        // The entry's state goes in while no block and no save can reach the
        // instance yet: the graph does not hold it, and the entry names no node.
        if (const auto block = decodeStateData (entry))
            writePluginState (*instance, *block);
        treesAwaitingState.removeAllInstancesOf (entry);

        const juce::ScopedLock sl (nodeLock);
        setRenderMode (*instance, nonRealtime.load()); // under the lock that setNonRealtime walks the nodes with
        if (auto node = graph->addNode (std::move (instance)))
            entry.setProperty (ids::PluginGraph::graphNodeId, static_cast<int> (node->nodeID.uid), nullptr);
    }

    if (outstandingCreations > 0)
        return;

    if (deferredTree.isValid())
    {
        applyDeferredTree();
        return;
    }

    buildState.exchange (connectPending);
    connectGraphNow();
}

PluginChain::NodeID PluginChain::addIONode (IOProcessor::IODeviceType type)
{
    const juce::ScopedLock sl (nodeLock);
    if (auto node = graph->addNode (std::make_unique<IOProcessor> (type)))
        return node->nodeID;
    return {};
}

bool PluginChain::connectGraphNow()
{
    graph->suspendProcessing (true);

    for (auto* node : graph->getNodes())
        graph->disconnectNode (node->nodeID);

    const auto updateIONode = [this] (NodeID& id, bool wanted, IOProcessor::IODeviceType type) {
        const bool exists = id != NodeID() && graph->getNodeForId (id) != nullptr;
        if (wanted && ! exists)
        {
            id = addIONode (type);
        }
        else if (exists && ! wanted)
        {
            const juce::ScopedLock sl (nodeLock);
            graph->removeNode (id);
            id = {};
        }
    };
    updateIONode (audioInputNodeId, wantAudioInput, IOProcessor::audioInputNode);
    updateIONode (audioOutputNodeId, wantAudioOutput, IOProcessor::audioOutputNode);
    updateIONode (midiInputNodeId, wantMidiInput, IOProcessor::midiInputNode);
    updateIONode (midiOutputNodeId, wantMidiOutput, IOProcessor::midiOutputNode);

    const auto nodeOrNull = [this] (NodeID id) { return id == NodeID() ? nullptr : graph->getNodeForId (id); };
    Node* const audioInput = nodeOrNull (audioInputNodeId);
    Node* audioSource = audioInput;
    Node* midiSource = nodeOrNull (midiInputNodeId);

    const auto fail = [this] {
        buildState.exchange (connectionFailed);
        return false;
    };

    for (auto entry : chainTree)
    {
        auto* node = getNodeForTree (entry);
        if (node == nullptr || node->getProcessor() == nullptr)
            continue;

        auto* processor = node->getProcessor();
        const int ins = processor->getMainBusNumInputChannels();
        const int outs = processor->getMainBusNumOutputChannels();

        if (processor->isMidiEffect())
        {
            if (audioSource != nullptr && audioSource != audioInput)
                return fail();
            if (midiSource == nullptr)
                return fail();

            graph->addConnection ({ { midiSource->nodeID, midiChannel }, { node->nodeID, midiChannel } });
            midiSource = node;
            continue;
        }

        if (midiSource != nullptr && processor->acceptsMidi())
            graph->addConnection ({ { midiSource->nodeID, midiChannel }, { node->nodeID, midiChannel } });
        midiSource = processor->producesMidi() ? node : nullptr;

        if (audioSource != nullptr && ins > 0)
        {
            const int numChannels = juce::jmin (ins, audioSource->getProcessor()->getMainBusNumOutputChannels());
            for (int c = 0; c < numChannels; ++c)
                graph->addConnection ({ { audioSource->nodeID, c }, { node->nodeID, c } });
        }

        if (outs > 0)
            audioSource = node;
    }

    if (midiSource != nullptr)
    {
        auto* midiOutput = nodeOrNull (midiOutputNodeId);
        if (midiOutput == nullptr)
            return fail();
        graph->addConnection ({ { midiSource->nodeID, midiChannel }, { midiOutput->nodeID, midiChannel } });
    }

    if (audioSource != nullptr)
    {
        auto* audioOutput = nodeOrNull (audioOutputNodeId);
        if (audioOutput == nullptr)
            return fail();
        const int numChannels = juce::jmin (audioSource->getProcessor()->getMainBusNumOutputChannels(),
                                            audioOutput->getProcessor()->getMainBusNumInputChannels());
        for (int c = 0; c < numChannels; ++c)
            graph->addConnection ({ { audioSource->nodeID, c }, { audioOutput->nodeID, c } });
    }

    const auto awaiting = std::exchange (treesAwaitingState, {});
    for (const auto& entry : awaiting)
        setPluginState (entry);

    buildState.exchange (connected);
    callListeners ([this] (Listener& l) { l.pluginChainWasRebuilt (*this); });
    graph->suspendProcessing (false);
    return true;
}

//==============================================================================
bool PluginChain::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool mayWait)
{
    bool processed = false;
    // The message thread holds this lock only for moments and never waits
    // for the audio thread meanwhile.
    auto& lock = graph->getCallbackLock();
    if (mayWait)
        lock.enter();
    if (mayWait || lock.tryEnter())
    {
        if (! graph->isSuspended() && graphSettingsApplied())
        {
            graph->processBlock (buffer, midi);
            processed = true;
        }
        lock.exit();
    }

    if (! processed)
    {
        buffer.clear();
        midi.clear();
    }
    return processed;
}

void PluginChain::setNonRealtime (bool isNonRealtime)
{
    nonRealtime = isNonRealtime;
    // Called between renders (a host sets the mode before it activates), so
    // no block runs; a restore on the message thread may, hence the state lock.
    const juce::ScopedLock sl (nodeLock);
    const juce::ScopedLock stateWrites (pluginStateLock);
    for (auto* node : graph->getNodes())
        if (auto* processor = node->getProcessor())
            setRenderMode (*processor, isNonRealtime);
}

bool PluginChain::isSettled() const
{
    if (rebuildPending || isUpdatePending() || outstandingCreations > 0 || ! graphSettingsApplied())
        return false;
    const auto state = buildState.load();
    return state == connected || state == connectionFailed
           || (state == idle && (! chainTree.isValid() || chainTree.getNumChildren() == 0));
}

juce::AudioProcessorGraph::Node* PluginChain::getNodeForTree (const juce::ValueTree& entry) const
{
    const int id = juce::jmax (0, static_cast<int> (entry.getProperty (ids::PluginGraph::graphNodeId, -1)));
    return graph->getNodeForId (NodeID { static_cast<juce::uint32> (id) });
}

void PluginChain::setPluginState (juce::ValueTree entry)
{
    const auto block = decodeStateData (entry);
    if (! block)
        return;

    auto* node = getNodeForTree (entry);
    if (node == nullptr || node->getProcessor() == nullptr)
        return;

    const juce::ScopedLock sl (pluginStateLock);
    writePluginState (*node->getProcessor(), *block);
}

juce::ValueTree PluginChain::getStateForSerialisation()
{
    juce::ValueTree copy;
    std::vector<std::pair<int, Node::Ptr>> entryNodes;

    {
        // Entries and nodes are paired at one instant: the message thread
        // changes neither the node set nor any "graphNodeId" meanwhile.
        const juce::ScopedLock sl (nodeLock);
        copy = view.getSnapshot();

        for (int i = 0; i < copy.getNumChildren(); ++i)
            if (auto* node = getNodeForTree (copy.getChild (i)))
                entryNodes.emplace_back (i, node);
    }

    // The nodes are held, so a rebuild on the message thread cannot delete a
    // processor while its state is read.
    for (const auto& [index, node] : entryNodes)
    {
        if (auto* processor = node->getProcessor())
        {
            const auto block = [this, processor] {
                const juce::ScopedLock sl (pluginStateLock);
                return readPluginState (*processor);
            }();
            copy.getChild (index).setProperty (ids::PluginGraph::stateData, block.toBase64Encoding(), nullptr);
        }
    }

    // A node removed from the graph meanwhile is deleted where graph nodes
    // always are: on the message thread.
    if (! entryNodes.empty() && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        juce::MessageManager::callAsync ([held = std::move (entryNodes)] {});

    return copy;
}

juce::AudioProcessor* PluginChain::getNthMatchingProcessor (const std::function<bool (juce::AudioProcessor*)>& predicate,
                                                            int,
                                                            bool) const
{
    for (const auto& entry : chainTree)
    {
        if (auto* node = getNodeForTree (entry))
        {
            auto* processor = unwrap (node->getProcessor());
            if (predicate (processor))
                return processor;
        }
    }
    return nullptr;
}

std::map<juce::String, juce::AudioProcessorParameter*> PluginChain::getParametersById (juce::ValueTree entry,
                                                                                     const juce::StringArray& ids) const
{
    std::map<juce::String, juce::AudioProcessorParameter*> found;
    if (ids.isEmpty())
        return found;

    auto* node = getNodeForTree (entry);
    if (node == nullptr)
        return found;

    auto* processor = unwrap (node->getProcessor());
    if (processor == nullptr)
        return found;

    for (auto* parameter : processor->getParameters())
    {
        const auto key = [parameter] {
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                return withId->paramID;
            return parameter->getName (1024);
        }();

        if (ids.contains (key))
            found[key] = parameter;

        if (found.size() >= static_cast<size_t> (ids.size()))
            break;
    }
    return found;
}

//==============================================================================
juce::PluginDescription KaviPluginChain::getPluginDescriptionFromState (juce::ValueTree entry) const
{
    const auto type = PluginTypeHelpers::getFromIdentifier (entry.getType()).type;
    const auto catalogueEntry = getPluginFormatType (type);
    if (catalogueEntry.description.fileOrIdentifier.isNotEmpty() && catalogueEntry.factory)
        return catalogueEntry.description;
    return {};
}
} // namespace kavi
