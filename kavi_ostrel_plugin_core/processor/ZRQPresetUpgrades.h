#pragma once

#include "kavi_core_framework/state/ValueTreeUpgrader.h"
#include "kavi_internal_plugins/PluginTypes.h"

#include <vector>

namespace kavi::ZRQPresetUpgrades
{
/** From 0.0.0 to 0.1.0: the root's version becomes "0.1.0" and every chain
    gains a volume stage at its end. */
std::vector<ValueTreeUpgrader::Operation> getV000toV010();

/** Replaces every "PluginGraph" node that does not match the product's chain
    layout exactly by the default chain (seven empty children), keeping the
    node's own properties. */
void validate (juce::ValueTree& state);

/** A deep copy of the chain with one empty child of the type's identifier at
    the index (-1 appends). */
juce::ValueTree addPluginChild (const juce::ValueTree& chain, PluginType type, int index);

/** Reads a saved state's version, upgrades it when it is older than 0.1.0 and
    validates every versioned state; a state without a version is returned as read. */
juce::ValueTree upgradeAndValidate (juce::ValueTree state);
} // namespace kavi::ZRQPresetUpgrades
