#pragma once

// The tape stop's state machine: pass through, stopping (playback of the
// recorded input at a falling speed), and a crossfade between two states.

#include "kavi_audio_effects/FrameStates.h"

namespace kavi::tapeStop
{
using effects::Frame;
using effects::inputFrame;
using effects::MixingState;
using effects::PassthroughState;
using effects::RecordBuffers;
using TapestopState = effects::FrameState;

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
} // namespace kavi::tapeStop
