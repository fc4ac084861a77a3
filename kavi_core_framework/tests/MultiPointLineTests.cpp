#include "kavi_core_framework/dsp/MultiPointLine.h"

#include <gtest/gtest.h>

using kavi::MultiPointLine;

namespace
{
using Points = juce::Array<juce::Point<float>>;
using P = juce::Point<float>;

juce::ValueTree lineTree (int uid, std::initializer_list<std::pair<const char*, double>> props = {})
{
    juce::ValueTree tree (MultiPointLine::valueTreeId);
    tree.setProperty (MultiPointLine::uidId, uid, nullptr);
    juce::ValueTree n (MultiPointLine::nodeId);
    for (auto& p : props)
        n.setProperty (p.first, p.second, nullptr);
    if (props.size() > 0)
        tree.appendChild (n, nullptr);
    return tree;
}
} // namespace

TEST (MultiPointLine, FreshLinesGetIncreasingIdsAndTheDefaultTree)
{
    MultiPointLine::uidCounter = 0;
    MultiPointLine first, second;
    EXPECT_EQ (first.uid, 1);
    EXPECT_EQ (second.uid, 2);

    const auto& tree = second.state;
    EXPECT_TRUE (tree.hasType ("MultiPointLine"));
    EXPECT_EQ ((int) tree.getProperty ("MultiPointLineUid"), 2);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ ((double) tree.getChild (1).getProperty ("x"), 1.0);
    EXPECT_EQ ((double) tree.getChild (1).getProperty ("y"), 1.0);
    EXPECT_EQ (second.points, (Points { P (0.0f, 0.0f), P (1.0f, 1.0f) }));
}

TEST (MultiPointLine, RestoringTakesIdsPointsAndTheTreeItself)
{
    MultiPointLine::uidCounter = 3;
    MultiPointLine line; // 4
    line.bipolar = true;

    auto tree = lineTree (40);
    for (auto [x, y] : { std::pair { 0.7, 0.1 }, std::pair { 0.2, 0.9 } })
    {
        juce::ValueTree n (MultiPointLine::nodeId);
        n.setProperty ("x", x, nullptr);
        n.setProperty ("y", y, nullptr);
        tree.appendChild (n, nullptr);
    }
    tree.appendChild (juce::ValueTree ("Other"), nullptr);

    line.restoreState (tree);
    EXPECT_EQ (line.uid, 40);
    EXPECT_TRUE (line.bipolar);
    EXPECT_EQ (line.state, tree); // the same shared tree
    EXPECT_EQ (line.points, (Points { P (0.7f, 0.1f), P (0.2f, 0.9f) }));
    EXPECT_EQ (MultiPointLine().uid, 41);

    // A lower id leaves the counter; missing coordinates default to x 0, y 1.
    line.restoreState (lineTree (2, { { "x", 0.5 } }));
    EXPECT_EQ (line.uid, 2);
    EXPECT_EQ (MultiPointLine::uidCounter.load(), 41);
    EXPECT_EQ (line.points, (Points { P (0.5f, 1.0f) }));
    line.restoreState (lineTree (2, { { "y", 0.25 } }));
    EXPECT_EQ (line.points, (Points { P (0.0f, 0.25f) }));

    line.restoreState (lineTree (2));
    EXPECT_TRUE (line.points.isEmpty());

    // An invalid tree gives the default line again, with the same id.
    line.restoreState ({});
    EXPECT_EQ (line.uid, 2);
    EXPECT_EQ (line.points.size(), 2);
    EXPECT_NE (line.state, tree);
    EXPECT_EQ ((int) line.state.getProperty (MultiPointLine::uidId), 2);
}

TEST (MultiPointLine, TreeWithoutIdGetsAFreshOne)
{
    MultiPointLine::uidCounter = 10;
    MultiPointLine line; // 11
    line.restoreState (juce::ValueTree (MultiPointLine::valueTreeId));
    EXPECT_EQ (line.uid, 12);
    EXPECT_EQ (MultiPointLine().uid, 13);
}
