#include "kavi_audio_effects/beatRepeat/BeatRepeatProcessor.h"

#include "kavi_audio_effects/HostTempo.h"
#include "kavi_audio_effects/TempoMapper.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::beatRepeat
{
namespace
{
constexpr float maxLoopSamples = (float) (1 << 30);
} // namespace

PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesPropsWithSidechain()),
      parameters (*this, undoManager, "kaviBeatRepeat", Parameter::constructParameters(),
                  { Parameter::repeatTime, Parameter::mix, Parameter::active }, Parameter::numKinds, Parameter::getKey)
{
    mixSmoother.reset (chunkLength);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout { { "repeatTime", 0 }, { "mix", 0 }, { "active", 2 } };
    return layout;
}

void PluginProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = (float) newSampleRate;
    const auto length = juce::nextPowerOfTwo (juce::jmax (1, parameterText::roundHalfEven (4.0f * sampleRate)));
    if (length == recordBuffers.length)
        return;

    recordBuffers.left.setSize (1, length);
    recordBuffers.right.setSize (1, length);
    recordBuffers.left.clear();
    recordBuffers.right.clear();
    recordBuffers.length = length;
}

float PluginProcessor::noteLength() const
{
    const auto index = parameterText::roundHalfEven (parameters.getParameterValue (Parameter::repeatTime));
    return plugins::TempoMapper::beatPowerToNoteLength (plugins::TempoMapper::divisionToBeatPower (index));
}

float PluginProcessor::computeRepeatTimeInQuarterNotes() const
{
    return noteLength() * 4.0f;
}

int PluginProcessor::computeNumberOfSamplesForTempo() const
{
    const auto nl = noteLength();
    const float length = nl > 0.0f ? nl : 4.0f;
    const float denominator = timeSigDenominator > 0 ? (float) timeSigDenominator : 1.0f;
    const float beatsPerMinute = tempo > 0.0f ? tempo : 120.0f;
    const float samples = length * denominator * (60.0f / beatsPerMinute) * sampleRate;
    return (int) juce::jlimit (0.0f, maxLoopSamples, samples);
}

void PluginProcessor::runAction (Action action)
{
    loopingState.loopLength = computeNumberOfSamplesForTempo();
    if (action == Action::start && currentState != &loopingState)
    {
        loopingState.start (recordBuffers, loopingState.loopLength);
        currentState = &loopingState;
    }
}

void PluginProcessor::updateParameters()
{
    using namespace Parameter;
    const bool activeChanged = parameters.consumeUpdateFlag (active);
    const bool repeatTimeChanged = parameters.consumeUpdateFlag (repeatTime);
    parameters.consumeUpdateFlag (mix);

    if (activeChanged)
    {
        if (parameters.getParameterValue (active) >= 0.5f)
        {
            startActionArmed = true;
            startActionGrid = computeRepeatTimeInQuarterNotes();
        }
        else
        {
            if (currentState != &passthroughState && currentState != &mixingState)
            {
                mixingState.start (currentState, &passthroughState, switchFadeLength);
                currentState = &mixingState;
            }
            startActionArmed = false;
        }
    }

    if (repeatTimeChanged)
    {
        lengthActionArmed = true;
        lengthActionGrid = computeRepeatTimeInQuarterNotes();
        startActionGrid = computeRepeatTimeInQuarterNotes();
    }

    mixSmoother.setTargetValue (parameters.getParameterValue (mix));
}

bool PluginProcessor::gridLineIn (double grid, int offset, int numSamples) const
{
    const auto host = effects::HostTempo::read (getPlayHead());
    if (! host.valid || ! host.hasPpqPosition || sampleRate <= 0.0f || ! (grid > 0.0))
        return false;

    const double q = (double) host.bpm / ((double) sampleRate * 60.0);
    const double start = host.ppqPosition + offset * q;
    const double end = start + numSamples * q;
    const double a = std::trunc (start / grid);
    const double b = std::trunc (end / grid);
    return a < b || start / grid - a < q;
}

void PluginProcessor::reset()
{
    wetBuffer.clear();
    recordBuffers.left.clear();
    recordBuffers.right.clear();
    currentState = &passthroughState;
    startActionArmed = lengthActionArmed = false;
    parameters.setAllParameterUpdateFlags (true);
    mixSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::mix));
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() == 0 || recordBuffers.length == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    const auto host = effects::HostTempo::read (getPlayHead());
    if (host.numerator != timeSigNumerator || host.denominator != timeSigDenominator
        || std::abs (host.bpm - tempo) >= 1.0e-6f)
    {
        timeSigNumerator = host.numerator;
        timeSigDenominator = host.denominator;
        tempo = host.bpm;
        parameters.updateFlags[Parameter::repeatTime].store (true);
    }

    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    const bool hasPlayHead = getPlayHead() != nullptr;
    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);

    for (int o = 0; o < buffer.getNumSamples(); o += chunkLength)
    {
        const int n = juce::jmin (chunkLength, buffer.getNumSamples() - o);

        if (parameters.anyUpdateFlagRaised())
            updateParameters();

        if (hasPlayHead)
        {
            if (startActionArmed && gridLineIn (startActionGrid, o, n))
            {
                startActionArmed = false;
                runAction (Action::start);
            }
            if (lengthActionArmed && gridLineIn (lengthActionGrid, o, n))
            {
                lengthActionArmed = false;
                runAction (Action::length);
            }
        }

        if (currentState == &passthroughState)
        {
            // It stays for the chunk (only an action moves it on) and gives
            // the input frames.
            juce::FloatVectorOperations::copy (wetL, buffer.getReadPointer (0, o), n);
            juce::FloatVectorOperations::copy (wetR, buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0, o), n);
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                const auto frame = currentState->process (buffer, o + j);
                currentState = currentState->getNextState();
                wetL[j] = frame.left;
                wetR[j] = frame.right;
            }
        }

        if (! mixSmoother.isSmoothing())
        {
            // A steady mix: the same blend, four samples at a time.
            const auto m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            for (int ch = 0; ch < numChannels; ++ch)
            {
                float* io = buffer.getWritePointer (ch, o);
                timetone::blend (io, io, ch == 0 ? wetL : wetR, 1.0f - m, m, n);
            }
            continue;
        }
        for (int j = 0; j < n; ++j)
        {
            const auto m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto in = buffer.getSample (ch, o + j);
                buffer.setSample (ch, o + j, in * (1.0f - m) + (ch == 0 ? wetL[j] : wetR[j]) * m);
            }
            mixSmoother.getNextValue();
        }
    }
}
} // namespace kavi::beatRepeat
