#pragma once

// The beat repeat's state machine: pass through, loop, and a crossfade from
// one state to another. Each state yields one output frame per sample.

#include "kavi_audio_effects/FrameStates.h"

namespace kavi::beatRepeat
{
using effects::Frame;
using effects::inputFrame;
using effects::MixingState;
using effects::PassthroughState;
using effects::RecordBuffers;
using LooperState = effects::FrameState;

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
} // namespace kavi::beatRepeat
