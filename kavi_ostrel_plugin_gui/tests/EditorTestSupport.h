#pragma once

#include "kavi_nexlo_api/Analytics.h"
#include "kavi_ostrel_gui_framework/AlignedOverlay.h"

#include <juce_events/juce_events.h>

namespace juce
{
JUCE_API bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kavi::test
{
/** An analytics endpoint that keeps each logged event as its name followed
    by " name=value" pairs. */
struct EventLog : AnalyticsImpl
{
    explicit EventLog (juce::StringArray& e) : events (e) {}
    void logEvent (const juce::String& name, const std::vector<NameValuePair>& properties) override
    {
        juce::String line = name;
        for (const auto& p : properties)
            line << " " << p.name << "=" << p.value.text;
        events.add (line);
    }
    juce::StringArray& events;
};

/** Runs the message loop for a while. */
inline void pumpMessages (int milliseconds = 20)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** An overlay content of a fixed preferred size. */
struct FixedContent : gui::OverlayContentView
{
    FixedContent (float w, float h) : size (0.0f, 0.0f, w, h) {}
    juce::Rectangle<float> getDesiredSize() const override { return size; }
    juce::Rectangle<float> size;
};

/** A content controller that counts its own destruction. */
struct CountingContentController : gui::OverlayContentController
{
    explicit CountingContentController (int* destroyed = nullptr) : destroyedCount (destroyed) {}
    ~CountingContentController() override
    {
        if (destroyedCount != nullptr)
            ++*destroyedCount;
    }
    using gui::OverlayContentController::requestDismissal;
    int* destroyedCount;
};

/** A mouse-up event on a component at a local position. */
inline juce::MouseEvent makeMouseUp (juce::Component& c, juce::Point<float> where)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, where, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, where, now, 1, false);
}

inline gui::OverlayContentPair makeContent (float w = 100.0f, float h = 50.0f, int* destroyed = nullptr)
{
    return { std::make_unique<FixedContent> (w, h), std::make_unique<CountingContentController> (destroyed) };
}
} // namespace kavi::test
