#pragma once

#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_plugin_chain/PluginChain.h"

#include <functional>

namespace kavi
{
/** Classification of a chain entry by its description: a MIDI effect has no
    audio channels, an audio effect has inputs and outputs; anything else
    (an instrument among them) is a synth. */
bool isMidiEffect (const juce::PluginDescription& description);
bool isAudioEffect (const juce::PluginDescription& description);
bool isAnyEffect (const juce::PluginDescription& description);

using DescriptionPredicate = std::function<bool (const juce::PluginDescription&)>;

/** The first entry that is an instrument or has outputs and no inputs. */
juce::ValueTree getSynthPlugin (const juce::ValueTree& tree, const PluginChain& chain);
/** Position of the first audio effect, or the number of entries. */
int getIndexOfFirstAudioEffect (const juce::ValueTree& tree, const PluginChain& chain);
/** Position of the first entry that is not a MIDI effect, or the number of entries. */
int getIndexToInsertSynth (const juce::ValueTree& tree, const PluginChain& chain);
juce::Array<juce::Identifier> getIdentifiersMatchingDescription (const DescriptionPredicate& predicate,
                                                                 const juce::ValueTree& tree,
                                                                 const PluginChain& chain);
juce::Array<PluginType> getTypesMatchingDescription (const DescriptionPredicate& predicate,
                                                     const juce::ValueTree& tree,
                                                     const PluginChain& chain);

/** Creates the chain's "PluginGraph" tree, shares it with the chain and keeps
    its entries in place: MIDI effects first, then at most one synth, then the
    audio effects. Reports preset changes of the entries. Message thread only. */
class SynthChainArranger : public PluginChain::Listener,
                           public juce::ValueTree::Listener,
                           public juce::AudioProcessorListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void synthPresetChanged (const juce::String&) {}
        virtual void synthStateChanged() {}
        virtual void midiEffectPresetChanged (int, const juce::String&) {}
        virtual void audioEffectPresetChanged (int, const juce::String&) {}
    };

    SynthChainArranger (PluginChain& chain, juce::UndoManager* undoManager);
    ~SynthChainArranger() override;

    /** Inserts a new, empty entry of the type at the place its class allows
        (an undoable action). A second synth is never added. */
    void addPlugin (const juce::PluginDescription& description, const juce::Identifier& identifier, int index);

    void setSynthBypassed (bool shouldBeBypassed);
    juce::String getSynthPresetUid() const;
    juce::String getPresetUidFromAudioEffect (int index) const;
    juce::AudioProcessor* getSynthProcessor() const;

    /** Each listener at most once; calls go from the last added to the first. */
    void addListener (Listener* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    PluginChain& getChain() const noexcept { return chain; }
    juce::ValueTree getTree() const { return tree; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    // PluginChain::Listener
    void pluginChainWillBeRebuilt (juce::ValueTree newTree) override;
    void pluginChainWasRebuilt (PluginChain&) override;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

protected:
    PluginChain& chain;
    juce::ValueTree tree;
    juce::UndoManager* undoManager;
    juce::Array<Listener*> listeners;

    template <typename Call>
    void callListeners (Call&& call)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                call (*listeners.getUnchecked (i));
    }

private:
    JUCE_DECLARE_NON_COPYABLE (SynthChainArranger)
};

/** The arranger of this program. */
class KadiZeruvChainArranger : public SynthChainArranger
{
public:
    KadiZeruvChainArranger (PluginChain& chain, juce::UndoManager* undoManager);

    /** The type of the synth entry (the type table's fallback row when there is none). */
    PluginType getSynthType() const;

    /** Adds the type at the index unless an entry of its class already holds
        that type at that place. */
    void addPluginIfNotAlreadyThere (PluginType type, int index);
};
} // namespace kavi
