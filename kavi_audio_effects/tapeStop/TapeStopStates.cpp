#include "kavi_audio_effects/tapeStop/TapeStopStates.h"

#include <cmath>

namespace kavi::tapeStop
{
namespace
{
// Four-point, third-order Lagrange interpolation at x (0 <= x < 1) between y0 and y1.
float lagrange (float ym1, float y0, float y1, float y2, float x) noexcept
{
    const float c0 = y0;
    const float c1 = y1 - ym1 / 3.0f - y0 / 2.0f - y2 / 6.0f;
    const float c2 = (ym1 + y1) / 2.0f - y0;
    const float c3 = (y0 - y1) / 2.0f + (y2 - ym1) / 6.0f;
    return ((c3 * x + c2) * x + c1) * x + c0;
}
} // namespace

void StoppingState::start (RecordBuffers& buffersToUse, bool backwards, float decrement, float position) noexcept
{
    buffers = &buffersToUse;
    playBackwards = backwards;
    speedDecrement = decrement;
    readPosition = position;
    playbackSpeed = backwards ? -1.0f : 1.0f;
    gain = 1.0f;
}

Frame StoppingState::process (const juce::AudioBuffer<float>&, int)
{
    playbackSpeed -= speedDecrement;
    if (! playBackwards && playbackSpeed < 0.0f)
        playbackSpeed = 0.0f;

    const auto& b = *buffers;
    const int mask = b.mask();
    const float p = readPosition;
    const int k = (int) std::floor (p);
    const float x = p - (float) k;
    const float* left = b.left.getReadPointer (0);
    const float* right = b.right.getReadPointer (0);
    const auto at = [mask] (const float* data, int index) { return data[index & mask]; };

    Frame out { lagrange (at (left, k - 1), at (left, k), at (left, k + 1), at (left, k + 2), x),
                lagrange (at (right, k - 1), at (right, k), at (right, k + 1), at (right, k + 2), x) };

    auto next = p + playbackSpeed;
    const auto length = (float) b.length;
    if (next >= length)
        next -= length;
    else if (next < 0.0f)
        next += length;
    // Rounding can land exactly on the end; keep the position inside the ring.
    readPosition = next < length ? next : 0.0f;

    if ((! playBackwards && playbackSpeed < 0.0625f) || (playBackwards && playbackSpeed < -10.0f))
    {
        gain = juce::jmax (0.0f, gain - fadeStep);
        out.left *= gain;
        out.right *= gain;
    }
    return out;
}
} // namespace kavi::tapeStop
