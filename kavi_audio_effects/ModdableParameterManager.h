#pragma once

// Registers an effect's moddable parameters with its processor and keeps
// their values in a parameter tree: one "PARAM" child per parameter with
// "id" and "value" (the plain value). The tree, as XML, is the effect's
// stored state.

#include "kavi_audio_effects/ModdableParameter.h"

#include <functional>
#include <memory>
#include <vector>

namespace kavi
{
class ModdableParameterManager
{
public:
    using ParameterList = std::vector<std::unique_ptr<ModdableParameter>>;
    using Upgrade = std::function<juce::ValueTree (juce::ValueTree)>;

    /** A parameter tree to install into a manager. */
    class StoredState
    {
    public:
        enum class Source
        {
            fromStoredData = 0, ///< saved state: applied child by child, matched by "id"
            fromLiveState = 1   ///< another manager's tree: replaces the whole tree
        };

        StoredState() = default;
        static StoredState fromStoredData (juce::ValueTree tree) { return { std::move (tree), Source::fromStoredData }; }
        static StoredState fromLiveState (juce::ValueTree tree) { return { std::move (tree), Source::fromLiveState }; }

        const juce::ValueTree& getTree() const noexcept { return tree; }
        Source getSource() const noexcept { return source; }

        /** Installs the state. Stored data first goes through `upgrade` when it
            is not empty; a live state never does. A stored child without "id"
            or "value" is skipped with a logged error; children naming no
            parameter are ignored. Message thread. */
        void install (ModdableParameterManager& target, const Upgrade& upgrade) const;

    private:
        StoredState (juce::ValueTree t, Source s) : tree (std::move (t)), source (s) {}

        juce::ValueTree tree;
        Source source = Source::fromStoredData;
    };

    /** Takes over the parameters and hands them to the processor, which owns
        them from then on; their order fixes the host's parameter indices. */
    ModdableParameterManager (juce::AudioProcessor& processor,
                              juce::UndoManager* undoManager,
                              const juce::Identifier& treeType,
                              ParameterList parameterList);
    virtual ~ModdableParameterManager() = default;

    /** Writes every parameter's current base value into its child of the
        tree, under the tree's lock. Call before the tree is read. */
    void flushState();

    /** The parameter with this id, or null. */
    ModdableParameter* getParameter (const juce::String& parameterId) const;

    const std::vector<ModdableParameter*>& getParameters() const noexcept { return parameters; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return state; }
    const juce::AudioProcessorValueTreeState& getValueTreeState() const noexcept { return state; }

protected:
    std::vector<ModdableParameter*> parameters;
    juce::AudioProcessorValueTreeState state;

private:
    static std::vector<ModdableParameter*> rawPointers (const ParameterList&);
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (ParameterList&);

    JUCE_DECLARE_NON_COPYABLE (ModdableParameterManager)
};
} // namespace kavi
