#include "kavi_internal_plugins/UtilityStages.h"

#include "kavi_core_framework/dsp/LinearLoudnessCurve.h"

namespace kavi
{
namespace
{
void scaleChannel (float* samples, int numSamples, float gain)
{
    if (gain == 1.0f)
        return;
    if (gain == 0.0f)
        juce::FloatVectorOperations::clear (samples, numSamples);
    else
        juce::FloatVectorOperations::multiply (samples, gain, numSamples);
}
} // namespace

//==============================================================================
StereoPanPlugin::StereoPanPlugin (const juce::PluginDescription& d) : BasicPluginInstance (d)
{
    addHostedParameter (std::make_unique<SimpleParameter> ("StereoPan", 0.5f, [this] (float value) { pan.store (value); }));
}

float StereoPanPlugin::panLaw (float theta) noexcept
{
    const float thetaSquared = theta * theta;
    return 1.0f - thetaSquared * (0.51018792f - 0.042515662f * thetaSquared);
}

void StereoPanPlugin::prepareToPlay (double sampleRate, int)
{
    angle.reset (static_cast<float> (sampleRate));
}

void StereoPanPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const float target = pan.load() * halfPi;
    angle.setTargetValue (target);

    const int numSamples = buffer.getNumSamples();

    // With fewer than two channels there is nothing to pan: the signal passes
    // unchanged while the angle keeps moving, so a later stereo block resumes
    // where the ramp would have been.
    if (buffer.getNumChannels() < 2)
    {
        for (int i = 0; i < numSamples && angle.isSmoothing(); ++i)
            angle.getNextValue();
        return;
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (angle.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float theta = juce::jlimit (0.0f, halfPi, angle.getNextValue());
            left[i] *= panLaw (theta);
            right[i] *= panLaw (halfPi - theta);
        }
        return;
    }

    scaleChannel (right, numSamples, panLaw (halfPi - target));
    scaleChannel (left, numSamples, panLaw (target));
}

//==============================================================================
VolumePlugin::VolumePlugin (const juce::PluginDescription& d) : BasicPluginInstance (d)
{
    addHostedParameter (std::make_unique<SimpleParameter> ("Volume", defaultValue,
                                                           [this] (float value) { requestedGain.store (gainForValue (value)); }));
}

float VolumePlugin::gainForValue (float value) noexcept
{
    return 2.0f * dsp::linearLoudnessCurve<float, 128> (juce::jlimit (0.0f, 1.0f, value));
}

void VolumePlugin::applyConstantGain (juce::AudioBuffer<float>& buffer, int start, int numSamples, float gain)
{
    if (numSamples <= 0)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        scaleChannel (buffer.getWritePointer (c, start), numSamples, gain);
}

void VolumePlugin::prepareToPlay (double newSampleRate, int)
{
    sampleRate = static_cast<float> (newSampleRate);
    samplesLeft = static_cast<uint32_t> (sampleRate * rampSeconds);

    if (samplesLeft != 0)
    {
        step = (targetGain - currentGain) / static_cast<float> (samplesLeft);
    }
    else
    {
        currentGain = targetGain;
        ramping = 0;
    }
}

void VolumePlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const float request = requestedGain.load();
    if (request != targetGain)
    {
        targetGain = request;
        ramping = 1;
        const auto rampLength = static_cast<uint32_t> (rampSeconds * sampleRate);
        samplesLeft = rampLength;
        if (rampLength != 0)
        {
            step = (targetGain - currentGain) / static_cast<float> (rampLength);
        }
        else
        {
            currentGain = targetGain;
            ramping = 0;
        }
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (ramping == 0)
    {
        applyConstantGain (buffer, 0, numSamples, currentGain);
        return;
    }

    if (samplesLeft > static_cast<uint32_t> (numSamples))
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = buffer.getWritePointer (c);
            for (int j = 0; j < numSamples; ++j)
                samples[j] *= currentGain + static_cast<float> (j + 1) * step;
        }
        samplesLeft -= static_cast<uint32_t> (numSamples);
        currentGain += static_cast<float> (numSamples) * step;
        return;
    }

    // The fade ends inside this block.
    const int rampedSamples = samplesLeft > 0 ? static_cast<int> (samplesLeft) - 1 : 0;
    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int j = 0; j < rampedSamples; ++j)
            samples[j] *= currentGain + static_cast<float> (j + 1) * step;
    }
    currentGain = targetGain;
    applyConstantGain (buffer, rampedSamples, numSamples - rampedSamples, targetGain);
    samplesLeft = 0;
    ramping = 0;
}
} // namespace kavi
