#include "kavi_multi_point_curve/MultiPointCurve.h"

#include "kavi_core_framework/dsp/DspHelpers.h"

#include <cmath>

namespace kavi::MultiPointCurve
{
namespace IDs
{
const juce::Identifier multiPointCurve { "MultiPointCurve" };
const juce::Identifier node { "node" };
const juce::Identifier x { "positionX" };
const juce::Identifier y { "positionY" };
const juce::Identifier coefficient { "coefficient" };
const juce::Identifier constrain { "constrain" };
const juce::Identifier locked { "locked" };
const juce::Identifier value { "value" };
const juce::Identifier min { "min" };
const juce::Identifier max { "max" };
} // namespace IDs

namespace
{
void bind (CachedValueWithRange<float>& target, juce::ValueTree variableTree)
{
    target.min.referTo (variableTree, IDs::min, nullptr, 0.0f);
    target.max.referTo (variableTree, IDs::max, nullptr, 0.0f);
    target.value.referTo (variableTree, IDs::value, nullptr, 0.0f);
}

juce::ValueTree makeVariable (const juce::Identifier& type, const RangedVariable<float>& v)
{
    juce::ValueTree t (type);
    t.setProperty (IDs::value, (double) v.value, nullptr);
    t.setProperty (IDs::min, (double) v.range.getStart(), nullptr);
    t.setProperty (IDs::max, (double) v.range.getEnd(), nullptr);
    return t;
}

float nodeX (const juce::ValueTree& nodeTree)
{
    return (float) nodeTree.getChildWithName (IDs::x).getProperty (IDs::value, 0.0);
}
} // namespace

Node::Node (juce::ValueTree nodeTree) : tree (std::move (nodeTree))
{
    // A missing variable child binds to an invalid tree and reads 0.
    bind (x, tree.getChildWithName (IDs::x));
    bind (y, tree.getChildWithName (IDs::y));
    bind (coefficient, tree.getChildWithName (IDs::coefficient));
    locked.referTo (tree, IDs::locked, nullptr, false);
}

Data::Data (RangeTable r) : ranges (std::move (r))
{
    tree.addListener (this);
}

Data::~Data()
{
    tree.removeListener (this);
}

void Data::addNode (RangedVariable<float> xVar, RangedVariable<float> yVar, RangedVariable<float> coefficientVar, bool isLocked)
{
    juce::ValueTree nodeTree (IDs::node);
    nodeTree.appendChild (makeVariable (IDs::x, xVar), nullptr);
    nodeTree.appendChild (makeVariable (IDs::y, yVar), nullptr);
    nodeTree.appendChild (makeVariable (IDs::coefficient, coefficientVar), nullptr);
    nodeTree.setProperty (IDs::locked, isLocked, nullptr);

    const bool constrained = tree.getProperty (IDs::constrain, true);
    int index = -1;
    if (constrained)
    {
        for (int i = 0; i < tree.getNumChildren(); ++i)
        {
            const auto child = tree.getChild (i);
            if (child.hasType (IDs::node) && nodeX (child) > xVar.value)
            {
                index = i;
                break;
            }
        }
    }
    tree.addChild (nodeTree, index, nullptr);
}

std::vector<float> Data::getFlatNodes() const
{
    std::vector<float> flat;
    flat.reserve ((size_t) nodes.size() * 3);
    for (auto* n : nodes)
    {
        flat.push_back (n->getX());
        flat.push_back (n->getY());
        flat.push_back (n->getCoefficient());
    }
    return flat;
}

void Data::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (property != IDs::value)
        return;

    const int index = tree.indexOf (changed.getParent());
    onNodeChanged (index, changed.getType());
}

void Data::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != tree || ! child.hasType (IDs::node))
        return;

    int index = tree.indexOf (child);
    if (index < 0 || index > nodes.size())
        index = nodes.size();
    nodes.insert (index, new Node (child));
    onChanged();
}

void Data::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    if (parent != tree || ! child.hasType (IDs::node))
        return;

    if (juce::isPositiveAndBelow (formerIndex, nodes.size()))
        nodes.remove (formerIndex);
    onChanged();
}

void Data::valueTreeRedirected (juce::ValueTree&)
{
    nodes.clear();
    for (auto child : tree)
        nodes.add (new Node (child));
    onChanged();
}

float evaluate (const float* triples, size_t numNodes, float v) noexcept
{
    if (numNodes < 2)
        return 0.0f;

    for (size_t k = 1; k < numNodes; ++k)
    {
        const float x1 = triples[k * 3];
        if (! (x1 >= v))
            continue;

        const float y1 = triples[k * 3 + 1];
        if (x1 == v)
            return y1;

        const float x0 = triples[(k - 1) * 3];
        const float y0 = triples[(k - 1) * 3 + 1];
        const float c = triples[(k - 1) * 3 + 2];
        // Nodes out of order or on one x would divide by zero: such a
        // segment answers with its start.
        const float t = x1 > x0 ? (v - x0) / (x1 - x0) : 0.0f;
        const float curvature = y0 < y1 ? -c : c;
        float shaped = dsp::richardsMagicFormula (t, curvature);
        shaped = std::isnan (shaped) ? 0.0f : juce::jlimit (0.0f, 1.0f, shaped);
        return y0 + (y1 - y0) * shaped;
    }
    return 0.0f;
}
} // namespace kavi::MultiPointCurve
