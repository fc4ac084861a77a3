#include "kavi_audio_effects/reverb/ReverbProcessor.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

namespace kavi::reverb
{
PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviReverb", Parameter::constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey)
{
    engine.reset();
    mixSmoother.reset (100);
    activeFade.reset (100);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout = []
    {
        std::vector<NamedControlKind> entries;
        for (auto kind : Parameter::allKinds)
            entries.push_back ({ Parameter::getKey (kind), kind == Parameter::active ? 2 : 0 });
        return entries;
    }();
    return layout;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    if (std::abs (lastSampleRate - sampleRate) < 1.0e-6 && maximumBlockSize == lastBlockSize)
        return;
    lastSampleRate = sampleRate;
    lastBlockSize = maximumBlockSize;
    const int length = juce::jmax (maximumBlockSize, 100);
    engine.prepare (sampleRate, length);
    wetBuffer.setSize (2, length);
}

void PluginProcessor::reset()
{
    // A render starts with the effect on or off as set, not fading in.
    activeFade.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed ? 1.0f : 0.0f);
    engine.reset();
    timetone::clearBuffer (wetBuffer);
    // The mix starts at its setting, not gliding in from the last render's.
    mixSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::mix));
}

void PluginProcessor::applySettings()
{
    using namespace Parameter;
    const auto value = [this] (Kind kind) { return parameters.getParameterValue (kind); };
    const float r = value (roomSize);
    const float d = value (decay);
    const float x = value (density);
    const float g = value (dampingGain);
    const float f = value (dampingFreq);
    const auto gainLaw = [] (float v)
    {
        const float a = v * 1.5835f;
        return (a * a * a) * 2.0f;
    };
    const float p = value (preDelay);

    engine.setDiffusion (x * 0.39999998f + 0.3f);
    engine.setGains (gainLaw (value (inputGain)), gainLaw (value (outputGain)));
    engine.setDecay (d);
    engine.setCoreSize (r * 270.0f + 30.0f);
    engine.setDamping (f * f * 19500.0f + 500.0f, g * 22.0f - 24.0f);
    engine.setEarlyReflections (r * 9.5f + 0.5f, engine.earlyReflector.sampleRate * ((p * p * 119.9f + 0.1f) * 0.001f), d);
    engine.setLevels (value (lateGain), value (earlyGain));
    mixSmoother.setTargetValue (value (mix));
}

void PluginProcessor::skipSilentBlock (int numSamples)
{
    // The control grid, the core's modulation oscillators and the ramps run
    // on; the lines keep what they hold.
    engine.skip (juce::jmax (0, numSamples));
    mixSmoother.skip (numSamples);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const bool on = parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed;
    timetone::setActiveTarget (activeFade, on ? 1.0f : 0.0f);

    if (! on && activeFade.getCurrentValue() == 0.0f)
    {
        if (needsReset)
        {
            reset();
            needsReset = false;
        }
        return;
    }
    needsReset = true;

    const int capacity = engine.getMaxBlockSize();
    if (capacity == 0 || buffer.getNumChannels() == 0)
        return; // not prepared

    juce::ScopedNoDenormals noDenormals;

    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
    {
        const int n = juce::jmin (capacity, buffer.getNumSamples() - start);
        applySettings();

        timetone::StereoView io (buffer, start);
        float* wetL = wetBuffer.getWritePointer (0);
        float* wetR = wetBuffer.getWritePointer (1);
        engine.process (io.left, io.right, wetL, wetR, n);

        const float* dryL = engine.dryBuffer.getReadPointer (0);
        const float* dryR = engine.dryBuffer.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            const float m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            wetL[i] = (1.0f - m) * dryL[i] + m * wetL[i];
            wetR[i] = (1.0f - m) * dryR[i] + m * wetR[i];
            mixSmoother.getNextValue();
        }

        timetone::writeFadedOutput (io, wetL, wetR, n, activeFade);
    }
}
} // namespace kavi::reverb
