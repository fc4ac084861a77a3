#pragma once

// Lenses in order (chains), chains in layers under a combining lens
// (groups), and the factory that makes a lens from its tree.

#include "kavi_patterns/PatternLenses.h"

#include <juce_events/juce_events.h>

namespace kavi
{
struct PatternFactory
{
    struct LensDetails
    {
        juce::Identifier type;
        juce::String name, category;
        juce::Colour colour;
        std::function<std::unique_ptr<PatternLens>()> creator;
        bool flag = false;
    };

    static const std::vector<LensDetails>& getLensTable();
    static const LensDetails& getDetails (const juce::Identifier& type);
    /** The lens for the tree's type, restored from the tree; null for an
        unknown type or an invalid tree. */
    static std::unique_ptr<PatternLens> make (const juce::ValueTree& tree);
};

class PatternLensChain : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    using OutputCallback = std::function<void (PatternLens*)>;

    PatternLensChain (juce::CriticalSection& lock, OutputCallback onOutputChanged);
    ~PatternLensChain() override;

    void restoreState (juce::ValueTree tree);
    void addLens (juce::ValueTree lensTree, int index);
    PatternLens* getOutput() const { return lenses.getLast(); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { triggerAsyncUpdate(); }
    void valueTreeParentChanged (juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeRedirected (juce::ValueTree&) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    juce::ValueTree state;
    juce::CriticalSection& lock;
    juce::OwnedArray<PatternLens> lenses;
    OutputCallback onOutputChanged;
    juce::CachedValue<bool> bypassed, timbreBypassed, pitchbendBypassed, pressureBypassed;

private:
    void bindFlags();
    void link();
};

class PatternGroup
{
public:
    PatternGroup (int numLayers, juce::CriticalSection& lock, PatternLensChain::OutputCallback onOutputChanged);

    static juce::ValueTree getDefaultState (int numLayers);
    void restore (juce::ValueTree tree);
    void enablePattern (int layerIndex, bool enabled);
    void updateMasterInputs();
    void initCombinerSlots (int count);
    /** The first combining lens of the master chain, if any. */
    CombiningLens* getCombiner() const;

    juce::ValueTree state;
    juce::OwnedArray<PatternLensChain> layers;
    PatternLensChain masterChain;
    juce::CriticalSection& lock;
};
} // namespace kavi
