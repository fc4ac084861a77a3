#include "kavi_plugin_chain/SynthChainArranger.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"

namespace kavi
{
bool isMidiEffect (const juce::PluginDescription& d)
{
    return ! d.isInstrument && d.numInputChannels == 0 && d.numOutputChannels == 0;
}

bool isAudioEffect (const juce::PluginDescription& d)
{
    return ! d.isInstrument && d.numInputChannels > 0 && d.numOutputChannels > 0;
}

bool isAnyEffect (const juce::PluginDescription& d)
{
    return isMidiEffect (d) || isAudioEffect (d);
}

juce::ValueTree getSynthPlugin (const juce::ValueTree& tree, const PluginChain& chain)
{
    for (const auto& child : tree)
    {
        const auto d = chain.getPluginDescriptionFromState (child);
        if (d.isInstrument || (d.numInputChannels == 0 && d.numOutputChannels > 0))
            return child;
    }
    return {};
}

int getIndexOfFirstAudioEffect (const juce::ValueTree& tree, const PluginChain& chain)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (isAudioEffect (chain.getPluginDescriptionFromState (tree.getChild (i))))
            return i;
    return tree.getNumChildren();
}

int getIndexToInsertSynth (const juce::ValueTree& tree, const PluginChain& chain)
{
    if (! tree.isValid())
        return 0;

    for (int i = 0; i < tree.getNumChildren(); ++i)
        if (! isMidiEffect (chain.getPluginDescriptionFromState (tree.getChild (i))))
            return i;
    return tree.getNumChildren();
}

juce::Array<juce::Identifier> getIdentifiersMatchingDescription (const DescriptionPredicate& predicate,
                                                                 const juce::ValueTree& tree,
                                                                 const PluginChain& chain)
{
    juce::Array<juce::Identifier> identifiers;
    for (const auto& child : tree)
        if (predicate (chain.getPluginDescriptionFromState (child)))
            identifiers.add (child.getType());
    return identifiers;
}

juce::Array<PluginType> getTypesMatchingDescription (const DescriptionPredicate& predicate,
                                                     const juce::ValueTree& tree,
                                                     const PluginChain& chain)
{
    juce::Array<PluginType> types;
    for (const auto& identifier : getIdentifiersMatchingDescription (predicate, tree, chain))
        types.add (PluginTypeHelpers::getFromIdentifier (identifier).type);
    return types;
}

//==============================================================================
SynthChainArranger::SynthChainArranger (PluginChain& c, juce::UndoManager* um)
    : chain (c), tree (ids::PluginGraph::typeId), undoManager (um)
{
    chain.addListener (this);
    tree.addListener (this);
    chain.setSerialisedState (tree);
}

SynthChainArranger::~SynthChainArranger()
{
    chain.removeListener (this);
    if (auto* synth = getSynthProcessor())
        synth->removeListener (this);
    tree.removeListener (this);
}

void SynthChainArranger::addPlugin (const juce::PluginDescription& description, const juce::Identifier& identifier, int index)
{
    const int numEntries = tree.getNumChildren();
    const int synthIndex = getIndexToInsertSynth (tree, chain);
    index = juce::jmax (0, index);

    int position;
    if (isMidiEffect (description))
        position = juce::jmin (index, synthIndex);
    else if (isAudioEffect (description))
        position = synthIndex + juce::jmin (index, numEntries - synthIndex);
    else if (getSynthPlugin (tree, chain).isValid())
        return;
    else
        position = synthIndex;

    tree.addChild (juce::ValueTree (identifier), position, undoManager);
}

void SynthChainArranger::setSynthBypassed (bool shouldBeBypassed)
{
    const auto synth = getSynthPlugin (tree, chain);
    if (! synth.isValid())
        return;

    auto* node = chain.getNodeForTree (synth);
    const bool isBypassed = node != nullptr && node->isBypassed();
    if (isBypassed == shouldBeBypassed)
        return;

    if (node == nullptr)
        return;

    if (shouldBeBypassed)
    {
        // The reset rewrites the engine's voices: it must not meet one of its
        // blocks. The chain's blocks run under the graph's callback lock,
        // which a real-time block only tries (staying silent while it is
        // busy), so holding it here for the reset keeps both apart without
        // the audio thread ever waiting for this one.
        const juce::ScopedLock sl (chain.getGraph().getCallbackLock());
        node->getProcessor()->reset();
    }

    node->setBypassed (shouldBeBypassed);
}

juce::String SynthChainArranger::getSynthPresetUid() const
{
    return getSynthPlugin (tree, chain).getProperty (ids::PluginGraph::presetUid).toString();
}

juce::String SynthChainArranger::getPresetUidFromAudioEffect (int index) const
{
    const auto numAudioEffects = static_cast<unsigned> (getIdentifiersMatchingDescription (isAudioEffect, tree, chain).size());
    if (static_cast<unsigned> (index) >= numAudioEffects)
        return {};

    return tree.getChild (getIndexOfFirstAudioEffect (tree, chain) + index).getProperty (ids::PluginGraph::presetUid).toString();
}

juce::AudioProcessor* SynthChainArranger::getSynthProcessor() const
{
    const auto synth = getSynthPlugin (tree, chain);
    if (! synth.isValid())
        return nullptr;

    if (auto* node = chain.getNodeForTree (synth))
        return node->getProcessor();
    return nullptr;
}

void SynthChainArranger::pluginChainWillBeRebuilt (juce::ValueTree newTree)
{
    tree = newTree; // the listening moves with the handle
}

void SynthChainArranger::pluginChainWasRebuilt (PluginChain&)
{
    if (auto* synth = getSynthProcessor())
        synth->addListener (this);
}

void SynthChainArranger::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    callListeners ([] (Listener& l) { l.synthStateChanged(); });
}

void SynthChainArranger::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (property != ids::PluginGraph::presetUid)
        return;

    const auto uid = changed.getProperty (property).toString();
    if (uid.isEmpty())
        return;

    if (changed == getSynthPlugin (tree, chain))
    {
        callListeners ([&uid] (Listener& l) { l.synthPresetChanged (uid); });
        return;
    }

    const auto description = chain.getPluginDescriptionFromState (changed);
    const int position = tree.indexOf (changed);

    if (isAudioEffect (description))
    {
        const int number = position - getIndexOfFirstAudioEffect (tree, chain);
        callListeners ([&] (Listener& l) { l.audioEffectPresetChanged (number, uid); });
    }
    else if (isMidiEffect (description))
    {
        callListeners ([&] (Listener& l) { l.midiEffectPresetChanged (position, uid); });
    }
}

void SynthChainArranger::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child != getSynthPlugin (tree, chain))
        return;

    const auto uid = child.getProperty (ids::PluginGraph::presetUid).toString();
    if (uid.isNotEmpty())
        callListeners ([&uid] (Listener& l) { l.synthPresetChanged (uid); });
}

//==============================================================================
KadiZeruvChainArranger::KadiZeruvChainArranger (PluginChain& c, juce::UndoManager* um) : SynthChainArranger (c, um)
{
    chain.setIONodes (false, true, true, false);
}

PluginType KadiZeruvChainArranger::getSynthType() const
{
    const auto synth = getSynthPlugin (tree, chain);
    return PluginTypeHelpers::getFromIdentifier (synth.isValid() ? synth.getType() : juce::Identifier()).type;
}

void KadiZeruvChainArranger::addPluginIfNotAlreadyThere (PluginType type, int index)
{
    const auto description = getPluginFormatType (type).description;
    const auto identifier = PluginTypeHelpers::getFromType (type).identifier;

    juce::Array<juce::Identifier> inPlace;
    if (isMidiEffect (description))
    {
        inPlace = getIdentifiersMatchingDescription (isMidiEffect, tree, chain);
    }
    else if (isAudioEffect (description))
    {
        inPlace = getIdentifiersMatchingDescription (isAudioEffect, tree, chain);
    }
    else
    {
        const auto synth = getSynthPlugin (tree, chain);
        inPlace.add (synth.isValid() ? synth.getType() : juce::Identifier());
    }

    if (inPlace.isEmpty() || inPlace[juce::jlimit (0, inPlace.size() - 1, index)] != identifier)
        addPlugin (description, identifier, index);
}
} // namespace kavi
