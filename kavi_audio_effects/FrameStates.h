#pragma once

// The building blocks of a per-sample state machine over a stereo block:
// a frame, a circular stereo record, the state interface, a state that passes
// the input through and one that crossfades from one state to another. Each
// state yields one output frame per sample and names the state that takes
// the next sample.

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::effects
{
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

/** A circular record of the input, one channel each, of a power-of-two length. */
struct RecordBuffers
{
    juce::AudioBuffer<float> left, right;
    int length = 0;

    int mask() const noexcept { return length - 1; }
};

/** Channel 0 and 1 (channel 0 again for a one-channel block) of a block. */
inline Frame inputFrame (const juce::AudioBuffer<float>& input, int i) noexcept
{
    return { input.getSample (0, i), input.getSample (input.getNumChannels() > 1 ? 1 : 0, i) };
}

class FrameState
{
public:
    virtual ~FrameState() = default;
    virtual Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) = 0;
    virtual FrameState* getNextState() = 0;
};

class PassthroughState : public FrameState
{
public:
    Frame process (const juce::AudioBuffer<float>& input, int i) override { return inputFrame (input, i); }
    FrameState* getNextState() override { return this; }
};

/** Moves linearly from one state to another; both keep running. */
class MixingState : public FrameState
{
public:
    void start (FrameState* fromState, FrameState* toState, int lengthInSamples) noexcept
    {
        from = fromState;
        to = toState;
        position = 0;
        length = lengthInSamples;
    }

    Frame process (const juce::AudioBuffer<float>& input, int i) override
    {
        const auto a = from->process (input, i);
        const auto b = to->process (input, i);
        const auto t = (float) position / (float) length;
        ++position;
        return { a.left * (1.0f - t) + b.left * t, a.right * (1.0f - t) + b.right * t };
    }

    FrameState* getNextState() override
    {
        from = from->getNextState();
        to = to->getNextState();
        return position < length ? static_cast<FrameState*> (this) : to;
    }

    FrameState* from = nullptr;
    FrameState* to = nullptr;
    int position = 0;
    int length = 0;
};
} // namespace kavi::effects
