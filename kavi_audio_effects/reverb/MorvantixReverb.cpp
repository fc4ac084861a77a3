#include "kavi_audio_effects/reverb/MorvantixReverb.h"

#include "kavi_audio_effects/plugins/FloatLanes.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavi::reverb
{
using timetone::softClip;

namespace
{
constexpr int tapSamplesLeft[16] = { 1000, 1580, 1750, 1930, 2000, 2180, 2150, 2280, 2240, 2340, 2275, 2380, 2320, 2415, 2345, 2432 };
constexpr int tapSamplesRight[16] = { 1080, 1500, 1830, 1850, 2080, 2100, 2230, 2200, 2320, 2260, 2355, 2300, 2400, 2335, 2425, 2352 };

/** The step that takes `current` to `target` over a cell, or 0 when the
    two are that close. */
float rampStep (float current, float target, float inverseCellLength) noexcept
{
    const float step = (target - current) * inverseCellLength;
    return std::abs (step) >= 1.0e-6f ? step : 0.0f;
}

// Moves `current` on by `step` per sample while scaling both channels.
void rampGain (float* left, float* right, int numSamples, float& current, float step) noexcept
{
    if (step != 0.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            current += step;
            left[i] *= current;
            right[i] *= current;
        }
    }
    else
    {
        juce::FloatVectorOperations::multiply (left, current, numSamples);
        juce::FloatVectorOperations::multiply (right, current, numSamples);
    }
}

} // namespace

//==============================================================================
namespace
{
/** out[i] += g * line[(start + i) & mask]: the positions run in at most two
    stretches, before and after the line's end. */
void addTap (float* out, const float* line, int start, int mask, float g, unsigned n) noexcept
{
    unsigned done = 0;
    while (done < n)
    {
        const unsigned run = std::min (n - done, static_cast<unsigned> (mask + 1 - start));
        juce::FloatVectorOperations::addWithMultiply (out + done, line + start, g, static_cast<int> (run));
        done += run;
        start = 0;
    }
}
} // namespace

void EarlyReflector::beginCell (float inverseCellLength) noexcept
{
    bool moving = false;
    for (int k = 0; k < numTaps; ++k)
    {
        stepDelayL[k] = (targetDelayL[k] - delayL[k]) * inverseCellLength;
        stepDelayR[k] = (targetDelayR[k] - delayR[k]) * inverseCellLength;
        stepGain[k] = (targetGain[k] - gain[k]) * inverseCellLength;
        moving = moving || std::abs (stepDelayL[k]) >= 1.0e-6f || std::abs (stepDelayR[k]) >= 1.0e-6f
                 || std::abs (stepGain[k]) >= 1.0e-6f;
    }
    stepFeedback = (feedbackTarget - feedbackCurrent) * inverseCellLength;
    moving = moving || std::abs (stepFeedback) >= 1.0e-6f;
    ramped = moving || tapL[0] < 0;
}

void EarlyReflector::restartRamps() noexcept
{
    feedbackCurrent = 0.0f;
    for (int k = 0; k < numTaps; ++k)
    {
        delayL[k] = delayR[k] = gain[k] = 0.0f;
        tapL[k] = tapR[k] = -1;
    }
    ramped = true;
}

void EarlyReflector::endCell() noexcept
{
    if (! ramped)
        return;
    // The ramps end on their targets. Summed step by step they fall short by
    // their rounding, which started a new ramp (and taps read per sample) at
    // every following cell.
    for (int k = 0; k < numTaps; ++k)
    {
        delayL[k] = targetDelayL[k];
        delayR[k] = targetDelayR[k];
        gain[k] = targetGain[k];
        tapL[k] = static_cast<int> (std::floor (delayL[k]));
        tapR[k] = static_cast<int> (std::floor (delayR[k]));
    }
    feedbackCurrent = feedbackTarget;
}

void EarlyReflector::advance (unsigned numSamples) noexcept
{
    if (! ramped)
        return;
    const auto n = static_cast<float> (numSamples);
    feedbackCurrent += stepFeedback * n;
    for (int k = 0; k < numTaps; ++k)
    {
        delayL[k] += stepDelayL[k] * n;
        delayR[k] += stepDelayR[k] * n;
        gain[k] += stepGain[k] * n;
        tapL[k] = static_cast<int> (std::floor (delayL[k]));
        tapR[k] = static_cast<int> (std::floor (delayR[k]));
    }
}

void EarlyReflector::process (const float* inL, const float* inR, float* outL, float* outR, unsigned numSamples)
{
    if (numSamples == 0 || bufferL.getNumSamples() == 0)
        return;

    const int mask = bufferL.getNumSamples() - 1;
    float* lineL = bufferL.getWritePointer (0);
    float* lineR = bufferR.getWritePointer (0);

    int shortestTap = mask;
    for (int k = 0; k < numTaps; ++k)
        shortestTap = std::min ({ shortestTap, tapL[k], tapR[k] });
    if (! ramped && shortestTap > 1)
    {
        // Every tap reads what was written before the stretch it works on
        // (a stretch is shorter than the shortest tap): the taps run over a
        // whole stretch each (the same sums, in the same tap order), then the
        // stretch's input and feedback are written.
        const unsigned stretch = static_cast<unsigned> (shortestTap - 1);
        for (unsigned start = 0; start < numSamples; start += stretch)
        {
            const unsigned n = std::min (stretch, numSamples - start);
            float* sumsL = outL + start;
            float* sumsR = outR + start;
            for (unsigned i = 0; i < n; ++i)
                sumsL[i] = sumsR[i] = 0.0f;
            for (int k = 0; k < numTaps; ++k)
            {
                addTap (sumsL, lineL, (writeIndex - tapL[k] + 1) & mask, mask, gain[k], n);
                addTap (sumsR, lineR, (writeIndex - tapR[k] + 1) & mask, mask, gain[k], n);
            }
            for (unsigned i = 0; i < n; ++i)
            {
                const float sumL = sumsL[i], sumR = sumsR[i];
                writeIndex = (writeIndex + 1) & mask;
                lineL[writeIndex] = feedbackCurrent * lastOutL + inL[start + i];
                lineR[writeIndex] = feedbackCurrent * lastOutR + inR[start + i];
                sumsL[i] = sumL * 0.8f + sumR * 0.2f;
                sumsR[i] = sumR * 0.8f + sumL * 0.2f;
                lastOutL = sumsL[i];
                lastOutR = sumsR[i];
            }
        }
        return;
    }

    for (unsigned i = 0; i < numSamples; ++i)
    {
        if (ramped)
            feedbackCurrent += stepFeedback;
        writeIndex = (writeIndex + 1) & mask;
        lineL[writeIndex] = feedbackCurrent * lastOutL + inL[i];
        lineR[writeIndex] = feedbackCurrent * lastOutR + inR[i];

        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 0; k < numTaps; ++k)
        {
            if (ramped)
            {
                delayL[k] += stepDelayL[k];
                delayR[k] += stepDelayR[k];
                gain[k] += stepGain[k];
                tapL[k] = static_cast<int> (std::floor (delayL[k]));
                tapR[k] = static_cast<int> (std::floor (delayR[k]));
            }
            sumL += gain[k] * lineL[(writeIndex - tapL[k]) & mask];
            sumR += gain[k] * lineR[(writeIndex - tapR[k]) & mask];
        }
        outL[i] = sumL * 0.8f + sumR * 0.2f;
        outR[i] = sumR * 0.8f + sumL * 0.2f;
        lastOutL = outL[i];
        lastOutR = outR[i];
    }
}

//==============================================================================
void DualAllPassFilter::setMaxDelayTime (int maxSamples)
{
    const int lengthA = timetone::nextPowerOfTwo (juce::jmax (1, maxSamples));
    const int lengthB = timetone::nextPowerOfTwo (juce::jmax (1, static_cast<int> (std::ceil (1.5f * static_cast<float> (maxSamples)))));
    if (bufferA.getNumChannels() != 1 || bufferA.getNumSamples() != lengthA)
        bufferA.setSize (1, lengthA, false, false, false);
    if (bufferB.getNumChannels() != 1 || bufferB.getNumSamples() != lengthB)
        bufferB.setSize (1, lengthB, false, false, false);
    bufferA.clear();
    bufferB.clear();
    writeIndexA = writeIndexB = 0;
}

void DualAllPassFilter::clear()
{
    timetone::clearBuffer (bufferA);
    timetone::clearBuffer (bufferB);
    writeIndexA = writeIndexB = 0;
}

void DualAllPassFilter::process (const float* input, float* output, int numSamples) noexcept
{
    if (bufferA.getNumSamples() == 0 || bufferB.getNumSamples() == 0)
        return;
    const int maskA = bufferA.getNumSamples() - 1;
    const int maskB = bufferB.getNumSamples() - 1;
    float* a = bufferA.getWritePointer (0);
    float* b = bufferB.getWritePointer (0);
    const float g = coefficient;
    // Four samples at a time where their reads and writes do not wrap
    // around a line (each reads at least four samples back, so none reads
    // what the others write), one at a time where they would. Each lane
    // does the scalar step.
    const bool quads = delayA >= 4 && delayB >= 4;
    using plugins::Vec4;
    const Vec4 gv = plugins::splat (g), half = plugins::splat (0.5f);
    using plugins::loadLanes;
    using plugins::storeLanes;
    for (int i = 0; i < numSamples;)
    {
        const int wA = writeIndexA + 1, wB = writeIndexB + 1;
        const int rA = wA - delayA, rB = wB - delayB;
        if (quads && i + 4 <= numSamples && wA + 3 <= maskA && wB + 3 <= maskB && rA >= 0 && rB >= 0)
        {
            const Vec4 x = loadLanes (input + i) * half;
            const Vec4 y1 = loadLanes (a + rA) - gv * x;
            storeLanes (a + wA, x + gv * y1);
            const Vec4 y2 = loadLanes (b + rB) - gv * y1;
            storeLanes (b + wB, y1 + gv * y2);
            storeLanes (output + i, x + y2);
            writeIndexA += 4;
            writeIndexB += 4;
            i += 4;
            continue;
        }
        const float x = input[i] * 0.5f;
        writeIndexA = (writeIndexA + 1) & maskA;
        const float y1 = a[(writeIndexA - delayA) & maskA] - g * x;
        a[writeIndexA] = x + g * y1;
        writeIndexB = (writeIndexB + 1) & maskB;
        const float y2 = b[(writeIndexB - delayB) & maskB] - g * y1;
        b[writeIndexB] = y1 + g * y2;
        output[i] = x + y2;
        ++i;
    }
}

//==============================================================================
MorvantixReverb::MorvantixReverb()
{
    lateLevel.reset (0);
    earlyLevel.reset (0);
}

void MorvantixReverb::prepare (double rate, int maxBlockSize)
{
    const auto fs = static_cast<float> (rate);
    sampleRate = fs;
    earlyReflector.sampleRate = fs;
    earlyReflector.inverseSampleRate = 1.0f / fs;

    core.prepare (fs);

    const int earlyLength = timetone::nextPowerOfTwo (static_cast<int> (std::floor (fs * 10.0f)));
    for (auto* b : { &earlyReflector.bufferL, &earlyReflector.bufferR })
    {
        if (b->getNumChannels() != 1 || b->getNumSamples() != earlyLength)
            b->setSize (1, earlyLength, false, false, false);
        b->clear();
    }
    earlyReflector.writeIndex = 0;
    earlyReflector.lastOutL = earlyReflector.lastOutR = 0.0f;
    cellLeft = 0;

    for (auto& d : diffusers)
        d.setMaxDelayTime (juce::roundToInt (rate));

    const int length = juce::jmax (1, maxBlockSize);
    dryBuffer.setSize (2, length, false, false, false);
    for (auto* b : { &gainedBuffer, &earlyBuffer, &diffusedBuffer1, &diffusedBuffer2 })
    {
        b->setSize (2, length, false, false, false);
        b->clear();
    }
    coreBuffer.setSize (4, length, false, false, false);
    coreBuffer.clear();
}

void MorvantixReverb::reset()
{
    lateLevel.setCurrentAndTargetValue (0.0f);
    earlyLevel.setCurrentAndTargetValue (0.0f);

    timetone::clearBuffer (earlyReflector.bufferL);
    timetone::clearBuffer (earlyReflector.bufferR);
    earlyReflector.writeIndex = 0;
    earlyReflector.lastOutL = earlyReflector.lastOutR = 0.0f;

    // The ramps start again where a fresh engine's start, so that a render
    // after a reset sounds as the first one did.
    inputGainCurrent = outputGainCurrent = 1.0f;
    inputGainStep = outputGainStep = 0.0f;
    earlyReflector.restartRamps();
    core.reset();
    cellLeft = 0;
    for (auto& d : diffusers)
        d.clear();
    for (auto* b : { &dryBuffer, &gainedBuffer, &earlyBuffer, &coreBuffer, &diffusedBuffer1, &diffusedBuffer2 })
        timetone::clearBuffer (*b);
}

void MorvantixReverb::setGains (float input, float output) noexcept
{
    inputGainTarget = input;
    outputGainTarget = output;
}

void MorvantixReverb::setCoreSize (float s) noexcept { core.size.setTargetValue (s); }

void MorvantixReverb::setDiffusion (float c) noexcept
{
    diffusion = c;
    core.coefficient.setTargetValue (c);
}

void MorvantixReverb::setDecay (float decay) noexcept
{
    core.loopGainTarget = decay * decay;
    earlyReflector.feedbackTarget = decay * 0.5f;
}

void MorvantixReverb::setDamping (float frequencyHz, float gainDb) { core.setDamping (frequencyHz, gainDb); }

void MorvantixReverb::setEarlyReflections (float sizeScale, float preDelaySamples, float decay) noexcept
{
    constexpr float sampleTime = 1.0f / 44100.0f;
    auto& er = earlyReflector;
    for (int k = 0; k < EarlyReflector::numTaps; ++k)
    {
        const float timeL = static_cast<float> (tapSamplesLeft[k]) * sampleTime;
        const float timeR = static_cast<float> (tapSamplesRight[k]) * sampleTime;
        er.targetDelayL[k] = (timeL * er.sampleRate) * sizeScale + preDelaySamples;
        er.targetDelayR[k] = (timeR * er.sampleRate) * sizeScale + preDelaySamples;
        const float p = (1.0f - er.targetDelayL[k] * er.inverseSampleRate) * 0.5f + decay * 0.5f;
        er.targetGain[k] = p < 0.0f ? 0.0f : std::min (1.0f, p) * 0.0625f;
    }
}

void MorvantixReverb::setLevels (float late, float early) noexcept
{
    lateLevel.setTargetValue (late);
    earlyLevel.setTargetValue (early);
}

void MorvantixReverb::beginCell() noexcept
{
    constexpr float inverseCell = 1.0f / static_cast<float> (cellLength);
    inputGainStep = rampStep (inputGainCurrent, inputGainTarget, inverseCell);
    outputGainStep = rampStep (outputGainCurrent, outputGainTarget, inverseCell);
    earlyReflector.beginCell (inverseCell);
    core.beginCell (static_cast<unsigned> (cellLength), inverseCell);
    cellLeft = cellLength;
}

void MorvantixReverb::endCell() noexcept
{
    if (inputGainStep != 0.0f)
        inputGainCurrent = inputGainTarget;
    if (outputGainStep != 0.0f)
        outputGainCurrent = outputGainTarget;
    earlyReflector.endCell();
    core.endCell();
}

void MorvantixReverb::process (const float* inL, const float* inR, float* wetL, float* wetR, int numSamples)
{
    if (numSamples <= 0 || numSamples > gainedBuffer.getNumSamples())
        return;
    for (int done = 0; done < numSamples;)
    {
        if (cellLeft <= 0)
            beginCell();
        const int n = juce::jmin (cellLeft, numSamples - done);
        processPart (inL + done, inR + done, wetL + done, wetR + done, done, n);
        done += n;
        if ((cellLeft -= n) == 0)
            endCell();
    }
}

void MorvantixReverb::skip (int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        if (cellLeft <= 0)
            beginCell();
        const int n = juce::jmin (cellLeft, numSamples - done);
        inputGainCurrent += inputGainStep * static_cast<float> (n);
        outputGainCurrent += outputGainStep * static_cast<float> (n);
        earlyReflector.advance (static_cast<unsigned> (n));
        core.advance (static_cast<unsigned> (n));
        lateLevel.skip (n);
        earlyLevel.skip (n);
        done += n;
        if ((cellLeft -= n) == 0)
            endCell();
    }
}

void MorvantixReverb::processPart (const float* inL, const float* inR, float* wetL, float* wetR, int offset, int numSamples)
{
    const auto n = static_cast<unsigned> (numSamples);

    dryBuffer.copyFrom (0, offset, inL, numSamples);
    dryBuffer.copyFrom (1, offset, inR, numSamples);

    float* gl = gainedBuffer.getWritePointer (0, offset);
    float* gr = gainedBuffer.getWritePointer (1, offset);
    juce::FloatVectorOperations::copy (gl, inL, numSamples);
    juce::FloatVectorOperations::copy (gr, inR, numSamples);
    rampGain (gl, gr, numSamples, inputGainCurrent, inputGainStep);
    plugins::softClipInPlace (gl, numSamples);
    plugins::softClipInPlace (gr, numSamples);

    float* el = earlyBuffer.getWritePointer (0, offset);
    float* erR = earlyBuffer.getWritePointer (1, offset);
    earlyReflector.process (gl, gr, el, erR, n);

    static constexpr int delaysA[4] = { 125, 247, 125, 247 };
    static constexpr int delaysB[4] = { 188, 371, 188, 371 };
    for (int d = 0; d < 4; ++d)
    {
        diffusers[d].delayA = delaysA[d];
        diffusers[d].delayB = delaysB[d];
        diffusers[d].coefficient = diffusion;
    }
    float* d1l = diffusedBuffer1.getWritePointer (0, offset);
    float* d1r = diffusedBuffer1.getWritePointer (1, offset);
    float* diffL = diffusedBuffer2.getWritePointer (0, offset);
    float* diffR = diffusedBuffer2.getWritePointer (1, offset);
    diffusers[0].process (gl, d1l, numSamples);
    diffusers[1].process (d1l, diffL, numSamples);
    diffusers[2].process (gr, d1r, numSamples);
    diffusers[3].process (d1r, diffR, numSamples);

    float* o1 = coreBuffer.getWritePointer (0, offset);
    float* o2 = coreBuffer.getWritePointer (1, offset);
    float* o3 = coreBuffer.getWritePointer (2, offset);
    float* o4 = coreBuffer.getWritePointer (3, offset);
    core.process (diffL, diffR, o1, o2, o3, o4, n);

    int i = 0;
    if (! lateLevel.isSmoothing() && ! earlyLevel.isSmoothing())
    {
        // Settled levels: the same sums four samples at a time.
        using plugins::Vec4;
        const Vec4 late = plugins::splat (lateLevel.getCurrentValue());
        const Vec4 early = plugins::splat (earlyLevel.getCurrentValue());
        using plugins::loadLanes;
        for (; i + 4 <= numSamples; i += 4)
        {
            const Vec4 left = (loadLanes (o1 + i) + loadLanes (o3 + i) + loadLanes (o2 + i) + loadLanes (diffL + i)) * late
                              + loadLanes (el + i) * early;
            const Vec4 right = (loadLanes (o1 + i) + loadLanes (o3 + i) + loadLanes (o4 + i) + loadLanes (diffR + i)) * late
                               + loadLanes (erR + i) * early;
            plugins::storeLanes (wetL + i, left);
            plugins::storeLanes (wetR + i, right);
        }
    }
    for (; i < numSamples; ++i)
    {
        const float late = lateLevel.getCurrentValue();
        const float early = earlyLevel.getCurrentValue();
        wetL[i] = (o1[i] + o3[i] + o2[i] + diffL[i]) * late + el[i] * early;
        wetR[i] = (o1[i] + o3[i] + o4[i] + diffR[i]) * late + erR[i] * early;
        lateLevel.getNextValue();
        earlyLevel.getNextValue();
    }

    rampGain (wetL, wetR, numSamples, outputGainCurrent, outputGainStep);
    plugins::softClipInPlace (wetL, numSamples);
    plugins::softClipInPlace (wetR, numSamples);
}
} // namespace kavi::reverb
