#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kavi
{
/** A lock-protected deep copy of a value tree, refreshed on the message thread
    whenever the tree reports a change (redirection to another tree included),
    so that another thread can take a snapshot without touching the tree.

    It watches the owner's ValueTree member itself, so it follows the owner's
    reassignments of it. The snapshot stays invalid until the first change. */
class ConstValueTreeView : private juce::ValueTree::Listener
{
public:
    explicit ConstValueTreeView (juce::ValueTree* source);
    ~ConstValueTreeView() override;

    /** Copies the tree now, as a change does (where the tree is changed, or
        while it cannot change). */
    void refresh() { copyTree(); }

    /** A deep copy of the latest copy, taken under the lock (any thread). */
    juce::ValueTree getSnapshot() const;

    /** The lock that guards the copy; hold it while reading the copy. */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** The copy itself; read it only while holding getLock(). */
    const juce::ValueTree& getCopyUnlocked() const noexcept { return copy; }

private:
    void copyTree();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { copyTree(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { copyTree(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { copyTree(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { copyTree(); }
    void valueTreeParentChanged (juce::ValueTree&) override { copyTree(); }
    void valueTreeRedirected (juce::ValueTree&) override { copyTree(); }

    juce::ValueTree* source;
    juce::ValueTree copy;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConstValueTreeView)
};
} // namespace kavi
