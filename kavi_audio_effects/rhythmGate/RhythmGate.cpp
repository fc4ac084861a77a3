#include "kavi_audio_effects/rhythmGate/RhythmGate.h"

namespace kavi::rhythmGate
{
void RhythmGate::followStepChange (bool wasOpen, bool isOpen) noexcept
{
    if (isOpen && ! wasOpen)
        envelopeState = EnvelopeState::attacking;
    else if (! isOpen && wasOpen && envelopeState != EnvelopeState::closed)
        envelopeState = EnvelopeState::releasing;
}

void RhythmGate::close() noexcept
{
    stepIndex = 0;
    sampleCounter = 0;
    envelopeState = EnvelopeState::closed;
    envelopeLevel = 0.0f;
}

void RhythmGate::processEnvelope (float* left, float* right, int numSamples)
{
    numSamples = juce::jlimit (0, maxEnvelopeLength, numSamples);
    float* env = envelopeBuffer.getWritePointer (0);

    int i = 0;
    switch (envelopeState)
    {
        case EnvelopeState::attacking:
            for (; i < numSamples; ++i)
            {
                env[i] = envelopeLevel;
                envelopeLevel += 1.0f / (float) attackSamples;
                if (envelopeLevel >= 1.0f)
                {
                    envelopeState = EnvelopeState::open;
                    envelopeLevel = 1.0f;
                    ++i;
                    break;
                }
            }
            juce::FloatVectorOperations::fill (env + i, 1.0f, numSamples - i);
            break;

        case EnvelopeState::open:
            juce::FloatVectorOperations::fill (env, 1.0f, numSamples);
            break;

        case EnvelopeState::releasing:
            for (; i < numSamples; ++i)
            {
                env[i] = envelopeLevel;
                envelopeLevel -= releaseDecrement;
                if (envelopeLevel <= 0.0f)
                {
                    envelopeState = EnvelopeState::closed;
                    envelopeLevel = 0.0f;
                    ++i;
                    break;
                }
            }
            juce::FloatVectorOperations::fill (env + i, 0.0f, numSamples - i);
            break;

        case EnvelopeState::closed:
            juce::FloatVectorOperations::fill (env, 0.0f, numSamples);
            break;
    }

    juce::FloatVectorOperations::multiply (left, env, numSamples);
    if (right != nullptr)
        juce::FloatVectorOperations::multiply (right, env, numSamples);

    sampleCounter += numSamples;
    if (sampleCounter >= samplesPerStep)
    {
        sampleCounter = 0;
        const auto& steps = currentPattern();
        const bool wasOpen = isOpen (steps, stepIndex);
        stepIndex = stepIndex + 1 < (int) steps.size() ? stepIndex + 1 : 0;
        followStepChange (wasOpen, isOpen (steps, stepIndex));
    }
}
} // namespace kavi::rhythmGate
