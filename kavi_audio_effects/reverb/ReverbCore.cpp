#include "kavi_audio_effects/reverb/ReverbCore.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <algorithm>
#include <cmath>

namespace kavi::reverb
{
constexpr float ReverbCore::moduleFactors[4];

namespace
{
/** std::floor for |x| < 2^31, without the library call that the baseline
    instruction set makes of it. */
inline int floorToInt (float x) noexcept
{
    const int i = static_cast<int> (x);
    return static_cast<float> (i) > x ? i - 1 : i;
}

inline __attribute__ ((always_inline)) float readLinear (const float* data, int mask, float pos) noexcept
{
    const int j = floorToInt (pos);
    const float jf = static_cast<float> (j);
    const float f = pos - jf;
    return (1.0f - f) * data[j & mask] + f * data[(j + 1) & mask];
}
} // namespace

//==============================================================================
void DelayLine::setMaxDelayTime (int maxSamples)
{
    const int length = timetone::nextPowerOfTwo (juce::jmax (1, maxSamples));
    if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != length)
        buffer.setSize (1, length, false, false, false);
    buffer.clear();
}

void DelayLine::clear()
{
    timetone::clearBuffer (buffer);
}

inline __attribute__ ((always_inline)) float AllPassDelay::process (float x) noexcept
{
    const float g = coefficient;
    float signal = x;
    for (auto* stage : { &allPass1, &allPass2 })
    {
        const int mask = stage->mask;
        float* data = stage->data;
        stage->currentDelay += (stage->targetDelay - stage->currentDelay) * 0.015625f;
        stage->writeIndex = (stage->writeIndex + 1) & mask;
        const float r = readLinear (data, mask, static_cast<float> (stage->writeIndex) - stage->currentDelay);
        const float y = r - g * signal;
        data[stage->writeIndex] = g * y + signal;
        signal = y;
    }

    const int mask = delay.mask;
    float* data = delay.data;
    delay.currentDelay = delay.targetDelay;
    delay.writeIndex = (delay.writeIndex + 1) & mask;
    data[delay.writeIndex] = signal;
    return readLinear (data, mask, static_cast<float> (delay.writeIndex) - delay.currentDelay);
}

void AllPassDelay::reset()
{
    for (auto* line : { &allPass1, &allPass2, &delay })
    {
        // The write position too: the interpolated reads round with it.
        line->clear();
        line->writeIndex = 0;
        line->currentDelay = 0.0f;
    }
}

//==============================================================================
void ShelfFilter::design (float frequencyHz, float gain, bool high)
{
    frequency = frequencyHz;
    gainDb = gain;
    highShelf = high;
    const double A = std::pow (10.0, static_cast<double> (gain) / 40.0);
    // The cookbook shelf is unstable with its corner above the Nyquist
    // frequency, where the damping range (up to 20 kHz) reaches at rates
    // below 40 kHz: the corner stays just under it. From 44.1 kHz up the
    // whole range is below the limit and nothing changes.
    const double corner = std::min (static_cast<double> (frequencyHz), maxCornerOverRate * static_cast<double> (sampleRate));
    const double w = 2.0 * juce::MathConstants<double>::pi * corner / static_cast<double> (sampleRate);
    const double cosW = std::cos (w);
    const double beta = std::sin (w) * std::sqrt (A) / 0.707213579;
    double nb0, nb1, nb2, na0, na1, na2;
    if (high)
    {
        nb0 = A * ((A + 1.0) + (A - 1.0) * cosW + beta);
        nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
        nb2 = A * ((A + 1.0) + (A - 1.0) * cosW - beta);
        na0 = (A + 1.0) - (A - 1.0) * cosW + beta;
        na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
        na2 = (A + 1.0) - (A - 1.0) * cosW - beta;
    }
    else
    {
        nb0 = A * ((A + 1.0) - (A - 1.0) * cosW + beta);
        nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
        nb2 = A * ((A + 1.0) - (A - 1.0) * cosW - beta);
        na0 = (A + 1.0) + (A - 1.0) * cosW + beta;
        na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
        na2 = (A + 1.0) + (A - 1.0) * cosW - beta;
    }
    b0 = static_cast<float> (nb0 / na0);
    b1 = static_cast<float> (nb1 / na0);
    b2 = static_cast<float> (nb2 / na0);
    a1 = static_cast<float> (na1 / na0);
    a2 = static_cast<float> (na2 / na0);
}

//==============================================================================
ReverbCore::ReverbCore()
{
    size.setCurrentAndTargetValue (120.0f);
    coefficient.setCurrentAndTargetValue (0.5f);
}

void ReverbCore::applyModuleSettings (float s, float c) noexcept
{
    const float v = sampleRate / 44100.0f;
    for (int k = 0; k < 4; ++k)
    {
        auto& m = modules[k];
        const float f = moduleFactors[k];
        m.baseDelay1 = s * f * v;
        m.baseDelay2 = (s * 1.3f) * f * v;
        m.delay.targetDelay = (s * 1.6f) * f * v;
        m.coefficient = c;
    }
}

void ReverbCore::prepare (float rate)
{
    sampleRate = rate;
    size.reset (static_cast<int> (std::floor (0.05 * static_cast<double> (rate))));
    coefficient.reset (static_cast<int> (std::floor (static_cast<double> (0.01f) * static_cast<double> (rate))));

    juce::Random random (hasSeed ? nextSeed : defaultSeed);

    const int lineLength = juce::roundToInt (rate);
    for (auto& m : modules)
    {
        const float r = random.nextFloat();
        m.lfoIncrement = (r * 0.6f + 0.9f) * (1.0f / rate);
        m.allPass1.setMaxDelayTime (lineLength);
        m.allPass2.setMaxDelayTime (lineLength);
        m.delay.setMaxDelayTime (lineLength);
    }

    for (auto* shelf : { &lowShelfA, &lowShelfB, &highShelfA, &highShelfB })
        shelf->sampleRate = rate;
    lowShelfA.design (30.0f, -2.0f, false);
    lowShelfB.design (30.0f, -2.0f, false);
    highShelfA.design (1000.0f, -2.0f, true);
    highShelfB.design (1000.0f, -2.0f, true);

    const float s = size.getTargetValue();
    const float c = coefficient.getTargetValue();
    const float v = rate / 44100.0f;
    for (int k = 0; k < 4; ++k)
    {
        auto& m = modules[k];
        const float f = moduleFactors[k];
        m.baseDelay1 = s * f * v;
        m.baseDelay2 = (1.3f * s) * f * v;
        m.delay.targetDelay = f * (1.6f * s) * v;
        m.coefficient = c;
    }
}

void ReverbCore::setDamping (float frequencyHz, float gainDb)
{
    lowShelfA.design (30.0f, -2.0f, false);
    lowShelfB.design (30.0f, -2.0f, false);
    highShelfA.design (frequencyHz, gainDb, true);
    highShelfB.design (frequencyHz, gainDb, true);
}

void ReverbCore::reset()
{
    for (auto& m : modules)
    {
        m.reset();
        m.lfoPhase = 0.0f;
    }
    for (auto* shelf : { &lowShelfA, &lowShelfB, &highShelfA, &highShelfB })
        shelf->clearMemory();
    feedback = 0.0f;
    // The ramps start again where a new core's start.
    size.setCurrentAndTargetValue (120.0f);
    coefficient.setCurrentAndTargetValue (0.5f);
    applyModuleSettings (120.0f, 0.5f);
    loopGainCurrent = loopGainTarget = 0.5f;
    loopGainStep = 0.0f;
}

void ReverbCore::beginCell (unsigned cellLength, float inverseCellLength) noexcept
{
    constexpr float twoPi = 6.2831855f;
    for (auto& m : modules)
    {
        for (unsigned i = 0; i < cellLength; ++i)
        {
            m.lfoPhase += m.lfoIncrement;
            if (m.lfoPhase > 1.0f)
                m.lfoPhase -= 1.0f;
        }
        const float s = std::sin (twoPi * m.lfoPhase);
        const float c = std::cos (twoPi * m.lfoPhase);
        m.allPass1.targetDelay = m.baseDelay1 * 0.01f * s + m.baseDelay1;
        m.allPass2.targetDelay = m.baseDelay2 * 0.01f * c + m.baseDelay2;
    }
    loopGainStep = (loopGainTarget - loopGainCurrent) * inverseCellLength;
}

void ReverbCore::advance (unsigned numSamples) noexcept
{
    size.skip (static_cast<int> (numSamples));
    coefficient.skip (static_cast<int> (numSamples));
    loopGainCurrent += loopGainStep * static_cast<float> (numSamples);
}

void ReverbCore::process (const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                          unsigned numSamples)
{
    if (modules[0].delay.buffer.getNumSamples() == 0)
        return; // not prepared

    const float gainStep = loopGainStep;
    const bool ramping = size.isSmoothing() || coefficient.isSmoothing();
    for (auto& m : modules)
        m.fetch();

    for (unsigned i = 0; i < numSamples; ++i)
    {
        if (ramping)
            applyModuleSettings (size.getNextValue(), coefficient.getNextValue());

        loopGainCurrent += gainStep;
        const float d = (inL[i] + inR[i]) * 0.5f;
        const float o1 = modules[0].process (feedback + d);
        out1[i] = o1;
        const float o2 = modules[1].process (o1);
        out2[i] = o2;
        const float h = lowShelfA.process (highShelfA.process (o2));
        const float o3 = modules[2].process (h * loopGainCurrent + d);
        out3[i] = o3;
        const float o4 = modules[3].process (o3);
        out4[i] = o4;
        feedback = lowShelfB.process (highShelfB.process (o4)) * loopGainCurrent;
    }
}
} // namespace kavi::reverb
