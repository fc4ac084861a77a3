#pragma once

// The delay engine's stereo line with gliding, interpolated taps, its stereo
// biquad with gliding parameters, and the filter/drive stage that can sit
// before, inside or after the feedback loop.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

namespace kavi::delay
{
//==============================================================================
/** Stereo biquad (Direct Form I, soft-clipped input) whose design parameters
    glide towards their targets and whose coefficients come from an
    exchangeable design function. */
class StereoIIRFilter
{
public:
    struct CoefficientState
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        double frequency = 440.0, resonance = 0.0, gainDb = 0.0;
        double frequencyStep = 0.0, resonanceStep = 0.0, gainStep = 0.0;
        bool frequencyGliding = false, resonanceGliding = false, gainGliding = false;
        double sampleRate = 44100.0, inverseSampleRate = 1.0 / 44100.0;
        double targetFrequency = 440.0, targetResonance = 0.0, targetGainDb = 0.0;
    };

    using CoefficientFunction = std::function<void (CoefficientState&)>;

    StereoIIRFilter();

    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, unsigned numSamples);

    /** Sets the rate and recomputes the coefficients. */
    void setSampleRate (double rate);

    /** Moves current and target values at once; the coefficients are
        recomputed only when something changed. */
    void jumpTo (double frequency, double resonance, double gainDb);

    /** Sets the glide targets. */
    void setTargets (double frequency, double resonance, double gainDb);

    void recomputeCoefficients();
    void clearMemory() noexcept;

    static void lowPassDesign (CoefficientState&);
    static void highPassDesign (CoefficientState&);
    static void highShelfDesign (CoefficientState&);

    CoefficientState state;
    float memory[2][4] {}; // per channel y1, y2, x1, x2
    CoefficientFunction coefficientFunction;

private:
    void runBiquad (int channel, const float* in, float* out, unsigned numSamples) noexcept;
    float tick (int channel, float input) noexcept;
};

/** A stereo high shelf (cookbook shelf-slope form with S = 0.5). */
class SSLHighShelfEQ : public StereoIIRFilter
{
public:
    SSLHighShelfEQ();
};

//==============================================================================
/** Low-pass, high-pass and drive stage of the feedback path. */
class FeedbackEffects
{
public:
    FeedbackEffects();

    void process (float* left, float* right, int numSamples);

    float gain = 1.0f;
    float targetGain = 1.0f;
    StereoIIRFilter lowPass;
    StereoIIRFilter highPass;
};

//==============================================================================
/** The shared stereo delay line. */
class DelayBuffer
{
public:
    using BlockCallback = std::function<void (float*, float*, int)>;

    DelayBuffer();

    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  unsigned numSamples, float fraction);
    void pushInToBuffer (const std::array<int, 2>& writeHeads, const float* inLeft, const float* inRight,
                         unsigned numSamples, float fraction);
    void clearDelay();

    /** Sizes the feedback and tap buffers (power of two >= n). */
    void setMaxBlockSize (int numSamples);
    /** Sizes both lines (a power of two). */
    void setLineLength (int length);
    int getLineLength() const noexcept { return lineLeft.getNumSamples(); }

    BlockCallback feedbackEffectsCallback;
    BlockCallback feedbackColourCallback;
    int feedbackFxPosition = 1;
    StereoIIRFilter toneFilter;
    float sampleRate = 44100.0f;
    float feedbackGain = 1.0f, feedbackGainTarget = 1.0f;
    float crossFeed = 0.0f, crossFeedTarget = 0.0f;
    float width = 0.0f, widthTarget = 0.0f;
    juce::AudioBuffer<float> feedbackLeft, feedbackRight;
    juce::AudioBuffer<float> tapLeft, tapRight;
    juce::AudioBuffer<float> lineLeft, lineRight;
    int writeHead[2] { 0, 0 };
    int readHead[2] { 0, 0 };
    bool pingPong = false;
    double targetDelay[2] { 0.0, 0.0 };
    double currentDelay[2] { 0.0, 0.0 };
    float glideRateUp = 1.0f / 32.0f;
    float glideRateDown = 1.0f / 32.0f;
};

/** Mid/side width over a block, the factor ramping from `value` to `target`;
    1 leaves the signal unchanged, 0 makes it mono, -1 swaps the channels. */
void applyWidth (float* left, float* right, unsigned numSamples, float& value, float target, float fraction) noexcept;
} // namespace kavi::delay
