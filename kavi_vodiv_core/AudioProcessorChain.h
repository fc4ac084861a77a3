#pragma once

// The rack's chain of effects: one processor graph running from its input
// node through the slots, in order, to its output node. The chain is only
// ever replaced as a whole, through a Reconstructor action that undoes
// itself.

#include "kavi_vodiv_core/GainProcessor.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

namespace kavi::vodiv
{
class AudioProcessorChain
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;

    explicit AudioProcessorChain (juce::UndoManager*);

    /** Replaces the whole list of slots; perform and undo both swap the
        installed chain with the held list. */
    class Reconstructor : public juce::UndoableAction
    {
    public:
        Reconstructor (AudioProcessorChain&, std::vector<SlotState>);

        bool perform() override;
        bool undo() override;
        void reconstruct();

    private:
        AudioProcessorChain& chain;
        std::vector<SlotState> slotStates;
    };

    /** Hands a Reconstructor for the list to the undo manager, or runs it once. */
    void replaceSlots (std::vector<SlotState>);

    /** Rewires input, slots and output serially (channels 0 and 1). */
    void rebuildGraph();

    /** Prepares the slots, and slots added later, and the chain's own
        scratch channels, for sub-blocks of at most blockSize samples. The
        graph only holds the wiring: the chain runs its slots itself. */
    void prepare (double sampleRate, int blockSize);
    /** Releases the slots' resources; slots added later wait for prepare. */
    void release();

    /** Audio thread: runs the slots in order on channels 0 and 1 of the
        buffer, as the graph's serial wiring does (each slot gets its extra
        input channels cleared and an empty MIDI buffer; the MIDI buffer
        comes back empty), without the graph's per-call buffer resizing and
        locks. Blocks longer than prepared are taken in prepared-size parts. */
    void process (juce::AudioBuffer<float>&, juce::MidiBuffer&);

    juce::AudioProcessorGraph& getGraph() noexcept { return graph; }
    const std::vector<std::pair<ModProcessor*, NodeID>>& getSlots() const noexcept { return slots; }
    NodeID getInputNodeId() const noexcept { return inputNodeId; }
    NodeID getOutputNodeId() const noexcept { return outputNodeId; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    /** Counts the rewirings: a reader that kept pointers into the slots
        finds them again when it changes. */
    juce::uint32 getGeneration() const noexcept { return generation.load(); }

    PolicyMulticallback<detail::NoLockingPolicy, AudioProcessorChain&> onRebuilt;
    PolicyMulticallback<detail::NoLockingPolicy, NodeID> onNodeRemoved;
    PolicyMulticallback<detail::NoLockingPolicy> onChanged;

private:
    /** Builds one slot; null (with a logged reason) when the state names no
        effect. */
    std::unique_ptr<ModProcessor> buildSlot (const SlotState&) const;
    void prepareSlot (ModProcessor&);

    juce::UndoManager* undoManager;
    juce::AudioProcessorGraph graph;
    NodeID inputNodeId, outputNodeId;
    std::vector<std::pair<ModProcessor*, NodeID>> slots;
    std::atomic<juce::uint32> generation { 0 };
    static constexpr int maxChannels = 8;
    juce::AudioBuffer<float> extraChannels; ///< channels 2 ... of a slot, cleared before each
    juce::MidiBuffer slotMidi;
    double preparedRate = 0.0;
    int preparedBlockSize = 0; ///< 0 while not prepared
};
} // namespace kavi::vodiv
