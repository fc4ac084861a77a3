#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/state/ConstValueTreeView.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace kavi
{
namespace ids::PluginGraph
{
inline const juce::Identifier typeId { "PluginGraph" };
inline const juce::Identifier plugin { "plugin" };
inline const juce::Identifier stateData { "stateData" };
inline const juce::Identifier presetUid { "presetUid" };
inline const juce::Identifier graphNodeId { "graphNodeId" };
} // namespace ids::PluginGraph

/** Keeps an audio-processor graph in step with a "PluginGraph" tree whose
    children are the chained plug-ins, in chain order: creates each child's
    instance asynchronously through the plug-in formats, wires the graph as one
    serial chain once every instance exists, and moves each plug-in's saved
    state in and out of the tree ("stateData").

    A new instance gets its entry's state before it joins the graph, so no
    block and no save ever meets it half-restored; later state writes exclude
    saves, and the rewiring runs with processing suspended (processBlock gives
    silence meanwhile).

    Everything but getStateForSerialisation, processBlock and setNonRealtime
    runs on the message thread. */
class PluginChain : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Before the node of a removed child goes. */
        virtual void pluginChainWillDeleteNode (const juce::PluginDescription&) {}
        /** Before a rebuild from this tree. */
        virtual void pluginChainWillBeRebuilt (juce::ValueTree) {}
        /** After every successful wiring. */
        virtual void pluginChainWasRebuilt (PluginChain&) = 0;
    };

    enum BuildState : int32_t
    {
        idle = 0,
        building = 1,
        connectPending = 2,
        connected = 3,
        connectionFailed = 4
    };

    /** Takes ownership of the graph and of the formats. */
    PluginChain (std::unique_ptr<juce::AudioProcessorGraph> graph, juce::Array<juce::AudioPluginFormat*> formats);
    ~PluginChain() override;

    /** Makes the tree (shared, not copied) the chain tree and rebuilds from it;
        during a build the tree waits until the build ends. */
    void setSerialisedState (juce::ValueTree newTree);

    /** A deep copy of the chain tree in which every entry whose instance exists
        carries that instance's current state. Safe on any thread. */
    juce::ValueTree getStateForSerialisation();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The node whose ID is the entry's "graphNodeId", or null. */
    juce::AudioProcessorGraph::Node* getNodeForTree (const juce::ValueTree& entry) const;

    /** Applies the entry's "stateData" to its instance. */
    void setPluginState (juce::ValueTree entry);

    /** The first processor, in chain order and looking inside plug-in wrappers,
        that the predicate accepts. */
    juce::AudioProcessor* getNthMatchingProcessor (const std::function<bool (juce::AudioProcessor*)>& predicate,
                                                   int index,
                                                   bool lookInsideWrappers) const;

    template <typename ProcessorType>
    ProcessorType* getProcessorOfType() const
    {
        return dynamic_cast<ProcessorType*> (getNthMatchingProcessor (
            [] (juce::AudioProcessor* p) { return dynamic_cast<ProcessorType*> (p) != nullptr; }, 0, true));
    }

    /** The entry's parameters (inside a wrapper when it is one) whose ID, or
        name when they have none, is one of the given IDs. */
    std::map<juce::String, juce::AudioProcessorParameter*> getParametersById (juce::ValueTree entry,
                                                                            const juce::StringArray& ids) const;

    virtual juce::PluginDescription getPluginDescriptionFromState (juce::ValueTree entry) const = 0;

    void setIONodes (bool audioInput, bool audioOutput, bool midiInput, bool midiOutput);

    /** Any thread but the audio thread, never during a block: prepares the
        graph for a new rate and block size, or releases it.

        The graph prepares and releases its instances on the message thread
        (at once there, otherwise when its queued update arrives). Until that
        has happened, blocks stay silent: an instance is never processed while
        the message thread releases or prepares it. The rate and block size,
        which the message thread reads for each instance it creates, change
        under the graph's callback lock. */
    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources();

    juce::AudioProcessorGraph& getGraph() const noexcept { return *graph; }
    juce::ValueTree getChainTree() const { return chainTree; }
    int getBuildState() const noexcept { return buildState.load(); }

    /** Audio thread: one block of the graph under the graph's callback lock,
        as a plug-in wrapper runs a processor, so that suspendProcessing on
        the message thread returns only once no block runs. While the chain
        is suspended (during a rebuild), the graph's new settings wait for
        the message thread, or the lock is busy and the caller may not wait
        for it (real time), the block is silent and its MIDI dropped; returns
        false then. */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool mayWait);

    /** Any thread: tells every instance (and those made later) whether the
        host renders offline. The graph itself stays real-time: in offline
        mode JUCE's graph would wait for the message thread inside its
        processBlock, while its caller may hold locks that thread needs; the
        chain's owner does its own bounded waiting before a block instead. */
    void setNonRealtime (bool isNonRealtime);
    bool isNonRealtime() const noexcept { return nonRealtime.load(); }

    /** Message thread: nothing of the chain's build is left to do (no build,
        wiring or tree waits; the last wiring succeeded or failed). */
    bool isSettled() const;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

protected:
    void handleAsyncUpdate() override;

private:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    void rebuildGraph();
    bool connectGraphNow();
    void buildPluginForValueTree (juce::ValueTree entry);
    void creationCompleted (std::unique_ptr<juce::AudioPluginInstance> instance,
                            const juce::String& error,
                            juce::ValueTree entry,
                            int numInputs,
                            int numOutputs);
    NodeID addIONode (IOProcessor::IODeviceType type);
    void requestUpdate (BuildState newState);
    void applyDeferredTree();
    void enterAwaitingState (const juce::ValueTree& entry);
    template <typename Change>
    void changeGraphSettings (Change&& change);
    bool graphSettingsApplied() const noexcept { return settingsApplied->load() == settingsRequested.load(); }

    template <typename Call>
    void callListeners (Call&& call)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                call (*listeners.getUnchecked (i));
    }

    juce::OptionalScopedPointer<juce::AudioProcessorGraph> graph;
    juce::AudioPluginFormatManager formatManager;
    juce::ValueTree chainTree;
    juce::ValueTree deferredTree;
    ConstValueTreeView view { &chainTree };
    bool wantAudioInput = false, wantAudioOutput = true, wantMidiInput = true, wantMidiOutput = false;
    std::atomic<int32_t> buildState { idle };
    int32_t outstandingCreations = 0;
    juce::Array<juce::ValueTree> treesAwaitingState;
    NodeID audioInputNodeId {}, audioOutputNodeId {}, midiInputNodeId {}, midiOutputNodeId {};
    juce::Array<Listener*> listeners;

    // Set while a rebuild of the whole tree has been asked for and not run
    // yet: entries added or reordered meanwhile are left to that rebuild.
    bool rebuildPending = false;

    // Held on the message thread while the graph's node set or an entry's
    // "graphNodeId" changes, and by the saver while it pairs entries with
    // nodes, so that a state is only ever read from the entry's own node.
    juce::CriticalSection nodeLock;

    // Held while a state is written into an instance of the graph (message
    // thread) and while the saver reads one, so that a save never reads an
    // instance halfway through a restore. Taken after nodeLock when both are
    // held; no other lock is taken under it.
    juce::CriticalSection pluginStateLock;

    std::atomic<bool> nonRealtime { false };

    // Counts the graph's settings changes asked for off the message thread,
    // and the last one the message thread has passed (shared with the
    // message that reports it, which may arrive after the chain has gone).
    std::atomic<uint32_t> settingsRequested { 0 };
    std::shared_ptr<std::atomic<uint32_t>> settingsApplied = std::make_shared<std::atomic<uint32_t>> (0u);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginChain)
    JUCE_DECLARE_NON_COPYABLE (PluginChain)
};

/** The chain of this program: an entry's description comes from the built-in
    catalogue through the entry's type identifier. */
class KaviPluginChain : public PluginChain
{
public:
    using PluginChain::PluginChain;

    juce::PluginDescription getPluginDescriptionFromState (juce::ValueTree entry) const override;
};
} // namespace kavi
