#include "kavi_audio_effects/rhythmGate/RhythmGateProcessor.h"

#include "kavi_audio_effects/HostTempo.h"
#include "kavi_audio_effects/TempoMapper.h"

#include <cmath>

namespace kavi::rhythmGate
{
namespace
{
// Longest step kept: beyond this the grid would overflow its counters.
constexpr double maxSamplesPerStep = 1 << 30;
} // namespace

PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviRhythmGate", Parameter::constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey)
{
    mixSmoother.reset (chunkLength);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout { { "pattern", 1 }, { "noteDuration", 0 }, { "release", 0 },
                                                        { "mix", 0 }, { "active", 2 } };
    return layout;
}

float PluginProcessor::noteLengthOfDivision (int index) noexcept
{
    return plugins::TempoMapper::beatPowerToNoteLength (plugins::TempoMapper::divisionToBeatPower (index));
}

void PluginProcessor::prepareToPlay (double newSampleRate, int blockSize)
{
    // Step lengths depend on the rate: recompute and realign at the next sub-block.
    parameters.setAllParameterUpdateFlags (true);

    if (std::abs (newSampleRate - lastSampleRate) < 1.0e-6 && blockSize == lastBlockSize)
        return;

    lastSampleRate = newSampleRate;
    lastBlockSize = blockSize;
    sampleRate = (float) newSampleRate;
    gatedBuffer.setSize (2, juce::jmax (0, blockSize));
}

void PluginProcessor::reset()
{
    gate.close();
    parameters.setAllParameterUpdateFlags (true);
}

void PluginProcessor::updateTempo()
{
    const auto host = effects::HostTempo::read (getPlayHead());
    if (host.hasPpqPosition)
        ppqPosition = host.ppqPosition;
    if (host.valid)
        hostPlaying = host.isPlaying;

    if (host.numerator != timeSigNumerator || host.denominator != timeSigDenominator
        || std::abs (host.bpm - tempo) >= 1.0e-6f)
    {
        timeSigNumerator = host.numerator;
        timeSigDenominator = host.denominator;
        tempo = host.bpm;
        parameters.updateFlags[Parameter::noteDuration].store (true);
    }

    if (! wasPlaying && hostPlaying)
        parameters.updateFlags[Parameter::noteDuration].store (true);
    wasPlaying = hostPlaying;
}

void PluginProcessor::updateStepTiming (float noteLength)
{
    const double beatsPerMinute = tempo > 0.0f ? tempo : 120.0f;
    const double length = noteLength > 0.0f ? noteLength : 4.0f;
    const double denominator = timeSigDenominator > 0 ? timeSigDenominator : 1;
    const double samples = (60.0 / beatsPerMinute) * length * denominator * (double) sampleRate;
    // At least one sample per step, so that the grid always moves.
    gate.samplesPerStep = (int) juce::jlimit (1.0, maxSamplesPerStep, std::trunc (samples));

    // A release from full gain lasts 32 + release × (step − 64) samples, and
    // never less than one sample, also for steps shorter than 64 samples.
    const auto release = parameters.getParameterValue (Parameter::release);
    const auto releaseSamples = release * (float) ((gate.samplesPerStep - 32) - 32) + 32.0f;
    gate.releaseDecrement = 1.0f / juce::jmax (1.0f, releaseSamples);

    if (gate.sampleCounter >= gate.samplesPerStep)
        gate.close();
}

void PluginProcessor::changePattern()
{
    const auto p = parameterText::roundHalfEven (parameters.getParameterValue (Parameter::pattern));
    if (p == gate.patternIndex)
        return;
    if (juce::isPositiveAndBelow (p, (int) allPatterns.size()))
        gate.patternIndex = p;

    const auto& steps = gate.currentPattern();
    const bool wasOpen = isOpen (steps, gate.stepIndex);
    gate.stepIndex = 0;
    if (steps.empty())
        return;
    const bool nowOpen = steps[0];
    if (nowOpen && ! wasOpen)
        gate.envelopeState = EnvelopeState::attacking;
    else if (! nowOpen && wasOpen && gate.envelopeState != EnvelopeState::closed)
        gate.envelopeState = EnvelopeState::releasing;
}

void PluginProcessor::realign (float noteLength)
{
    const auto& steps = gate.currentPattern();
    const auto len = (double) steps.size();
    auto position = (double) (float) ppqPosition / ((double) noteLength * (double) timeSigDenominator);
    if (! std::isfinite (position) || len <= 0.0)
        position = 0.0;
    position -= std::floor (position / len) * len;

    auto whole = std::floor (position);
    const auto fraction = position - whole;
    if (whole >= len || whole < 0.0)
        whole = 0.0;

    const bool wasOpen = isOpen (steps, gate.stepIndex);
    gate.stepIndex = (int) whole;
    gate.sampleCounter = (int) std::lround ((double) gate.samplesPerStep * fraction);
    gate.followStepChange (wasOpen, isOpen (steps, gate.stepIndex));
}

void PluginProcessor::applyParameterChanges()
{
    using namespace Parameter;
    updateTempo();

    bool changed[numKinds];
    for (auto kind : allKinds)
        changed[kind] = parameters.consumeUpdateFlag (kind);

    const auto noteLength = noteLengthOfDivision (parameterText::roundHalfEven (parameters.getParameterValue (noteDuration)));

    if (changed[noteDuration] || changed[release])
        updateStepTiming (noteLength);
    if (changed[pattern])
        changePattern();
    if (changed[noteDuration] || changed[pattern])
        realign (noteLength);
    if (changed[mix])
        mixSmoother.setTargetValue (parameters.getParameterValue (mix));
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto* activeParameter = parameters.findParameter (Parameter::active);
    if (activeParameter == nullptr || activeParameter->get() < 0.5f)
        return;

    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    const int capacity = gatedBuffer.getNumSamples();
    if (numChannels == 0 || capacity == 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    updateTempo();

    // Blocks longer than the prepared size are taken in prepared-size segments.
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
        processSegment (buffer, start, juce::jmin (capacity, buffer.getNumSamples() - start), numChannels);
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numChannels)
{
    for (int ch = 0; ch < numChannels; ++ch)
        gatedBuffer.copyFrom (ch, 0, buffer, ch, start, numSamples);

    float* gatedL = gatedBuffer.getWritePointer (0);
    float* gatedR = numChannels > 1 ? gatedBuffer.getWritePointer (1) : nullptr;
    const auto offsetR = [gatedR] (int offset) { return gatedR != nullptr ? gatedR + offset : nullptr; };

    for (int s = 0; s < numSamples; s += chunkLength)
    {
        const int n = juce::jmin (chunkLength, numSamples - s);

        if (parameters.anyUpdateFlagRaised())
            applyParameterChanges();

        const int k = juce::jmax (0, gate.samplesPerStep - gate.sampleCounter);
        if (n > k)
        {
            gate.processEnvelope (gatedL + s, offsetR (s), k);
            gate.processEnvelope (gatedL + s + k, offsetR (s + k), n - k);
        }
        else
        {
            gate.processEnvelope (gatedL + s, offsetR (s), n);
        }
    }

    float* outL = buffer.getWritePointer (0, start);
    float* outR = numChannels > 1 ? buffer.getWritePointer (1, start) : nullptr;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
        outL[i] = outL[i] * (1.0f - m) + gatedL[i] * m;
        if (outR != nullptr)
            outR[i] = outR[i] * (1.0f - m) + gatedR[i] * m;
        mixSmoother.getNextValue();
    }
}
} // namespace kavi::rhythmGate
