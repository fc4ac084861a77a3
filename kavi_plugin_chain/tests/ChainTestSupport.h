#pragma once

// A chain over the built-in catalogue plus a few test plug-ins, run through a
// real AudioProcessorGraph and the message loop.

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_internal_plugins/PluginWrapper.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_plugin_chain/PluginChain.h"
#include "tests/support/BareProcessor.h"

#include <atomic>
#include <map>

namespace kavi::test
{
/** A plain processor (the format wraps it) whose state is its label and a
    counter; it counts restores and resets. */
class TestProcessor : public BareProcessor
{
public:
    TestProcessor (juce::String labelToUse, int ins, int outs, bool instrument, bool midiEffect)
        : BareProcessor (makeBuses (ins, outs)), label (labelToUse), midiFx (midiEffect), isSynth (instrument)
    {
    }

    static BusesProperties makeBuses (int ins, int outs)
    {
        BusesProperties buses;
        if (ins > 0)
            buses.addBus (true, "In", juce::AudioChannelSet::canonicalChannelSet (ins), true);
        if (outs > 0)
            buses.addBus (false, "Out", juce::AudioChannelSet::canonicalChannelSet (outs), true);
        return buses;
    }

    const juce::String getName() const override { return label; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const ActiveScope active (*this);
        if (isSynth)
            for (int c = 0; c < getTotalNumOutputChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());
    }
    /** Rewrites the instance as a restore does, and is counted like one when
        it meets a block or a save. */
    void reset() override
    {
        rewrite ([this] { ++resets; });
    }
    /** So are preparing and releasing: a block must never run meanwhile. */
    void prepareToPlay (double, int) override
    {
        rewrite ([this] { ++prepares; });
    }
    void releaseResources() override
    {
        rewrite ([] {});
    }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return midiFx; }
    bool isMidiEffect() const override { return midiFx; }
    void getStateInformation (juce::MemoryBlock& block) override
    {
        const ActiveScope active (*this);
        const auto text = label + ":" + juce::String (counter);
        block.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    void setStateInformation (const void* data, int size) override
    {
        rewrite ([&] { restored.add (juce::String::fromUTF8 (static_cast<const char*> (data), size)); });
    }

    /** Takes restoreMilliseconds() over the change, and counts an overlap when
        a block or a save of this instance is under way at either end. */
    template <typename Change>
    void rewrite (Change&& change)
    {
        restoring = true;
        if (active > 0)
            ++overlaps();
        if (restoreMilliseconds() > 0)
            juce::Thread::sleep (restoreMilliseconds());
        change();
        if (active > 0)
            ++overlaps();
        restoring = false;
    }

    /** How long every restore, reset, prepare and release takes (0: no time). */
    static int& restoreMilliseconds()
    {
        static int ms = 0;
        return ms;
    }
    /** Restores that met a block or a save of the same instance, in any test plug-in. */
    static std::atomic<int>& overlaps()
    {
        static std::atomic<int> count { 0 };
        return count;
    }

    /** Marks a block or a save under way, and counts it when a restore is. */
    struct ActiveScope
    {
        explicit ActiveScope (TestProcessor& p) : owner (p)
        {
            ++owner.active;
            if (owner.restoring)
                ++overlaps();
        }
        ~ActiveScope() { --owner.active; }
        TestProcessor& owner;
    };

    std::atomic<int> active { 0 };
    std::atomic<bool> restoring { false };
    juce::String label;
    bool midiFx, isSynth;
    int counter = 0;
    int resets = 0;
    std::atomic<int> prepares { 0 };
    juce::StringArray restored;
};

struct TestType
{
    int ins, outs;
    bool instrument, midiEffect;
    bool fails = false;
};

/** Called with the label of every test plug-in the format makes, while the
    chain's build is under way. */
inline std::function<void (const juce::String&)>& onTestPluginCreated()
{
    static std::function<void (const juce::String&)> hook;
    return hook;
}

/** Test plug-ins by type identifier; everything else from the catalogue. */
inline const std::map<juce::String, TestType>& testTypes()
{
    static const std::map<juce::String, TestType> types {
        { "TestSynth", { 0, 2, true, false } },       { "TestMidiFx", { 0, 0, false, true } },
        { "TestMonoSource", { 0, 1, true, false } },  { "TestStereoFx", { 2, 2, false, false } },
        { "TestBroken", { 2, 2, false, false, true } },
    };
    return types;
}

inline juce::PluginDescription testDescription (const juce::String& name, const TestType& t)
{
    juce::PluginDescription d;
    d.name = d.descriptiveName = name;
    d.fileOrIdentifier = "test:" + name;
    d.pluginFormatName = InternalPluginFormat::getFormatName();
    d.isInstrument = t.instrument;
    d.numInputChannels = t.ins;
    d.numOutputChannels = t.outs;
    return d;
}

class TestChain : public KaviPluginChain
{
public:
    using KaviPluginChain::KaviPluginChain;

    juce::PluginDescription getPluginDescriptionFromState (juce::ValueTree entry) const override
    {
        const auto name = entry.getType().toString();
        const auto it = testTypes().find (name);
        if (it != testTypes().end())
            return testDescription (name, it->second);
        return KaviPluginChain::getPluginDescriptionFromState (entry);
    }
};

/** A format holding the catalogue and the test plug-ins, plus extra entries. */
inline InternalPluginFormat* makeTestFormat (const std::vector<InternalPluginFormat::Type>& extra = {})
{
    auto* format = new InternalPluginFormat();
    for (const auto& [type, entry] : getListOfInternalPluginTypes())
        format->addType (entry);
    for (const auto& [name, t] : testTypes())
    {
        const auto description = testDescription (name, t);
        const auto label = name;
        const auto type = t;
        format->addType ({ description, [label, type]() -> std::unique_ptr<juce::AudioProcessor> {
                              if (auto& hook = onTestPluginCreated())
                                  hook (label);
                              if (type.fails)
                                  return nullptr;
                              return std::make_unique<TestProcessor> (label, type.ins, type.outs, type.instrument, type.midiEffect);
                          } });
    }
    for (const auto& entry : extra)
        format->addType (entry);
    return format;
}

inline std::unique_ptr<TestChain> makeTestChain (const std::vector<InternalPluginFormat::Type>& extra = {})
{
    juce::Array<juce::AudioPluginFormat*> formats;
    formats.add (makeTestFormat (extra));
    return std::make_unique<TestChain> (std::make_unique<juce::AudioProcessorGraph>(), formats);
}

struct RebuildCounter : PluginChain::Listener
{
    void pluginChainWillDeleteNode (const juce::PluginDescription& d) override { deleted.add (d.fileOrIdentifier); }
    void pluginChainWillBeRebuilt (juce::ValueTree) override { ++willRebuild; }
    void pluginChainWasRebuilt (PluginChain&) override { ++rebuilt; }
    int willRebuild = 0, rebuilt = 0;
    juce::StringArray deleted;
};

inline juce::ValueTree makeTree (std::initializer_list<const char*> types)
{
    juce::ValueTree tree (ids::PluginGraph::typeId);
    for (const auto* type : types)
        tree.appendChild (juce::ValueTree (juce::Identifier (type)), nullptr);
    return tree;
}

inline bool waitForState (PluginChain& chain, int state)
{
    return pumpUntil ([&] { return chain.getBuildState() == state && ! chain.isUpdatePending(); });
}

inline juce::AudioProcessor* processorOf (PluginChain& chain, const juce::ValueTree& entry)
{
    if (auto* node = chain.getNodeForTree (entry))
        return node->getProcessor();
    return nullptr;
}

template <typename T>
T* unwrapped (PluginChain& chain, const juce::ValueTree& entry)
{
    auto* p = processorOf (chain, entry);
    if (auto* w = dynamic_cast<PluginWrapper*> (p))
        return dynamic_cast<T*> (w->getWrappedProcessor());
    return dynamic_cast<T*> (p);
}

/** Connections of the graph as "source>destination:channel" texts, by the
    processors' names ("in"/"out" for the I/O nodes). */
inline juce::StringArray describeConnections (juce::AudioProcessorGraph& graph)
{
    const auto nameOf = [&graph] (juce::AudioProcessorGraph::NodeID id) -> juce::String {
        auto* p = graph.getNodeForId (id)->getProcessor();
        if (auto* io = dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*> (p))
            return io->isInput() ? "in" : "out";
        return p->getName();
    };
    juce::StringArray result;
    for (const auto& c : graph.getConnections())
    {
        const auto channel = c.source.isMIDI() ? juce::String ("midi") : juce::String (c.source.channelIndex) + "-" + juce::String (c.destination.channelIndex);
        result.add (nameOf (c.source.nodeID) + ">" + nameOf (c.destination.nodeID) + ":" + channel);
    }
    result.sort (false);
    return result;
}
} // namespace kavi::test
