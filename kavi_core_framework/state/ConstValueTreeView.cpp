#include "kavi_core_framework/state/ConstValueTreeView.h"

namespace kavi
{
ConstValueTreeView::ConstValueTreeView (juce::ValueTree* s) : source (s)
{
    jassert (source != nullptr);
    source->addListener (this);
}

ConstValueTreeView::~ConstValueTreeView()
{
    source->removeListener (this);
}

void ConstValueTreeView::copyTree()
{
    auto fresh = source->isValid() ? source->createCopy() : juce::ValueTree();
    const juce::ScopedLock sl (lock);
    copy = std::move (fresh);
}

juce::ValueTree ConstValueTreeView::getSnapshot() const
{
    const juce::ScopedLock sl (lock);
    return copy.isValid() ? copy.createCopy() : juce::ValueTree();
}
} // namespace kavi
