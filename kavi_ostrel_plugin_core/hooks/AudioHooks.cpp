#include "kavi_ostrel_plugin_core/hooks/AudioHooks.h"

namespace kavi
{
void AudioHooks::setLevels (float left, float right)
{
    if (left == leftLevel.load() && right == rightLevel.load())
    {
        stopTimer();
        return;
    }

    if (! isTimerRunning())
        startTimer (timerIntervalMs);
    leftLevel.store (left);
    rightLevel.store (right);
}

void AudioHooks::timerCallback()
{
    levelsChanged (leftLevel.load(), rightLevel.load());
}
} // namespace kavi
