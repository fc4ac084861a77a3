#pragma once

// The beat repeat's state machine: pass through, loop, and a crossfade from
// one state to another. Each state yields one output frame per sample.

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::beatRepeat
{
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

/** The two record buffers, one channel each, of a power-of-two length. */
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

class LooperState
{
public:
    virtual ~LooperState() = default;
    virtual Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) = 0;
    virtual LooperState* getNextState() = 0;
};

class PassthroughState : public LooperState
{
public:
    Frame process (const juce::AudioBuffer<float>& input, int i) override { return inputFrame (input, i); }
    LooperState* getNextState() override { return this; }
};

/** Records from the loop start and plays back the first loopLength samples
    over and over; at each wrap what followed the slice is crossfaded into the
    slice's start. */
class LoopingState : public LooperState
{
public:
    static constexpr int wrapFadeLength = 128;

    void start (RecordBuffers& buffersToUse, int newLoopLength) noexcept;

    Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) override;
    LooperState* getNextState() override { return this; }

    RecordBuffers* buffers = nullptr;
    int writePosition = 0;
    int loopLength = 0;
    int readPosition = 0;
    int fadeReadPosition = 0;
    int fadePosition = 0;
    int fadeLength = 0;
};

/** Moves linearly from one state to another; both keep running. */
class MixingState : public LooperState
{
public:
    void start (LooperState* fromState, LooperState* toState, int lengthInSamples) noexcept
    {
        from = fromState;
        to = toState;
        position = 0;
        length = lengthInSamples;
    }

    Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) override;
    LooperState* getNextState() override;

    LooperState* from = nullptr;
    LooperState* to = nullptr;
    int position = 0;
    int length = 0;
};
} // namespace kavi::beatRepeat
