#pragma once

#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace kavi
{
/** The output level, handed over by the audio thread once per block and
    republished every 16 ms on the message thread while it keeps changing. */
class AudioHooks : private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 16;

    AudioHooks() = default;
    ~AudioHooks() override = default;

    /** Audio thread: a repeated pair stops the timer; a new pair is stored
        and (re)starts it. */
    void setLevels (float left, float right);

    PolicyMulticallback<detail::NoLockingPolicy, float, float> levelsChanged;

    bool isPublishing() const { return isTimerRunning(); }
    float getLeftLevel() const noexcept { return leftLevel.load(); }
    float getRightLevel() const noexcept { return rightLevel.load(); }

    void timerCallback() override;

private:
    std::atomic<float> leftLevel { 0.0f }, rightLevel { 0.0f };
};
} // namespace kavi
