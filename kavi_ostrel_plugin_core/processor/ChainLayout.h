#pragma once

#include "kavi_internal_plugins/PluginTypes.h"

#include <functional>
#include <vector>

namespace kavi
{
/** The plug-in types one instance may chain, and the instrument of its default chain. */
struct PluginsConfig
{
    std::vector<PluginType> synthTypes;
    std::vector<PluginType> midiEffectTypes;
    std::vector<PluginType> audioEffectTypes;
    PluginType synthType = PluginType::Ombrelith;

    /** The lists of every type the valid chain layout allows, and the first
        instrument of the default chain (Ombrelith when there is none). */
    static PluginsConfig makeForThisProduct();
};

/** The chain this product allows: seven slots of allowed types, in chain order. */
namespace ChainLayout
{
using Slot = std::vector<PluginType>;

std::vector<Slot> getValidChainLayout();
/** The first allowed type of each slot. */
std::vector<PluginType> getDefaultChainLayout();
/** Every type of the valid layout that the predicate accepts, once each, ascending. */
std::vector<PluginType> getMatchingTypes (const std::function<bool (PluginType)>& predicate);
} // namespace ChainLayout
} // namespace kavi
