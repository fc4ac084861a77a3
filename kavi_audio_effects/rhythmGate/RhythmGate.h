#pragma once

// The gate of the rhythm gate effect: steps through a pattern, opening over
// 32 samples at a closed-to-open step change and closing over a release time
// at an open-to-closed one. Audio thread only.

#include "kavi_audio_effects/rhythmGate/RhythmGatePatterns.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::rhythmGate
{
enum class EnvelopeState
{
    attacking = 0,
    open = 1,
    releasing = 2,
    closed = 3
};

struct RhythmGate
{
    static constexpr int attackSamples = 32;
    static constexpr int maxEnvelopeLength = 100;

    RhythmGate() : envelopeBuffer (1, maxEnvelopeLength) { envelopeBuffer.clear(); }

    const Pattern& currentPattern() const noexcept { return allPatterns[(size_t) patternIndex]; }

    /** Applies the gate to numSamples (at most maxEnvelopeLength) samples of
        one or two channels (right may be null) and advances the step grid. */
    void processEnvelope (float* left, float* right, int numSamples);

    /** Starts an attack or a release when the step changes from closed to
        open or from open to closed. */
    void followStepChange (bool wasOpen, bool isOpen) noexcept;

    /** Back to the start: closed, level 0, step 0. */
    void close() noexcept;

    long long patternIndex = 0;
    int stepIndex = 0;
    int samplesPerStep = 0;
    int sampleCounter = 0;
    EnvelopeState envelopeState = EnvelopeState::closed;
    float envelopeLevel = 0.0f;
    float releaseDecrement = 0.01f;
    juce::AudioBuffer<float> envelopeBuffer;
};
} // namespace kavi::rhythmGate
