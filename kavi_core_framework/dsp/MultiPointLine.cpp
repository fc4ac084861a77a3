#include "kavi_core_framework/dsp/MultiPointLine.h"

namespace kavi
{
std::atomic<int> MultiPointLine::uidCounter { 0 };

const juce::Identifier MultiPointLine::valueTreeId ("MultiPointLine");
const juce::Identifier MultiPointLine::uidId ("MultiPointLineUid");
const juce::Identifier MultiPointLine::nodeId ("Node");

namespace
{
const juce::Identifier xId ("x");
const juce::Identifier yId ("y");

void raiseCounterTo (int value)
{
    auto seen = MultiPointLine::uidCounter.load();
    while (seen < value && ! MultiPointLine::uidCounter.compare_exchange_weak (seen, value)) {}
}
} // namespace

MultiPointLine::MultiPointLine()
    : uid (++uidCounter)
{
    restoreState (juce::ValueTree());
}

void MultiPointLine::restoreState (juce::ValueTree tree)
{
    points.clear(); // releases the storage too

    if (tree.isValid())
    {
        state = tree;

        // A tree without an identifier gets a fresh one, so that two lines
        // never end up sharing the last number handed out.
        if (tree.hasProperty (uidId))
            uid = static_cast<int> (tree.getProperty (uidId));
        else
            uid = ++uidCounter;

        raiseCounterTo (uid);

        for (const auto& child : tree)
            if (child.hasType (nodeId))
                points.add ({ static_cast<float> (static_cast<double> (child.getProperty (xId, 0.0))),
                              static_cast<float> (static_cast<double> (child.getProperty (yId, 1.0))) });
        return;
    }

    points.add ({ 0.0f, 0.0f });
    points.add ({ 1.0f, 1.0f });

    state = juce::ValueTree (valueTreeId);
    state.setProperty (uidId, uid, nullptr);
    for (int i = state.getNumChildren() - 1; i >= 0; --i)
        state.removeChild (i, nullptr);
    for (const auto& p : points)
    {
        juce::ValueTree node (nodeId);
        node.setProperty (xId, static_cast<double> (p.x), nullptr);
        node.setProperty (yId, static_cast<double> (p.y), nullptr);
        state.appendChild (node, nullptr);
    }
}
} // namespace kavi
