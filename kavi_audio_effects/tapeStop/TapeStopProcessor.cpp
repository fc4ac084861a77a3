#include "kavi_audio_effects/tapeStop/TapeStopProcessor.h"

namespace kavi::tapeStop
{
PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviTapeStop", Parameter::constructParameters(),
                  { Parameter::speed, Parameter::reverse, Parameter::active }, Parameter::numKinds, Parameter::getKey)
{
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout { { "speed", 0 }, { "reverse", 2 }, { "active", 2 } };
    return layout;
}

void PluginProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = (float) newSampleRate;
    const auto length = juce::nextPowerOfTwo (juce::jmax (1, parameterText::roundHalfEven (2.0f * sampleRate)));
    if (length == recordBuffers.length)
        return;

    recordBuffers.left.setSize (1, length);
    recordBuffers.right.setSize (1, length);
    recordBuffers.left.clear();
    recordBuffers.right.clear();
    recordBuffers.length = length;
    writePosition &= recordBuffers.mask();
}

void PluginProcessor::reset()
{
    recordBuffers.left.clear();
    recordBuffers.right.clear();
    writePosition = 0;
    currentState = &passthroughState;
    parameters.setAllParameterUpdateFlags (true);
}

void PluginProcessor::activate()
{
    using namespace Parameter;
    if (parameters.getParameterValue (active) >= 0.5f)
    {
        if (currentState == &stoppingState)
            return;

        const auto s = parameters.getParameterValue (speed);
        const bool backwards = parameters.getParameterValue (reverse) >= 0.5f;
        float decrement = 0.0f;
        if (! (s == 0.0f && backwards))
        {
            const auto samples = parameterText::roundHalfEven ((sampleRate * 3.0f - 64.0f) * s + 64.0f);
            decrement = 1.0f / (float) juce::jmax (1, samples);
        }
        stoppingState.start (recordBuffers, backwards, decrement, (float) writePosition);
        currentState = &stoppingState;
    }
    else if (currentState != &passthroughState && currentState != &mixingState)
    {
        mixingState.start (currentState, &passthroughState, switchFadeLength);
        currentState = &mixingState;
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() == 0 || recordBuffers.length == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    const int numChannels = juce::jmin (2, buffer.getNumChannels());
    const int mask = recordBuffers.mask();
    float* recordL = recordBuffers.left.getWritePointer (0);
    float* recordR = recordBuffers.right.getWritePointer (0);

    for (int o = 0; o < buffer.getNumSamples(); o += chunkLength)
    {
        const int n = juce::jmin (chunkLength, buffer.getNumSamples() - o);

        if (parameters.consumeUpdateFlag (Parameter::active))
        {
            parameters.consumeUpdateFlag (Parameter::speed);
            parameters.consumeUpdateFlag (Parameter::reverse);
            activate();
        }

        if (currentState == &passthroughState)
        {
            // It stays for the chunk (only activation moves it on) and gives
            // the input back: the chunk is recorded, and marked as written
            // as writing it back would.
            const float* left = buffer.getReadPointer (0, o);
            const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0, o);
            for (int j = 0; j < n; ++j)
            {
                recordL[writePosition] = left[j];
                recordR[writePosition] = right[j];
                writePosition = (writePosition + 1) & mask;
            }
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.getWritePointer (ch, o);
            continue;
        }

        for (int j = 0; j < n; ++j)
        {
            const auto in = inputFrame (buffer, o + j);
            recordL[writePosition] = in.left;
            recordR[writePosition] = in.right;
            writePosition = (writePosition + 1) & mask;

            const auto frame = currentState->process (buffer, o + j);
            currentState = currentState->getNextState();
            buffer.setSample (0, o + j, frame.left);
            if (numChannels > 1)
                buffer.setSample (1, o + j, frame.right);
        }
    }
}
} // namespace kavi::tapeStop
