#include "kavi_core_framework/state/ValueTreeUpgrader.h"

namespace kavi::ValueTreeUpgrader
{
namespace
{
const juce::Identifier& paramType()
{
    static const juce::Identifier id ("PARAM");
    return id;
}

void traverse (juce::ValueTree tree, const Selector& selector, const Operation& nodeOperation)
{
    if (! tree.isValid())
        return;

    for (int i = tree.getNumChildren() - 1; i >= 0; --i)
        traverse (tree.getChild (i), selector, nodeOperation); // beyond the end: invalid, skipped

    if (selector (tree))
        nodeOperation (tree);
}
} // namespace

Selector makeNodeIdSelector (juce::Identifier type)
{
    return [type] (const juce::ValueTree& tree) { return tree.hasType (type); };
}

Selector makePropertySelector (juce::Identifier name, juce::var value)
{
    return [name, value] (const juce::ValueTree& tree) { return tree.getProperty (name) == value; };
}

Selector makeAPVTSParamSelector (juce::Identifier parameterId)
{
    static const juce::Identifier idProperty ("id");
    return combineSelectors (makeNodeIdSelector (paramType()),
                             makePropertySelector (idProperty, juce::var (parameterId.toString())));
}

Selector combineSelectors (Selector first, Selector second)
{
    return [first, second] (const juce::ValueTree& tree) { return first (tree) && second (tree); };
}

Selector negateSelector (Selector selector)
{
    return [selector] (const juce::ValueTree& tree) { return ! selector (tree); };
}

Operation recursiveOp (Selector selector, Operation nodeOperation)
{
    return [selector, nodeOperation] (juce::ValueTree& tree) { traverse (tree, selector, nodeOperation); };
}

Operation replaceNodeOp (Selector selector, ReplaceFunction replacement)
{
    return recursiveOp (selector, [replacement] (juce::ValueTree& node)
    {
        auto parent = node.getParent();
        if (! parent.isValid())
            return;

        const int index = parent.indexOf (node);
        auto result = replacement (node);
        parent.removeChild (index, nullptr);
        if (result.isValid())
            parent.addChild (result, index, nullptr);
    });
}

Operation removeNodeOp (Selector selector)
{
    return replaceNodeOp (selector, [] (juce::ValueTree&) { return juce::ValueTree(); });
}

Operation updateValueOp (Selector selector, juce::Identifier name, UpdateFunction update)
{
    return recursiveOp (selector, [name, update] (juce::ValueTree& node)
    {
        if (node.hasProperty (name))
            node.setProperty (name, update (node.getProperty (name)), nullptr);
    });
}

Operation setValueOp (Selector selector, juce::Identifier name, juce::var value)
{
    return recursiveOp (selector, [name, value] (juce::ValueTree& node) { node.setProperty (name, value, nullptr); });
}

Operation addNewAPVTSParam (Selector selector, juce::Identifier parameterId, juce::var value, int index)
{
    return recursiveOp (selector, [parameterId, value, index] (juce::ValueTree& node)
    {
        static const juce::Identifier idProperty ("id");
        static const juce::Identifier valueProperty ("value");
        juce::ValueTree param (paramType());
        param.setProperty (idProperty, parameterId.toString(), nullptr);
        param.setProperty (valueProperty, value, nullptr);
        node.addChild (param, index, nullptr);
    });
}
} // namespace kavi::ValueTreeUpgrader
