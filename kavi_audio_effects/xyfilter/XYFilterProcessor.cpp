#include "kavi_audio_effects/xyfilter/XYFilterProcessor.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::xyfilter
{
namespace
{
constexpr int chunkLength = 100;
}

PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviXYFilter", Parameter::constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey),
      oversampling (timetone::makeOversampler())
{
    scratchBuffer.clear();
    mixSmoother.reset (200);
    activeSmoother.reset (100);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout { { "filterType", 1 }, { "inputDrive", 0 }, { "cutoff", 0 },
                                                        { "resonance", 0 }, { "mix", 0 }, { "active", 2 } };
    return layout;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The filters were re-prepared (or the rate is unchanged): hand them
    // their settings again at the next sub-block.
    parameters.setAllParameterUpdateFlags (true);

    if (std::abs (sampleRate - lastSampleRate) < 1.0e-6 && maximumBlockSize == lastBlockSize)
        return;
    lastSampleRate = sampleRate;
    lastBlockSize = maximumBlockSize;

    dcBlockCoefficient = std::min (1.0f, 1.0f - std::exp (-62.831856f / static_cast<float> (2.0 * sampleRate)));
    dcBlockState[0] = dcBlockState[1] = 0.0f;
    const auto rate = static_cast<float> (2.0 * sampleRate);
    const int ramp = static_cast<int> (2.0 * sampleRate * 0.05);
    lowPassFilter.setSampleRate (rate, ramp);
    highPassFilter.setSampleRate (rate, ramp);
    timetone::prepareOversampler (*oversampling, maximumBlockSize, *this);
    scratchBuffer.setSize (2, juce::jmax (200, maximumBlockSize));
}

void PluginProcessor::reset()
{
    // A render starts with the effect on or off as set, not fading in.
    activeSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed ? 1.0f : 0.0f);
    timetone::clearBuffer (scratchBuffer);
    lowPassFilter.reset();
    highPassFilter.reset();
    if (lastBlockSize > 0)
        oversampling->reset();
    parameters.setAllParameterUpdateFlags (true);
}

void PluginProcessor::updateSettings()
{
    using namespace Parameter;
    // Every flag is lowered before the values are read, so a change that
    // arrives meanwhile is seen at the next sub-block.
    const bool mixChanged = parameters.consumeUpdateFlag (mix);
    const bool driveChanged = parameters.consumeUpdateFlag (inputDrive);
    parameters.consumeAnyUpdateFlag();

    if (mixChanged)
        mixSmoother.setTargetValue (parameters.getParameterValue (mix));
    if (driveChanged)
        driveTarget = parameters.getParameterValue (inputDrive);

    const float c = parameters.getParameterValue (cutoff);
    const float r = parameters.getParameterValue (resonance);
    const auto type = static_cast<plugins::FilterType::Type> (timetone::roundHalfEven (parameters.getParameterValue (filterType)));
    const auto range = plugins::FilterFrequencyMapping::getFrequencyRange();
    lowPassFilter.setState (range.convertFrom0to1 (std::min (c, 0.5f) * 2.0f), r, plugins::FilterMode::lowPass, type);
    highPassFilter.setState (range.convertFrom0to1 (std::max (c, 0.5f) * 2.0f - 1.0f), r, plugins::FilterMode::highPass, type);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const bool on = parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed;
    timetone::setActiveTarget (activeSmoother, on ? 1.0f : 0.0f);
    if (! on && activeSmoother.getCurrentValue() == 0.0f)
        return;
    if (lastBlockSize <= 0 || buffer.getNumChannels() == 0)
        return; // not prepared

    juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += lastBlockSize)
        processSegment (buffer, start, juce::jmin (lastBlockSize, buffer.getNumSamples() - start));
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, int start, int n)
{
    timetone::StereoView io (buffer, start);
    float* inputs[2] = { io.left, io.right };
    juce::dsp::AudioBlock<float> hostBlock (inputs, 2, static_cast<size_t> (n));
    auto up = oversampling->processSamplesUp (hostBlock);
    float* u[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };
    float* s[2] = { scratchBuffer.getWritePointer (0), scratchBuffer.getWritePointer (1) };
    const int total = 2 * n;

    for (int pos = 0; pos < total; pos += chunkLength)
    {
        const int j = juce::jmin (chunkLength, total - pos);
        if (parameters.anyUpdateFlagRaised())
            updateSettings();

        const float difference = driveTarget - drive;
        const float step = std::abs (difference) < 1.0e-6f ? 0.0f : difference / static_cast<float> (j);
        for (int i = 0; i < j; ++i)
        {
            drive = juce::jlimit (0.0f, 1.0f, drive + step);
            const float g = 1.0f + 39.0f * drive * drive;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float shaped = timetone::softClip (g * u[ch][pos + i]);
                const float y = shaped - dcBlockState[ch];
                dcBlockState[ch] += dcBlockCoefficient * y;
                s[ch][i] = y;
            }
        }

        if (mixSmoother.getCurrentValue() > 0.0f)
        {
            const float fraction = 1.0f / static_cast<float> (j);
            lowPassFilter.process (s[0], s[1], s[0], s[1], j, fraction);
            highPassFilter.process (s[0], s[1], s[0], s[1], j, fraction);
        }

        for (int i = 0; i < j; ++i)
        {
            const float m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            for (int ch = 0; ch < 2; ++ch)
                u[ch][pos + i] = u[ch][pos + i] * (1.0f - m) + s[ch][i] * m;
            mixSmoother.getNextValue();
        }
    }

    juce::dsp::AudioBlock<float> down (s, 2, static_cast<size_t> (n));
    oversampling->processSamplesDown (down);
    timetone::writeFadedOutput (io, s[0], s[1], n, activeSmoother);
}
} // namespace kavi::xyfilter
