#include "kavi_audio_effects/compressor/CompressorProcessor.h"

#include "kavi_audio_effects/SoftClip.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::compressor
{
namespace
{
float decibelsToGainOrZero (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
}

float halfTimeCoefficient (float seconds, float sampleRate) noexcept
{
    return (float) std::exp (std::log (0.5) / ((double) seconds * (double) sampleRate));
}
} // namespace

PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesPropsWithSidechain()),
      parameters (*this, undoManager, "kaviCompressor", Parameter::constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey)
{
    scratchBuffer.clear();
    mixSmoother.reset (fadeSteps);
    activeSmoother.reset (fadeSteps);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout { { "attack", 0 }, { "release", 0 }, { "ratio", 0 },
                                                        { "threshold", 0 }, { "inputGain", 0 }, { "outputGain", 0 },
                                                        { "mix", 0 }, { "sidechainInput", 2 }, { "active", 2 } };
    return layout;
}

void PluginProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    // The coefficients depend on the rate: recompute them at the next chunk.
    parameters.setAllParameterUpdateFlags (true);

    if (std::abs (newSampleRate - lastSampleRate) < 1.0e-6 && maximumBlockSize == lastBlockSize)
        return;

    lastSampleRate = newSampleRate;
    lastBlockSize = maximumBlockSize;
    sampleRate = (float) newSampleRate;
    processedBuffer.setSize (2, juce::jmax (0, maximumBlockSize));
}

void PluginProcessor::reset()
{
    // A render starts with the effect on or off as set, not fading in.
    activeSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::active) > 0.5f ? 1.0f : 0.0f);
    if (! scratchBuffer.hasBeenCleared())
        scratchBuffer.clear();
    envelope = 0.25f;
    // The gains and the mix start at the parameters' values, not gliding in
    // from the last render's (or the constructor's).
    if (sampleRate > 0.0f)
    {
        recompute();
        inputGainCurrent = inputGainTarget;
        outputGainCurrent = outputGainTarget;
        mixSmoother.setCurrentAndTargetValue (mixSmoother.getTargetValue());
    }
    // Recomputes the threshold (and everything else) at the next chunk.
    parameters.setAllParameterUpdateFlags (true);
}

void PluginProcessor::recompute()
{
    using namespace Parameter;
    const auto a = parameters.getParameterValue (attack);
    const auto r = parameters.getParameterValue (release);
    const auto t = parameters.getParameterValue (threshold);
    const auto q = parameters.getParameterValue (ratio);

    slope = 1.0f / appliedRatio (q);
    thresholdDecibels = t;
    thresholdLinear = decibelsToGainOrZero (t);
    attackCoefficient = halfTimeCoefficient (attackSeconds (a), sampleRate);
    releaseCoefficient = halfTimeCoefficient (releaseSeconds (r), sampleRate);
    inputGainTarget = decibelsToGainOrZero (parameters.getParameterValue (inputGain));
    outputGainTarget = decibelsToGainOrZero (parameters.getParameterValue (outputGain));
    mixSmoother.setTargetValue (parameters.getParameterValue (mix));
}

void PluginProcessor::applyGainRamp (float* a, float* b, int n, float& current, float target, float step)
{
    const auto inc = (target - current) * step;
    if (std::abs (inc) < 1.0e-6f)
    {
        juce::FloatVectorOperations::multiply (a, current, n);
        juce::FloatVectorOperations::multiply (b, current, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        current += inc;
        a[i] *= current;
        b[i] *= current;
    }
    current = target;
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto activeValue = parameters.getParameterValue (Parameter::active);
    activeSmoother.setTargetValue (activeValue > 0.5f ? 1.0f : 0.0f);

    if (activeValue <= 0.5f && activeSmoother.getCurrentValue() == 0.0f)
        return;

    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    const int capacity = processedBuffer.getNumSamples();
    if (numChannels == 0 || capacity == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    // Blocks longer than the prepared size are taken in prepared-size segments.
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
        processSegment (buffer, start, juce::jmin (capacity, buffer.getNumSamples() - start), numChannels);
}

void PluginProcessor::skipSilentBlock (int numSamples)
{
    if (parameters.getParameterValue (Parameter::active) <= 0.5f && activeSmoother.getCurrentValue() == 0.0f)
        return;
    if (parameters.consumeAnyUpdateFlag())
        recompute();
    // The detector's input is the threshold in silence.
    const float level = thresholdLinear;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto c = level > envelope ? attackCoefficient : releaseCoefficient;
        envelope += (level - envelope) * (1.0f - c);
    }
    inputGainCurrent = inputGainTarget;
    outputGainCurrent = outputGainTarget;
    mixSmoother.skip (numSamples);
    activeSmoother.skip (numSamples);
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels)
{
    const float* inL = buffer.getReadPointer (0, start);
    const float* inR = buffer.getReadPointer (numChannels - 1, start);

    // The sidechain (channels 2 and 3) when selected and present, else the input.
    const bool useSidechain = parameters.getParameterValue (Parameter::sidechainInput) >= 0.5f
                              && buffer.getNumChannels() >= 4;
    const float* keyA = useSidechain ? buffer.getReadPointer (2, start) : inL;
    const float* keyB = useSidechain ? buffer.getReadPointer (3, start) : inR;

    float* outL = processedBuffer.getWritePointer (0);
    float* outR = processedBuffer.getWritePointer (1);
    float* wet0 = scratchBuffer.getWritePointer (0);
    float* wet1 = scratchBuffer.getWritePointer (1);
    float* detector = scratchBuffer.getWritePointer (2);
    const float rampStep = 1.0f / (float) numSamples;

    for (int s = 0; s < numSamples; s += chunkLength)
    {
        const int n = juce::jmin (chunkLength, numSamples - s);

        if (parameters.consumeAnyUpdateFlag())
            recompute();

        juce::FloatVectorOperations::copy (wet0, inL + s, n);
        juce::FloatVectorOperations::copy (wet1, inR + s, n);
        applyGainRamp (wet0, wet1, n, inputGainCurrent, inputGainTarget, rampStep);

        juce::FloatVectorOperations::add (detector, keyA + s, keyB + s, n);
        juce::FloatVectorOperations::multiply (detector, 0.5f, n);

        const float inverseThreshold = 1.0f / thresholdLinear;
        for (int i = 0; i < n; ++i)
        {
            const auto level = juce::jmax (thresholdLinear, std::abs (detector[i]));
            const auto c = level > envelope ? attackCoefficient : releaseCoefficient;
            envelope += (level - envelope) * (1.0f - c);

            if (envelope >= thresholdLinear)
            {
                // e - (t + (e - t) slope) decibels down: (envelope / threshold)^(slope - 1)
                const auto gain = std::pow (envelope * inverseThreshold, slope - 1.0f);
                wet0[i] *= gain;
                wet1[i] *= gain;
            }
        }

        applyGainRamp (wet0, wet1, n, outputGainCurrent, outputGainTarget, rampStep);

        plugins::softClipInPlace (wet0, n);
        plugins::softClipInPlace (wet1, n);

        if (! mixSmoother.isSmoothing())
        {
            const auto m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            timetone::blend (outL + s, inL + s, wet0, 1.0f - m, m, n);
            timetone::blend (outR + s, inR + s, wet1, 1.0f - m, m, n);
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            const auto m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            outL[s + i] = (1.0f - m) * inL[s + i] + m * wet0[i];
            outR[s + i] = (1.0f - m) * inR[s + i] + m * wet1[i];
            mixSmoother.getNextValue();
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* io = buffer.getWritePointer (ch, start);
        const float* processed = processedBuffer.getReadPointer (ch);

        if (activeSmoother.isSmoothing())
        {
            auto fade = activeSmoother; // both channels follow the same ramp
            for (int i = 0; i < numSamples; ++i)
            {
                const auto v = juce::jlimit (0.0f, 1.0f, fade.getCurrentValue());
                io[i] = (1.0f - v) * io[i] + v * processed[i];
                fade.getNextValue();
            }
            if (ch == numChannels - 1)
                activeSmoother = fade;
        }
        else if (activeSmoother.getCurrentValue() != 0.0f)
        {
            juce::FloatVectorOperations::copy (io, processed, numSamples);
        }
    }
}
} // namespace kavi::compressor
