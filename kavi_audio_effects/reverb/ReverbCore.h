#pragma once

// The late tail of the reverb: a figure-of-eight loop of four modulated
// all-pass/delay modules with damping and low shelves between the halves.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace kavi::reverb
{
/** One interpolating delay on a power-of-two line. */
struct DelayLine
{
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;
    float targetDelay = 0.0f;
    float currentDelay = 0.0f;
    /** The line and its index mask, fetched once per block (fetching marks
        the buffer as written). */
    float* data = nullptr;
    int mask = 0;

    void setMaxDelayTime (int maxSamples);
    void clear();
    void fetch() noexcept
    {
        data = buffer.getWritePointer (0);
        mask = buffer.getNumSamples() - 1;
    }
};

/** Two interpolating all-pass stages and a plain delay, with a slow
    quadrature oscillator on the all-pass delays. */
struct AllPassDelay
{
    DelayLine allPass1, allPass2;
    DelayLine delay;
    float baseDelay1 = 0.0f, baseDelay2 = 0.0f;
    float lfoIncrement = 0.0f;
    float lfoPhase = 0.0f;
    float coefficient = 0.5f;

    /** One sample; the lines must have been fetched for the block. */
    float process (float x) noexcept;
    void fetch() noexcept
    {
        allPass1.fetch();
        allPass2.fetch();
        delay.fetch();
    }
    void reset();
};

/** A cookbook shelf (Direct Form I). */
struct ShelfFilter
{
    float sampleRate = 44100.0f;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
    float frequency = 0.0f; ///< as asked; the design keeps it below maxCornerOverRate x the rate
    float gainDb = 0.0f;
    bool highShelf = false;

    static constexpr double maxCornerOverRate = 0.49;

    void design (float frequencyHz, float gain, bool high);
    float process (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void clearMemory() noexcept { y1 = y2 = x1 = x2 = 0.0f; }
};

class ReverbCore
{
public:
    ReverbCore();

    void prepare (float sampleRate);
    /** Seeds the oscillator-rate generator used by the next `prepare`. Without
        a seed it uses a fixed one, so that every render of a session sounds the
        same. */
    void setRandomSeed (int64_t seed) noexcept { nextSeed = seed; hasSeed = true; }
    static constexpr int64_t defaultSeed = 0x52657662; // any fixed value
    void setDamping (float frequencyHz, float gainDb);
    void reset();
    /** Starts a control cell of the given length: the modules' oscillators
        move on by the whole cell and set their delays' targets, and the loop
        gain takes the step that ends its ramp with the cell. A host block
        that ends inside the cell leaves them as they are for the rest of it. */
    void beginCell (unsigned cellLength, float inverseCellLength) noexcept;
    /** Ends the cell: the loop gain is on its target. */
    void endCell() noexcept { loopGainCurrent = loopGainTarget; }
    /** Runs the size, diffusion and loop-gain ramps on by n samples of the
        open cell without audio. */
    void advance (unsigned numSamples) noexcept;
    void process (const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                  unsigned numSamples);
    /** One whole cell of numSamples: begins it, processes it and ends it. */
    void process (const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                  unsigned numSamples, float inverseNumSamples)
    {
        beginCell (numSamples, inverseNumSamples);
        process (inL, inR, out1, out2, out3, out4, numSamples);
        endCell();
    }

    static constexpr float moduleFactors[4] = { 5.5f, 8.0f, 6.0f, 7.5f };

    AllPassDelay modules[4];
    ShelfFilter lowShelfA, lowShelfB;
    ShelfFilter highShelfA, highShelfB;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> size;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> coefficient;
    float loopGainCurrent = 0.5f, loopGainTarget = 0.5f, loopGainStep = 0.0f;
    float feedback = 0.0f;
    float sampleRate = 44100.0f;

private:
    void applyModuleSettings (float s, float c) noexcept;
    /** process() with the four modules as the four lanes of a vector, for
        blocks without ramps whose plain delays are at least two samples
        long (their outputs then only read what earlier samples wrote). */
    void processAsLanes (const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                         unsigned numSamples) noexcept;

    int64_t nextSeed = 0;
    bool hasSeed = false;
};
} // namespace kavi::reverb
