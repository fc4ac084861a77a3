#pragma once

// The tape stop's state machine: pass through, stopping (playback of the
// recorded input at a falling speed), and a crossfade between two states.

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::tapeStop
{
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

/** The circular record of the input, one channel each, power-of-two length. */
struct RecordBuffers
{
    juce::AudioBuffer<float> left, right;
    int length = 0;

    int mask() const noexcept { return length - 1; }
};

inline Frame inputFrame (const juce::AudioBuffer<float>& input, int i) noexcept
{
    return { input.getSample (0, i), input.getSample (input.getNumChannels() > 1 ? 1 : 0, i) };
}

class TapestopState
{
public:
    virtual ~TapestopState() = default;
    virtual Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) = 0;
    virtual TapestopState* getNextState() = 0;
};

class PassthroughState : public TapestopState
{
public:
    Frame process (const juce::AudioBuffer<float>& input, int i) override { return inputFrame (input, i); }
    TapestopState* getNextState() override { return this; }
};

class StoppingState : public TapestopState
{
public:
    static constexpr float fadeStep = 1.0f / 128.0f;

    void start (RecordBuffers& buffersToUse, bool backwards, float decrement, float position) noexcept;

    Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) override;
    TapestopState* getNextState() override { return this; }

    RecordBuffers* buffers = nullptr;
    bool playBackwards = false;
    float speedDecrement = 0.0f;
    float readPosition = 0.0f;
    float playbackSpeed = 0.0f;
    float gain = 1.0f;
};

class MixingState : public TapestopState
{
public:
    void start (TapestopState* fromState, TapestopState* toState, int lengthInSamples) noexcept
    {
        from = fromState;
        to = toState;
        position = 0;
        length = lengthInSamples;
    }

    Frame process (const juce::AudioBuffer<float>& input, int sampleIndex) override;
    TapestopState* getNextState() override;

    TapestopState* from = nullptr;
    TapestopState* to = nullptr;
    int position = 0;
    int length = 0;
};
} // namespace kavi::tapeStop
