#pragma once

// A response curve through a list of points, kept in a value tree.
//
// The tree ("MultiPointCurve") holds one "node" child per point, each with a
// "positionX", "positionY" and "coefficient" child carrying "value", "min"
// and "max". Data listens to the tree and keeps one Node per node child.
// The audio thread never touches the tree: it evaluates a flat copy of the
// node values with evaluate().

#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <vector>

namespace kavi
{
/** Three cached values (min, max, value) bound to one variable's tree. */
template <typename T>
struct CachedValueWithRange
{
    juce::CachedValue<T> min, max, value;
};

namespace MultiPointCurve
{
namespace IDs
{
extern const juce::Identifier multiPointCurve, node, x, y, coefficient, constrain, locked, value, min, max;
}

template <typename T>
struct RangedVariable
{
    juce::Range<T> range;
    T value {};
};

/** The live view of one "node" child. */
class Node
{
public:
    enum class VariableKind
    {
        x = 0,
        y = 1,
        coefficient = 2
    };

    explicit Node (juce::ValueTree nodeTree);

    float getX() const { return x.value.get(); }
    float getY() const { return y.value.get(); }
    float getCoefficient() const { return coefficient.value.get(); }

    juce::ValueTree tree;
    CachedValueWithRange<float> x, y, coefficient;
    juce::CachedValue<bool> locked;
};

/** The curve: its tree, one Node per node child and change signals. Message thread. */
class Data : private juce::ValueTree::Listener
{
public:
    using RangeTable = std::map<Node::VariableKind, juce::Range<float>>;

    explicit Data (RangeTable ranges);
    ~Data() override;

    /** Builds a node tree and inserts it: in ascending x order unless the
        curve's "constrain" property is false, then at the end. */
    void addNode (RangedVariable<float> x, RangedVariable<float> y, RangedVariable<float> coefficient, bool locked);

    juce::ValueTree& getTree() noexcept { return tree; }
    const juce::ValueTree& getTree() const noexcept { return tree; }
    int getNumNodes() const noexcept { return nodes.size(); }
    const Node& getNode (int index) const { return *nodes.getUnchecked (index); }
    const RangeTable& getRanges() const noexcept { return ranges; }

    /** The node values in node order as (x, y, coefficient) triples. */
    std::vector<float> getFlatNodes() const;

    PolicyMulticallback<detail::NoLockingPolicy> onChanged;
    PolicyMulticallback<detail::NoLockingPolicy, int, const juce::Identifier&> onNodeChanged;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    RangeTable ranges;
    juce::ValueTree tree { IDs::multiPointCurve };
    juce::OwnedArray<Node> nodes;
};

/** The curve's response at v over flat (x, y, coefficient) triples: 0 with
    fewer than two nodes or beyond the last node's x. No allocation. */
float evaluate (const float* triples, size_t numNodes, float v) noexcept;
inline float evaluate (const std::vector<float>& triples, float v) noexcept
{
    return evaluate (triples.data(), triples.size() / 3, v);
}
} // namespace MultiPointCurve
} // namespace kavi
