#include "kavi_multi_point_curve/MultiPointCurve.h"

#include <gtest/gtest.h>

using namespace kavi::MultiPointCurve;

namespace
{
Data::RangeTable rackRanges()
{
    return { { Node::VariableKind::x, { 0.0f, 1.0f } },
             { Node::VariableKind::y, { 0.0f, 1.0f } },
             { Node::VariableKind::coefficient, { -1.0f, 1.0f } } };
}

void addPoint (Data& d, float x, float y, float c = 0.0f)
{
    d.addNode ({ { x, x }, x }, { { 0.0f, 1.0f }, y }, { { -1.0f, 1.0f }, c }, false);
}

struct DefaultCurve
{
    DefaultCurve()
    {
        addPoint (data, 0.0f, 0.0f);
        addPoint (data, 1.0f, 1.0f);
    }
    Data data { rackRanges() };
};
} // namespace

TEST (MultiPointCurve, DefaultCurvePassesValuesThroughAndGivesZeroBeyondTheEnd)
{
    DefaultCurve c;
    ASSERT_EQ (c.data.getNumNodes(), 2);
    const auto flat = c.data.getFlatNodes();
    for (float v : { 0.0f, 0.1f, 0.5f, 0.8f, 1.0f })
        EXPECT_NEAR (evaluate (flat, v), v, 1e-6f) << v;
    EXPECT_EQ (evaluate (flat, 1.01f), 0.0f);
    EXPECT_EQ (evaluate (flat, -0.5f), 0.0f); // below the first node: y0
}

TEST (MultiPointCurve, EvaluationTable)
{
    struct Case
    {
        std::vector<float> nodes;
        float v, expected;
    };
    const Case cases[] = {
        { { 0, 0, 0, 0.5f, 1, 0, 1, 0, 0 }, 0.25f, 0.5f },
        { { 0, 0, 0, 0.5f, 1, 0, 1, 0, 0 }, 0.75f, 0.5f },
        { { 0, 0, 0, 0.5f, 1, 0, 1, 0, 0 }, 0.5f, 1.0f },
        { { 0, 0, 0.5f, 1, 1, 0 }, 0.5f, 0.7317f },
        { { 0, 0, -0.5f, 1, 1, 0 }, 0.5f, 0.2683f },
        { { 0, 1, 0.5f, 1, 0, 0 }, 0.5f, 0.7317f },
        { { 0.5f, 1, 0 }, 0.5f, 0.0f },             // a single node
        { { 0, 0, 0, 0, 1, 0, 1, 1, 0 }, 0.0f, 1.0f },   // two nodes on one x: no division by zero
        { { 0.5f, 0, 0, 0.5f, 1, 0, 1, 1, 0 }, 0.2f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const float r = evaluate (c.nodes, c.v);
        EXPECT_FALSE (std::isnan (r));
        EXPECT_NEAR (r, c.expected, 1e-4f) << "v " << c.v << " nodes " << c.nodes.size() / 3;
    }
}

TEST (MultiPointCurve, AddNodeKeepsAscendingOrderUnlessUnconstrained)
{
    DefaultCurve c;
    addPoint (c.data, 0.5f, 0.2f);
    ASSERT_EQ (c.data.getNumNodes(), 3);
    EXPECT_FLOAT_EQ (c.data.getNode (1).getX(), 0.5f);

    DefaultCurve free;
    free.data.getTree().setProperty (IDs::constrain, false, nullptr);
    addPoint (free.data, 0.5f, 0.2f);
    EXPECT_FLOAT_EQ (free.data.getNode (2).getX(), 0.5f);
}

TEST (MultiPointCurve, SignalsFollowTheTree)
{
    DefaultCurve c;
    int changed = 0;
    std::vector<std::pair<int, juce::String>> nodeChanges;
    auto a = c.data.onChanged.connect ([&] { ++changed; });
    auto b = c.data.onNodeChanged.connect ([&] (int i, const juce::Identifier& id) { nodeChanges.emplace_back (i, id.toString()); });

    auto yTree = c.data.getTree().getChild (1).getChildWithName (IDs::y);
    yTree.setProperty (IDs::min, 0.3, nullptr);
    EXPECT_TRUE (nodeChanges.empty());
    yTree.setProperty (IDs::value, 0.3, nullptr);
    ASSERT_EQ (nodeChanges.size(), 1u);
    EXPECT_EQ (nodeChanges[0].first, 1);
    EXPECT_EQ (nodeChanges[0].second, "positionY");
    EXPECT_FLOAT_EQ (c.data.getNode (1).getY(), 0.3f);

    // Replacing the whole curve as loading does: one step per removed and added node.
    juce::ValueTree loaded (IDs::multiPointCurve);
    juce::ValueTree lone (IDs::node);
    loaded.appendChild (lone, nullptr);
    changed = 0;
    c.data.getTree().copyPropertiesAndChildrenFrom (loaded, nullptr);
    EXPECT_EQ (changed, 3);
    ASSERT_EQ (c.data.getNumNodes(), 1);
    EXPECT_EQ (c.data.getNode (0).getX(), 0.0f); // missing variables read 0
    EXPECT_EQ (evaluate (c.data.getFlatNodes(), 0.4f), 0.0f);
}
