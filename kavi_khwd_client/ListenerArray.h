#pragma once

#include <juce_core/juce_core.h>

namespace kavi
{
/** A list of listener pointers: adding ignores null and duplicates, removing
    drops the pointer, and a call goes from the last added to the first while
    staying safe when listeners are added or removed during the call. */
template <typename ListenerType>
class ListenerArray
{
public:
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerType* listener) { listeners.removeFirstMatchingValue (listener); }
    bool contains (ListenerType* listener) const { return listeners.contains (listener); }
    int size() const noexcept { return listeners.size(); }

    template <typename Callback>
    void call (Callback&& callback)
    {
        for (int i = listeners.size(); --i >= 0;)
        {
            if (i >= listeners.size())
            {
                i = listeners.size();
                continue;
            }
            callback (*listeners.getUnchecked (i));
        }
    }

private:
    juce::Array<ListenerType*> listeners;
};
} // namespace kavi
