#include "kavi_core_framework/state/ValueTreeUpgrader.h"

#include <gtest/gtest.h>

#include <vector>

namespace vtu = kavi::ValueTreeUpgrader;

namespace
{
juce::ValueTree node (const char* type, std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree t { juce::Identifier (type) };
    for (auto& c : children)
        t.appendChild (c, nullptr);
    return t;
}

juce::String childTypes (const juce::ValueTree& t)
{
    juce::StringArray types;
    for (const auto& c : t)
        types.add (c.getType().toString());
    return types.joinIntoString (",");
}

const vtu::Selector always = [] (const juce::ValueTree&) { return true; };
} // namespace

TEST (ValueTreeUpgrader, VisitsDescendantsFirstAndSiblingsLastToFirst)
{
    auto root = node ("A", { node ("B1", { node ("L1") }), node ("B2", { node ("L2") }), node ("B3", { node ("L3") }) });
    juce::StringArray visited;
    auto op = vtu::recursiveOp (always, [&] (juce::ValueTree& t) { visited.add (t.getType().toString()); });
    op (root);
    EXPECT_EQ (visited.joinIntoString (","), "L3,B3,L2,B2,L1,B1,A");

    // Invalid trees are skipped without asking the selector.
    int asked = 0;
    juce::ValueTree invalid;
    vtu::recursiveOp ([&] (const juce::ValueTree&) { ++asked; return true; }, [] (juce::ValueTree&) {}) (invalid);
    EXPECT_EQ (asked, 0);
}

TEST (ValueTreeUpgrader, RemovesAndReplacesNodesButNeverTheRoot)
{
    auto root = node ("X", { node ("X"), node ("Y"), node ("X"), node ("X") });
    vtu::removeNodeOp (vtu::makeNodeIdSelector ("X")) (root);
    EXPECT_TRUE (root.hasType ("X"));
    EXPECT_EQ (childTypes (root), "Y");

    struct Case { const char* name; vtu::ReplaceFunction replacement; const char* expected; };
    const Case cases[] {
        { "new node", [] (juce::ValueTree&) { return juce::ValueTree ("New"); }, "P,New,Q" },
        { "itself", [] (juce::ValueTree& t) { return t; }, "P,M,Q" },
        { "invalid", [] (juce::ValueTree&) { return juce::ValueTree(); }, "P,Q" },
    };
    for (const auto& c : cases)
    {
        auto tree = node ("R", { node ("P"), node ("M"), node ("Q") });
        vtu::replaceNodeOp (vtu::makeNodeIdSelector ("M"), c.replacement) (tree);
        EXPECT_EQ (childTypes (tree), c.expected) << c.name;
    }
}

TEST (ValueTreeUpgrader, OuterReplacementSeesAlreadyReplacedDescendants)
{
    auto root = node ("R", { node ("Old", { node ("Old") }) });
    juce::StringArray seenChildren;
    vtu::replaceNodeOp (vtu::makeNodeIdSelector ("Old"), [&] (juce::ValueTree& t)
    {
        seenChildren.add (childTypes (t));
        juce::ValueTree replacement ("New");
        while (t.getNumChildren() > 0)
        {
            auto c = t.getChild (0);
            t.removeChild (0, nullptr);
            replacement.appendChild (c, nullptr);
        }
        return replacement;
    }) (root);

    EXPECT_EQ (seenChildren.joinIntoString ("|"), "|New");
    EXPECT_EQ (childTypes (root), "New");
    EXPECT_EQ (childTypes (root.getChild (0)), "New");
}

TEST (ValueTreeUpgrader, SetsAndUpdatesProperties)
{
    auto root = node ("Root", { node ("Item") });
    root.getChild (0).setProperty ("gain", 2, nullptr);

    vtu::setValueOp (vtu::makeNodeIdSelector ("Root"), "version", "1.2.0") (root);
    EXPECT_EQ (root.getProperty ("version").toString(), "1.2.0");

    int updates = 0;
    auto doubleIt = vtu::updateValueOp (always, "gain", [&] (juce::var v) { ++updates; return juce::var ((int) v * 2); });
    doubleIt (root);
    EXPECT_EQ ((int) root.getChild (0).getProperty ("gain"), 4);
    EXPECT_FALSE (root.hasProperty ("gain")); // not created where missing
    EXPECT_EQ (updates, 1);
}

TEST (ValueTreeUpgrader, SelectorsCompareLikeVarsAndCombine)
{
    juce::ValueTree text ("N"), number ("N"), missing ("N");
    text.setProperty ("p", "1", nullptr);
    number.setProperty ("p", 1, nullptr);

    const auto isOne = vtu::makePropertySelector ("p", 1);
    const auto isVoid = vtu::makePropertySelector ("p", juce::var());
    EXPECT_TRUE (isOne (text));
    EXPECT_TRUE (isOne (number));
    EXPECT_FALSE (isOne (missing));
    EXPECT_TRUE (isVoid (missing));

    int secondAsked = 0;
    const vtu::Selector counting = [&] (const juce::ValueTree&) { ++secondAsked; return true; };
    const vtu::Selector never = [] (const juce::ValueTree&) { return false; };
    EXPECT_FALSE (vtu::combineSelectors (never, counting) (text));
    EXPECT_EQ (secondAsked, 0);
    EXPECT_TRUE (vtu::combineSelectors (isOne, counting) (text));
    EXPECT_EQ (secondAsked, 1);

    EXPECT_TRUE (vtu::negateSelector (vtu::negateSelector (isOne)) (number));
    EXPECT_FALSE (vtu::negateSelector (isOne) (number));

    juce::ValueTree param ("PARAM"), noId ("PARAM"), other ("OTHER");
    param.setProperty ("id", "cutoff", nullptr);
    other.setProperty ("id", "cutoff", nullptr);
    const auto cutoff = vtu::makeAPVTSParamSelector ("cutoff");
    EXPECT_TRUE (cutoff (param));
    EXPECT_FALSE (cutoff (noId));
    EXPECT_FALSE (cutoff (other));
}

TEST (ValueTreeUpgrader, AddsParametersAtTheGivenIndexToEveryMatchingNode)
{
    struct Case { int index; int expectedPosition; };
    const Case cases[] { { 0, 0 }, { -1, 2 }, { 99, 2 }, { 1, 1 } };
    for (const auto& c : cases)
    {
        auto root = node ("State", { node ("Params", { node ("PARAM"), node ("PARAM") }), node ("Params", { node ("PARAM"), node ("PARAM") }) });
        vtu::addNewAPVTSParam (vtu::makeNodeIdSelector ("Params"), "newParam", 0.5, c.index) (root);

        for (const auto& params : root)
        {
            ASSERT_EQ (params.getNumChildren(), 3) << c.index;
            const auto added = params.getChild (c.expectedPosition);
            EXPECT_TRUE (added.hasType ("PARAM"));
            EXPECT_EQ (added.getProperty ("id").toString(), "newParam") << c.index;
            EXPECT_EQ ((double) added.getProperty ("value"), 0.5);
            EXPECT_EQ (added.getPropertyName (0).toString(), "id");
            EXPECT_EQ (added.getPropertyName (1).toString(), "value");
        }
    }
}
