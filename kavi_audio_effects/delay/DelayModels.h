#pragma once

// The three delay models that colour the signal on its way into and out of
// the shared delay line: digital (rate and bit reduction), bucket brigade
// (compander, clocked hold stage, saturation) and tape (saturation, emphasis,
// hiss, output low-pass, wow). A model without a line only colours.

#include "kavi_audio_effects/delay/DelayBuffer.h"
#include "kavi_audio_effects/plugins/Randomiser.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::delay
{
class DelayProcessor
{
public:
    virtual ~DelayProcessor() = default;

    virtual void setMaxSamplesPerProcess (unsigned numSamples);
    virtual void setSampleRate (float sampleRate);
    virtual void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          unsigned numSamples, float fraction) = 0;
    virtual void resetImpl() = 0;

    /** Clears the work buffers and the output DC state, then `resetImpl`. */
    void resetAll();

    juce::AudioBuffer<float> workLeft, workRight;
    DelayBuffer* delayBuffer = nullptr;
    float dcCoefficient = 0.0f;
    float dcState[2] { 0.0f, 0.0f };

protected:
    /** Runs the one-pole DC blocker with coefficient `k` over both channels. */
    static void dcBlock (float* left, float* right, unsigned numSamples, float k, float* states) noexcept;
    bool hasWork (unsigned numSamples) const noexcept
    {
        return static_cast<int> (numSamples) <= workLeft.getNumSamples();
    }
};

//==============================================================================
class DigitalDelay : public DelayProcessor
{
public:
    void setSampleRate (float sampleRate) override;
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  unsigned numSamples, float fraction) override;
    void resetImpl() override;

    float inputDcCoefficient = 0.0f;
    float inputDcState[2] { 0.0f, 0.0f };
    float sampleRate = 44100.0f;
    float levels = 0.0f, inverseLevels = 0.0f;
    float heldLeft = 0.0f, heldRight = 0.0f, holdCounter = 0.0f;
    float holdPeriod = 1.0f;
};

//==============================================================================
/** Level-dependent gain of a bucket-brigade line's compander. */
class Compander
{
public:
    void setSampleRate (float sampleRate);
    void setMaxSamplesPerProcess (unsigned numSamples);
    void process (const float* input, float* output, unsigned numSamples);

    float offset = 1.0e-8f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float envelope = 0.0f, smoothedEnvelope = 0.0f;
    float smoothingCoefficient = 0.0f;
    float releaseTime = 0.0044871024f;
    float releaseCoefficient = 0.0f;
    float angularStep = 0.0f;
    float releaseGrowth = 1.0f;
    float secondOffset = 1.0e-8f;
    juce::AudioBuffer<float> envelopeBuffer;
    float gain = 1.0f;
};

class BBDDelay : public DelayProcessor
{
public:
    void setMaxSamplesPerProcess (unsigned numSamples) override;
    void setSampleRate (float sampleRate) override;
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  unsigned numSamples, float fraction) override;
    void resetImpl() override;

    void initialise (float leftTimeMs, float rightTimeMs, float buckets, float glideBase);

    Compander companders[2];
    float inputDcCoefficient = 0.0f;
    float inputDcState[2] { 0.0f, 0.0f };
    float previous[2] { 0.0f, 0.0f };
    float held[2] { 0.0f, 0.0f };
    unsigned holdCounter[2] { 0, 0 };
    unsigned holdPeriod[2] { 0, 0 };
};

//==============================================================================
class TapeDelay : public DelayProcessor
{
public:
    TapeDelay();

    void setSampleRate (float sampleRate) override;
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  unsigned numSamples, float fraction) override;
    void resetImpl() override;

    /** Advances the wow generator by `steps` samples; returns the offset in ms. */
    float advanceWow (int steps) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> noiseLevel;
    plugins::Randomiser randomiser;
    StereoIIRFilter outputFilter;
    SSLHighShelfEQ preEmphasis, deEmphasis;
    float wowIncrement = 8.0f / 44100.0f;
    float wowPhase = 0.0f;
    bool wowRising = true;
    float wowDepth = 0.0f;
};
} // namespace kavi::delay
