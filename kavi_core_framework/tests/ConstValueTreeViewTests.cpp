#include <gtest/gtest.h>

#include "kavi_core_framework/state/ConstValueTreeView.h"

#include <atomic>
#include <thread>

TEST (ConstValueTreeView, SnapshotFollowsTheTreeAndIsIndependent)
{
    juce::ValueTree tree ("PluginGraph");
    kavi::ConstValueTreeView view (&tree);
    EXPECT_FALSE (view.getSnapshot().isValid()); // nothing changed yet

    tree.appendChild (juce::ValueTree ("Volume"), nullptr);
    tree.getChild (0).setProperty ("stateData", "4.abc", nullptr);
    auto snapshot = view.getSnapshot();
    EXPECT_TRUE (snapshot.isEquivalentTo (tree));

    snapshot.getChild (0).setProperty ("stateData", "changed", nullptr);
    EXPECT_EQ (tree.getChild (0)["stateData"].toString(), "4.abc");

    // Reassigning the watched member redirects the view to the new tree.
    tree = juce::ValueTree ("Other");
    EXPECT_EQ (view.getSnapshot().getType().toString(), "Other");
    tree = juce::ValueTree();
    EXPECT_FALSE (view.getSnapshot().isValid());
}

TEST (ConstValueTreeView, ReadersOnAnotherThreadNeverSeeAHalfCopiedTree)
{
    juce::ValueTree tree ("PluginGraph");
    kavi::ConstValueTreeView view (&tree);
    std::atomic<bool> done { false };
    std::atomic<int> badSnapshots { 0 };

    std::thread reader ([&] {
        while (! done)
        {
            const auto snapshot = view.getSnapshot();
            // Each change is copied whole: a snapshot lags the count by at
            // most the one child added before the count was set.
            const int lag = snapshot.getNumChildren() - (int) snapshot["count"];
            if (snapshot.isValid() && (lag < 0 || lag > 1))
                ++badSnapshots;
        }
    });

    for (int i = 0; i < 2000; ++i)
    {
        // The count is set after the child is added: both changes are copied.
        tree.appendChild (juce::ValueTree ("Entry"), nullptr);
        tree.setProperty ("count", tree.getNumChildren(), nullptr);
    }
    done = true;
    reader.join();
    EXPECT_EQ (badSnapshots.load(), 0);
    EXPECT_TRUE (view.getSnapshot().isEquivalentTo (tree));
}
