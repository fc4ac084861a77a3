#include "kavi_audio_effects/beatRepeat/BeatRepeatStates.h"

namespace kavi::beatRepeat
{
void LoopingState::start (RecordBuffers& buffersToUse, int newLoopLength) noexcept
{
    buffers = &buffersToUse;
    writePosition = 0;
    readPosition = 0;
    fadeReadPosition = 0;
    fadePosition = 0;
    fadeLength = wrapFadeLength;
    loopLength = newLoopLength;
}

Frame LoopingState::process (const juce::AudioBuffer<float>& input, int i)
{
    auto& b = *buffers;
    const int mask = b.mask();
    float* left = b.left.getWritePointer (0);
    float* right = b.right.getWritePointer (0);

    if (writePosition < b.length)
    {
        const auto in = inputFrame (input, i);
        left[writePosition & mask] = in.left;
        right[writePosition & mask] = in.right;
        ++writePosition;
    }

    Frame out { left[readPosition & mask], right[readPosition & mask] };

    if (fadePosition < fadeLength)
    {
        const auto t = (float) fadePosition / (float) fadeLength;
        ++fadePosition;
        const Frame faded { left[fadeReadPosition & mask], right[fadeReadPosition & mask] };
        ++fadeReadPosition;
        out.left = faded.left * (1.0f - t) + out.left * t;
        out.right = faded.right * (1.0f - t) + out.right * t;
    }

    ++readPosition;
    if (readPosition >= loopLength)
    {
        fadeReadPosition = readPosition;
        readPosition = 0;
        fadePosition = 0;
    }
    return out;
}
} // namespace kavi::beatRepeat
