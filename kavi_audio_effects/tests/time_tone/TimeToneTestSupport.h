#pragma once

#include "kavi_audio_effects/AudioEffectProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

namespace kavi::timetone::test
{
/** A host transport whose answers the test sets. */
struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppq = 0.0;
    bool playing = false;
};

inline ModdableParameter& param (AudioEffectProcessor& effect, const juce::String& id)
{
    auto* p = effect.getModProcessorParameters().getParameter (id);
    if (p == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    return *p;
}

/** Sets a parameter's base value (plain). */
inline void setPlain (AudioEffectProcessor& effect, const juce::String& id, float plain)
{
    auto& p = param (effect, id);
    p.setValueNotifyingHost (p.getNormalisableRange().convertTo0to1 (plain));
}

/** The text a parameter shows for a plain value. */
inline juce::String textOf (AudioEffectProcessor& effect, const juce::String& id, float plain)
{
    auto& p = param (effect, id);
    return p.getText (p.getNormalisableRange().convertTo0to1 (plain), 0);
}

/** The plain value a parameter reads from a text. */
inline float valueOf (AudioEffectProcessor& effect, const juce::String& id, const juce::String& text)
{
    auto& p = param (effect, id);
    return p.getNormalisableRange().convertFrom0to1 (p.getValueForText (text));
}

inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed, float level = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Runs the whole buffer through the effect in blocks of `blockSize`. */
inline void render (juce::AudioProcessor& effect, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        effect.processBlock (block, midi);
    }
}

inline bool finiteAndBounded (const juce::AudioBuffer<float>& buffer, float bound)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = buffer.getSample (ch, i);
            if (! std::isfinite (v) || std::abs (v) > bound)
                return false;
        }
    return true;
}
} // namespace kavi::timetone::test
