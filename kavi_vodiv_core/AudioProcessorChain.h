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

    juce::AudioProcessorGraph& getGraph() noexcept { return graph; }
    const std::vector<std::pair<ModProcessor*, NodeID>>& getSlots() const noexcept { return slots; }
    NodeID getInputNodeId() const noexcept { return inputNodeId; }
    NodeID getOutputNodeId() const noexcept { return outputNodeId; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    PolicyMulticallback<detail::NoLockingPolicy, AudioProcessorChain&> onRebuilt;
    PolicyMulticallback<detail::NoLockingPolicy, NodeID> onNodeRemoved;
    PolicyMulticallback<detail::NoLockingPolicy> onChanged;

private:
    /** Builds one slot; null (with a logged reason) when the state names no
        effect. */
    std::unique_ptr<ModProcessor> buildSlot (const SlotState&) const;

    juce::UndoManager* undoManager;
    juce::AudioProcessorGraph graph;
    NodeID inputNodeId, outputNodeId;
    std::vector<std::pair<ModProcessor*, NodeID>> slots;
};
} // namespace kavi::vodiv
