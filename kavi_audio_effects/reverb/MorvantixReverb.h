#pragma once

// The reverb effect's stereo engine: input stage, early reflections, input
// diffusion, the late core and an output stage. Produces only the wet signal.

#include "kavi_audio_effects/reverb/ReverbCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::reverb
{
/** Per side a recirculating line read by 16 taps, with a fixed cross-blend. */
class EarlyReflector
{
public:
    static constexpr int numTaps = 16;

    /** Starts a control cell: the taps' ramps take the steps that end them
        with the cell. */
    void beginCell (float inverseCellLength) noexcept;
    /** Ends the cell: the ramps are on their targets. */
    void endCell() noexcept;
    /** The taps and the feedback start from nothing again, as when new. */
    void restartRamps() noexcept;
    /** Moves the ramps of the open cell on by n samples without audio. */
    void advance (unsigned numSamples) noexcept;
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned numSamples);
    /** One whole cell of numSamples: begins it, processes it and ends it. */
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned numSamples, float inverseNumSamples)
    {
        beginCell (inverseNumSamples);
        process (inL, inR, outL, outR, numSamples);
        endCell();
    }

    float sampleRate = 44100.0f, inverseSampleRate = 1.0f / 44100.0f;
    float lastOutL = 0.0f, lastOutR = 0.0f;
    juce::AudioBuffer<float> bufferL, bufferR;
    int writeIndex = 0;
    float feedbackCurrent = 0.0f, feedbackTarget = 0.0f;
    float targetDelayL[numTaps] {}, targetDelayR[numTaps] {};
    float delayL[numTaps] {}, delayR[numTaps] {};
    float gain[numTaps] {};
    float targetGain[numTaps] {};
    float stepDelayL[numTaps] {}, stepDelayR[numTaps] {}, stepGain[numTaps] {};
    float stepFeedback = 0.0f;
    bool ramped = true; ///< the open cell moves its ramps (or the taps were never set)
    int tapL[numTaps] { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    int tapR[numTaps] { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};

/** Two all-pass stages in series on half the input, plus the other half. */
class DualAllPassFilter
{
public:
    void setMaxDelayTime (int maxSamples);
    void process (const float* input, float* output, int numSamples) noexcept;
    void clear();

    juce::AudioBuffer<float> bufferA;
    int writeIndexA = 0;
    int delayA = 0;
    juce::AudioBuffer<float> bufferB;
    int writeIndexB = 0;
    int delayB = 0;
    float coefficient = 0.5f;
};

class MorvantixReverb
{
public:
    MorvantixReverb();

    void prepare (double sampleRate, int maxBlockSize);
    void reset();

    void setGains (float input, float output) noexcept;
    void setCoreSize (float size) noexcept;
    void setDiffusion (float c) noexcept;
    void setDecay (float decay) noexcept;
    void setDamping (float frequencyHz, float gainDb);
    void setEarlyReflections (float sizeScale, float preDelaySamples, float decay) noexcept;
    void setLevels (float late, float early) noexcept;

    /** Control work (ramps, the late lines' modulation) runs on a grid of
        cells of this many samples anchored to the stream, so that the host's
        block sizes do not change what comes out. */
    static constexpr int cellLength = 100;

    void process (const float* inL, const float* inR, float* wetL, float* wetR, int numSamples);
    /** Runs the control grid, the ramps and the late lines' modulation on by
        n samples without audio; the lines keep what they hold. */
    void skip (int numSamples) noexcept;

    int getMaxBlockSize() const noexcept { return gainedBuffer.getNumSamples(); }

private:
    void beginCell() noexcept;
    void endCell() noexcept;
    void processPart (const float* inL, const float* inR, float* wetL, float* wetR, int offset, int numSamples);

public:

    float inputGainCurrent = 1.0f, inputGainTarget = 1.0f, inputGainStep = 0.0f;
    float outputGainCurrent = 1.0f, outputGainTarget = 1.0f, outputGainStep = 0.0f;
    int cellLeft = 0; ///< samples left in the open control cell
    EarlyReflector earlyReflector;
    ReverbCore core;
    DualAllPassFilter diffusers[4];
    float diffusion = 0.3f;
    float sampleRate = 0.0f;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> gainedBuffer;
    juce::AudioBuffer<float> earlyBuffer;
    juce::AudioBuffer<float> coreBuffer;
    juce::AudioBuffer<float> diffusedBuffer1, diffusedBuffer2;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> lateLevel, earlyLevel;
};
} // namespace kavi::reverb
