#include "kavi_audio_effects/delay/DelayModels.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::delay
{
using timetone::softClip;

namespace
{
float tenHertzCoefficient (float sampleRate)
{
    return std::min (1.0f - std::exp (-62.831856f / sampleRate), 1.0f);
}

void softClipBlock (float* data, unsigned numSamples) noexcept
{
    for (unsigned i = 0; i < numSamples; ++i)
        data[i] = softClip (data[i]);
}
} // namespace

//==============================================================================
void DelayProcessor::setMaxSamplesPerProcess (unsigned numSamples)
{
    const int length = timetone::nextPowerOfTwo (juce::jmax (1, static_cast<int> (numSamples)));
    timetone::sizeMonoBuffer (workLeft, length);
    timetone::sizeMonoBuffer (workRight, length);
    workLeft.clear();
    workRight.clear();
}

void DelayProcessor::setSampleRate (float sampleRate)
{
    dcCoefficient = tenHertzCoefficient (sampleRate);
    dcState[0] = dcState[1] = 0.0f;
}

void DelayProcessor::resetAll()
{
    timetone::clearBuffer (workLeft);
    timetone::clearBuffer (workRight);
    dcState[0] = dcState[1] = 0.0f;
    resetImpl();
}

void DelayProcessor::dcBlock (float* left, float* right, unsigned numSamples, float k, float* states) noexcept
{
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        float s = states[c];
        float* d = channels[c];
        for (unsigned i = 0; i < numSamples; ++i)
        {
            const float x = d[i];
            d[i] = x - s;
            s += k * (x - s);
        }
        states[c] = s;
    }
}

//==============================================================================
void DigitalDelay::setSampleRate (float fs)
{
    DelayProcessor::setSampleRate (fs);
    inputDcCoefficient = dcCoefficient;
    inputDcState[0] = inputDcState[1] = 0.0f;
    sampleRate = fs;
}

void DigitalDelay::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            unsigned numSamples, float fraction)
{
    if (! hasWork (numSamples))
        return;
    float* wl = workLeft.getWritePointer (0);
    float* wr = workRight.getWritePointer (0);
    for (unsigned i = 0; i < numSamples; ++i)
    {
        holdCounter += 1.0f;
        if (holdCounter >= holdPeriod)
        {
            holdCounter = 0.0f;
            heldLeft = std::floor (inLeft[i] * levels) * inverseLevels;
            heldRight = std::floor (inRight[i] * levels) * inverseLevels;
        }
        wl[i] = heldLeft;
        wr[i] = heldRight;
    }
    dcBlock (wl, wr, numSamples, inputDcCoefficient, inputDcState);

    const int n = static_cast<int> (numSamples);
    if (delayBuffer != nullptr)
    {
        delayBuffer->process (wl, wr, outLeft, outRight, numSamples, fraction);
        dcBlock (outLeft, outRight, numSamples, dcCoefficient, dcState);
    }
    else
    {
        juce::FloatVectorOperations::copy (outLeft, wl, n);
        juce::FloatVectorOperations::copy (outRight, wr, n);
    }
}

void DigitalDelay::resetImpl()
{
    inputDcState[0] = inputDcState[1] = 0.0f;
}

//==============================================================================
void Compander::setSampleRate (float fs)
{
    angularStep = juce::MathConstants<float>::twoPi / fs;
    const double w0 = 2.0 * juce::MathConstants<double>::pi * 75.0 / static_cast<double> (fs);
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) * 0.707213579;
    const double a0 = 1.0 + alpha;
    b0 = static_cast<float> ((1.0 + cosW) * 0.5 / a0);
    b1 = static_cast<float> (-(1.0 + cosW) / a0);
    b2 = static_cast<float> ((1.0 + cosW) * 0.5 / a0);
    a1 = static_cast<float> (-2.0 * cosW / a0);
    a2 = static_cast<float> ((1.0 - alpha) / a0);
    smoothingCoefficient = std::min (1.0f, angularStep / (0.001953125f + 1.0e-8f));
    releaseCoefficient = juce::jlimit (0.0f, 1.0f, 0.05f * angularStep / (releaseTime + 1.0e-8f));
    releaseGrowth = 1.0f + 1.0e-5f * fs / 88200.0f;
}

void Compander::setMaxSamplesPerProcess (unsigned numSamples)
{
    const int length = timetone::nextPowerOfTwo (juce::jmax (1, static_cast<int> (numSamples)));
    timetone::sizeMonoBuffer (envelopeBuffer, length);
    envelopeBuffer.clear();
}

void Compander::process (const float* input, float* output, unsigned numSamples)
{
    const int length = envelopeBuffer.getNumSamples();
    if (static_cast<int> (numSamples) > length)
        return;
    float* env = envelopeBuffer.getWritePointer (0);

    for (unsigned i = 0; i < numSamples; ++i)
    {
        const float x = input[i] + offset;
        offset = -offset;
        const float h = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = h;
        env[i] = h;
    }

    envelope += secondOffset;
    smoothedEnvelope += secondOffset;
    secondOffset = -secondOffset;

    for (unsigned i = 0; i < numSamples; ++i)
    {
        const float a = std::min (std::abs (env[i]), 1.0f);
        if (a > envelope)
        {
            envelope = a;
            releaseCoefficient = juce::jlimit (0.0f, 1.0f, 0.05f * angularStep / (std::max (releaseTime, 0.0f) + 1.0e-8f));
        }
        else
        {
            envelope += (a - envelope) * releaseCoefficient;
        }
        smoothedEnvelope += (envelope - smoothedEnvelope) * smoothingCoefficient;
        releaseCoefficient *= releaseGrowth;
        env[i] = smoothedEnvelope < 1.0e-15f ? 0.0f : std::min (smoothedEnvelope, 1.0f);
    }

    float peak = 0.0f;
    for (int i = 0; i < length - 1; ++i)
        peak = std::max (peak, env[i]);
    const float level = 20.0f * std::log10 (std::max (peak, 1.0e-6f));

    float target = 1.0f;
    if (level >= -3.0f)
    {
        const float ratio = 1.0f + juce::jlimit (0.0f, 1.0f, (9.0f - level) / 12.0f);
        const float gainDb = std::min (0.0f, (level + 3.0f) * (1.0f / ratio - 1.0f));
        target = std::pow (10.0f, gainDb / 20.0f);
    }

    const float step = (target - gain) / 256.0f;
    for (unsigned i = 0; i < numSamples; ++i)
    {
        gain += step;
        output[i] = softClip (gain * input[i]);
    }
}

//==============================================================================
void BBDDelay::setMaxSamplesPerProcess (unsigned numSamples)
{
    DelayProcessor::setMaxSamplesPerProcess (numSamples);
    for (auto& c : companders)
        c.setMaxSamplesPerProcess (numSamples);
}

void BBDDelay::setSampleRate (float fs)
{
    DelayProcessor::setSampleRate (fs);
    for (auto& c : companders)
        c.setSampleRate (fs);
    inputDcCoefficient = dcCoefficient;
    inputDcState[0] = inputDcState[1] = 0.0f;
}

void BBDDelay::initialise (float leftTimeMs, float rightTimeMs, float buckets, float glideBase)
{
    const float times[2] = { leftTimeMs, rightTimeMs };
    for (int c = 0; c < 2; ++c)
    {
        const float period = std::floor (8192.0f / (buckets / (2.0f * times[c] * 0.001f)));
        holdPeriod[c] = period > 0.0f && std::isfinite (period) ? static_cast<unsigned> (period) : 0u;
    }

    if (delayBuffer != nullptr)
    {
        const float fs = delayBuffer->sampleRate;
        delayBuffer->glideRateUp = 1.0f / std::max (32.0f, std::floor (207.0f * (1.0f - glideBase) + 3.0f) * 0.001f * fs);
        delayBuffer->glideRateDown = 1.0f / std::max (32.0f, std::floor (187.0f * (1.0f - glideBase) + 3.0f) * 0.001f * fs);
        delayBuffer->toneFilter.jumpTo (10000.0, 0.0, 0.0);
    }
}

void BBDDelay::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        unsigned numSamples, float fraction)
{
    if (! hasWork (numSamples))
        return;
    const int n = static_cast<int> (numSamples);
    float* work[2] = { workLeft.getWritePointer (0), workRight.getWritePointer (0) };
    juce::FloatVectorOperations::copy (work[0], inLeft, n);
    juce::FloatVectorOperations::copy (work[1], inRight, n);

    if (delayBuffer != nullptr)
        for (int c = 0; c < 2; ++c)
            companders[c].process (work[c], work[c], numSamples);

    for (int c = 0; c < 2; ++c)
    {
        const unsigned period = holdPeriod[c];
        if (period == 0)
            continue;
        float* w = work[c];
        const float inversePeriod = 1.0f / static_cast<float> (period);
        for (int i = 0; i < n; ++i)
        {
            holdCounter[c] += 1;
            if (holdCounter[c] >= period)
            {
                previous[c] = held[c];
                held[c] = w[i];
                holdCounter[c] = 0;
            }
            const float t = static_cast<float> (holdCounter[c]) * inversePeriod;
            w[i] = held[c] * 0.5f + (t * held[c] + (1.0f - t) * previous[c]) * 0.5f;
        }
    }

    dcBlock (work[0], work[1], numSamples, inputDcCoefficient, inputDcState);
    softClipBlock (work[0], numSamples);
    softClipBlock (work[1], numSamples);

    if (delayBuffer != nullptr)
    {
        delayBuffer->process (work[0], work[1], outLeft, outRight, numSamples, fraction);
        softClipBlock (outLeft, numSamples);
        softClipBlock (outRight, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::copy (outLeft, work[0], n);
        juce::FloatVectorOperations::copy (outRight, work[1], n);
    }
    dcBlock (outLeft, outRight, numSamples, dcCoefficient, dcState);
}

void BBDDelay::resetImpl()
{
    inputDcState[0] = inputDcState[1] = 0.0f;
}

//==============================================================================
TapeDelay::TapeDelay()
{
    noiseLevel.reset (100);
}

void TapeDelay::setSampleRate (float fs)
{
    DelayProcessor::setSampleRate (fs);
    outputFilter.setSampleRate (fs);
    preEmphasis.setSampleRate (fs);
    deEmphasis.setSampleRate (fs);
    preEmphasis.jumpTo (500.0, 0.0, 6.0);
    deEmphasis.jumpTo (500.0, 0.0, -6.0);

    plugins::Randomiser rateSource;
    const float u = (rateSource.getUniform() + 1.0f) * 0.5f;
    wowIncrement = (0.0625f + 1.9375f * u) / fs;
    noiseLevel.reset (100);
}

void TapeDelay::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         unsigned numSamples, float fraction)
{
    if (! hasWork (numSamples))
        return;
    const int n = static_cast<int> (numSamples);
    float* wl = workLeft.getWritePointer (0);
    float* wr = workRight.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        wl[i] = softClip (inLeft[i]);
        wr[i] = softClip (inRight[i]);
    }
    preEmphasis.process (wl, wr, wl, wr, numSamples);

    for (int i = 0; i < n; ++i)
    {
        const float noise = noiseLevel.getCurrentValue();
        wl[i] += randomiser.getPink() * 0.01f * noise;
        wr[i] += randomiser.getPink() * 0.01f * noise;
        noiseLevel.getNextValue();
    }

    if (delayBuffer != nullptr)
    {
        delayBuffer->process (wl, wr, outLeft, outRight, numSamples, fraction);
    }
    else
    {
        juce::FloatVectorOperations::copy (outLeft, wl, n);
        juce::FloatVectorOperations::copy (outRight, wr, n);
    }
    outputFilter.process (outLeft, outRight, outLeft, outRight, numSamples);
    deEmphasis.process (outLeft, outRight, outLeft, outRight, numSamples);
    dcBlock (outLeft, outRight, numSamples, dcCoefficient, dcState);
}

void TapeDelay::resetImpl()
{
    outputFilter.clearMemory();
    preEmphasis.clearMemory();
    deEmphasis.clearMemory();
}

float TapeDelay::advanceWow (int steps) noexcept
{
    float peak = -100.0f;
    for (int s = 0; s < steps; ++s)
    {
        wowPhase += wowIncrement;
        if (wowPhase > 1.0f)
        {
            wowPhase -= 1.0f;
            wowRising = true;
        }
        float w;
        if (wowRising)
        {
            w = 1.2f * wowPhase;
            if (w >= 1.0f)
            {
                w = 1.0f;
                wowRising = false;
            }
        }
        else
        {
            w = (1.0f - wowPhase) * 4.15f * 1.2f;
            if (w <= 0.0f)
            {
                w = 0.0f;
                wowRising = true;
            }
        }
        peak = std::max (peak, w);
    }
    if (peak < 0.0f)
        return wowDepth;
    return wowDepth * (1.0f + 4.0f * std::min (peak, 1.0f));
}
} // namespace kavi::delay
