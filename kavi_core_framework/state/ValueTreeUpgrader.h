#pragma once

// A small vocabulary for rewriting stored state trees of older versions:
// selectors pick nodes, operations change the picked nodes wherever they sit
// in a tree. Every function returns a new callable holding copies of its
// arguments; nothing happens until the returned operation is applied.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace kavi::ValueTreeUpgrader
{
using Selector = std::function<bool (const juce::ValueTree&)>;
using Operation = std::function<void (juce::ValueTree&)>;
using ReplaceFunction = std::function<juce::ValueTree (juce::ValueTree&)>;
using UpdateFunction = std::function<juce::var (juce::var)>;

//==============================================================================
/** The node's type is `type`. */
Selector makeNodeIdSelector (juce::Identifier type);

/** The node's property `name` equals `value` by juce::var equality (a missing
    property reads as a void value). */
Selector makePropertySelector (juce::Identifier name, juce::var value);

/** A "PARAM" node whose "id" property equals the parameter id's text. */
Selector makeAPVTSParamSelector (juce::Identifier parameterId);

/** Both answer true; `second` is only asked when `first` answered true. */
Selector combineSelectors (Selector first, Selector second);

/** The opposite of `selector`. */
Selector negateSelector (Selector selector);

//==============================================================================
/** Applies `nodeOperation` to every node that `selector` accepts. Nodes are
    visited after their descendants, siblings from the last to the first, so
    an operation may remove or replace the node it is given. */
Operation recursiveOp (Selector selector, Operation nodeOperation);

/** Replaces every matching node within its parent, at the same index, by the
    function's result (an invalid result removes the node). A node without a
    parent is left alone. The result is not traversed. */
Operation replaceNodeOp (Selector selector, ReplaceFunction replacement);

/** Removes every matching node from its parent. */
Operation removeNodeOp (Selector selector);

/** Where a matching node has the property, sets it to update(its value). */
Operation updateValueOp (Selector selector, juce::Identifier name, UpdateFunction update);

/** Sets the property on every matching node, creating it where missing. */
Operation setValueOp (Selector selector, juce::Identifier name, juce::var value);

/** Adds a new "PARAM" child {"id": parameter id text, "value": value} to every
    matching node, at `index` (negative or too large appends). */
Operation addNewAPVTSParam (Selector selector, juce::Identifier parameterId, juce::var value, int index);
} // namespace kavi::ValueTreeUpgrader
