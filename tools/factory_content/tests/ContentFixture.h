#pragma once

// Installs the factory content into the test run's HOME once, through the
// generator's library code, and starts plug-in instances that find it.

#include "kavi_internal_plugins/PluginWrapper.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_vodiv_core/VodivAudioProcessor.h"
#include "tools/factory_content/FactoryContent.h"

#include <gtest/gtest.h>

namespace kavi::factory::fixture
{
inline const Tables& tables()
{
    static const Tables t = readTables (getDefaultTablesFolder());
    return t;
}

/** Installs once per run; every later call returns the first report. */
inline const InstallReport& installOnce()
{
    static const InstallReport report = installFactoryContent (tables(), InstallFolders::forCurrentUser());
    return report;
}

/** Waits until the chain is built and the start-up synchroniser has finished. */
inline bool waitUntilStarted (OstrelPluginProcessor& processor, int timeoutMs = 20000)
{
    auto& core = processor.getCoreDependencies();
    return kavi::test::pumpUntil (
        [&] {
            return core.pluginChain.getBuildState() == PluginChain::connected && ! core.pluginChain.isUpdatePending()
                   && ! core.soundLibrary.isLoading() && core.stateSynchroniser.getStartupSynchroniser() == nullptr;
        },
        timeoutMs);
}

/** Plays one host block of `n` samples from `scratch` (at least two
    channels of `n` samples, cleared first) and writes it, left and right
    interleaved, into `out` from sample `start` on. */
inline void processBlockInto (OstrelPluginProcessor& processor, juce::AudioBuffer<float>& scratch, juce::MidiBuffer& midi,
                              int start, int n, std::vector<float>& out)
{
    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, n);
    block.clear();
    processor.processBlock (block, midi);
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) (start + i) * 2] = block.getSample (0, i);
        out[(size_t) (start + i) * 2 + 1] = block.getSample (1, i);
    }
}

/** The effect racks of the instance's chain, with their models' uids. */
inline std::vector<vodiv::VodivAudioProcessor*> racksOf (OstrelPluginProcessor& processor)
{
    std::vector<vodiv::VodivAudioProcessor*> racks;
    auto& graph = processor.getCoreDependencies().pluginChain.getGraph();
    for (auto* node : graph.getNodes())
    {
        auto* p = node->getProcessor();
        if (auto* wrapper = dynamic_cast<PluginWrapper*> (p))
            p = wrapper->getWrappedProcessor();
        if (auto* rack = dynamic_cast<vodiv::VodivAudioProcessor*> (p))
            racks.push_back (rack);
    }
    return racks;
}

/** The effect identifiers in a rack's chain, in order. */
inline juce::StringArray effectsOf (vodiv::VodivAudioProcessor& rack)
{
    juce::StringArray ids;
    for (auto& [slot, node] : rack.getModel().getChain().getSlots())
    {
        juce::MemoryBlock block;
        slot->getStateInformation (block);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            ids.add (xml->getStringAttribute ("Name"));
    }
    return ids;
}
} // namespace kavi::factory::fixture
