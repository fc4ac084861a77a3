#pragma once

#include <juce_core/juce_core.h>

namespace kavi
{
/** Plain listener pointers, not owned. A listener is registered once; calls
    go to the most recently added first, and a listener may remove itself
    (or another) during a call. */
template <typename ListenerType>
class Listeners
{
public:
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            list.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerType* listener) { list.removeFirstMatchingValue (listener); }

    template <typename Callback>
    void call (Callback&& callback)
    {
        for (int i = list.size(); --i >= 0;)
            if (i < list.size())
                callback (*list.getUnchecked (i));
    }

    int size() const noexcept { return list.size(); }

private:
    juce::Array<ListenerType*> list;
};
} // namespace kavi
