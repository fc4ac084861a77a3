#include "kavi_ostrel_plugin_core/processor/ZRQPresetUpgrades.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_core_framework/state/PresetVersion.h"
#include "kavi_ostrel_plugin_core/processor/ChainLayout.h"

#include <algorithm>

namespace kavi::ZRQPresetUpgrades
{
using namespace ValueTreeUpgrader;

juce::ValueTree addPluginChild (const juce::ValueTree& chain, PluginType type, int index)
{
    auto copy = chain.createCopy();
    copy.addChild (juce::ValueTree (PluginTypeHelpers::getFromType (type).identifier), index, nullptr);
    return copy;
}

std::vector<Operation> getV000toV010()
{
    return { setValueOp (makeNodeIdSelector (ids::KaviKelvaneOstrel), ids::version, "0.1.0"),
             replaceNodeOp (makeNodeIdSelector (ids::PluginGraph::typeId),
                            [] (juce::ValueTree& chain) { return addPluginChild (chain, PluginType::Volume, -1); }) };
}

namespace
{
bool matchesLayout (const juce::ValueTree& node, const std::vector<ChainLayout::Slot>& layout)
{
    if (node.getNumChildren() != (int) layout.size())
        return false;

    for (int i = 0; i < node.getNumChildren(); ++i)
    {
        const auto type = PluginTypeHelpers::getFromIdentifier (node.getChild (i).getType()).type;
        const auto& allowed = layout[(size_t) i];
        if (std::find (allowed.begin(), allowed.end(), type) == allowed.end())
            return false;
    }
    return true;
}

juce::ValueTree check (juce::ValueTree& node)
{
    const auto layout = ChainLayout::getValidChainLayout();
    if (matchesLayout (node, layout))
        return node;

    juce::Logger::writeToLog ("Kavi Kelvane Rodev: the saved chain does not match this product; the default chain is used");
    auto replacement = node.createCopy();
    replacement.removeAllChildren (nullptr);
    for (const auto& slot : layout)
        if (! slot.empty())
            replacement = addPluginChild (replacement, slot.front(), -1);
    return replacement;
}
} // namespace

void validate (juce::ValueTree& state)
{
    replaceNodeOp (makeNodeIdSelector (ids::PluginGraph::typeId), &check) (state);
}

juce::ValueTree upgradeAndValidate (juce::ValueTree state)
{
    const auto version = PresetVersion::fromTree (state, ids::KaviKelvaneOstrel, ids::version);
    if (! version.has_value())
        return state;

    if (*version < PresetVersion { 0, 1, 0 })
        for (auto& operation : getV000toV010())
            operation (state);

    validate (state);
    return state;
}
} // namespace kavi::ZRQPresetUpgrades
