#include "kavi_ostrel_plugin_core/processor/ChainLayout.h"

#include <algorithm>
#include <set>

namespace kavi
{
std::vector<ChainLayout::Slot> ChainLayout::getValidChainLayout()
{
    return { { PluginType::MidiInspector }, { PluginType::Ombrelith }, { PluginType::Vodiv }, { PluginType::Vodiv },
             { PluginType::Vodiv },         { PluginType::Vodiv },     { PluginType::Volume } };
}

std::vector<PluginType> ChainLayout::getDefaultChainLayout()
{
    std::vector<PluginType> result;
    for (const auto& slot : getValidChainLayout())
        if (! slot.empty())
            result.push_back (slot.front());
    return result;
}

std::vector<PluginType> ChainLayout::getMatchingTypes (const std::function<bool (PluginType)>& predicate)
{
    std::set<int> found;
    for (const auto& slot : getValidChainLayout())
        for (auto type : slot)
            if (predicate (type))
                found.insert (static_cast<int> (type));

    std::vector<PluginType> result;
    for (auto value : found)
        result.push_back (static_cast<PluginType> (value));
    return result;
}

PluginsConfig PluginsConfig::makeForThisProduct()
{
    PluginsConfig config;
    config.synthTypes = ChainLayout::getMatchingTypes (&PluginTypeHelpers::isSynthPlugin);
    config.midiEffectTypes = ChainLayout::getMatchingTypes (&PluginTypeHelpers::isMidiEffectPlugin);
    config.audioEffectTypes = ChainLayout::getMatchingTypes (&PluginTypeHelpers::isAudioEffectPlugin);

    const auto layout = ChainLayout::getDefaultChainLayout();
    const auto synth = std::find_if (layout.begin(), layout.end(), &PluginTypeHelpers::isSynthPlugin);
    config.synthType = synth != layout.end() ? *synth : PluginType::Ombrelith;
    return config;
}
} // namespace kavi
