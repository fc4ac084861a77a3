#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "kavi_nexlo_api/Analytics.h"

namespace juce
{
// The message loop's single step on Linux (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kavi::cards_test
{
/** An analytics facade that records what it is asked to log. */
struct RecordingAnalytics : Analytics
{
    RecordingAnalytics() : Analytics ("test", "0") {}

    struct Event
    {
        juce::String name;
        std::vector<std::pair<juce::String, juce::String>> pairs;
    };

    void logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& properties,
                   std::vector<AnalyticsEndpointID>) override
    {
        Event e { name, {} };
        for (const auto& p : properties)
            e.pairs.emplace_back (p.name, p.value.text);
        events.push_back (e);
    }

    std::vector<Event> events;
};

inline juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downPosition, now, 1, position != downPosition);
}

/** Runs the message loop for a while. */
inline void runLoop (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace kavi::cards_test
