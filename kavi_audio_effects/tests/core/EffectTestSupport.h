#pragma once

#include "kavi_audio_effects/AudioEffectProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace kavi::test
{
/** A host transport whose answers the test sets. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! answers)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    /** Moves the position on by a number of samples at the current tempo. */
    void advance (int numSamples, double sampleRate) { ppq += numSamples * bpm / (60.0 * sampleRate); }

    bool answers = true;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppq = 0.0;
    bool playing = true;
};

/** Sets a parameter's base value (plain) through the host route. */
inline void setPlain (AudioEffectProcessor& effect, const juce::String& id, float plain)
{
    auto* p = effect.getModProcessorParameters().getParameter (id);
    jassert (p != nullptr);
    p->setValueNotifyingHost (p->getNormalisableRange().convertTo0to1 (plain));
}

inline float getPlain (AudioEffectProcessor& effect, const juce::String& id)
{
    auto* p = effect.getModProcessorParameters().getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

/** A stereo buffer whose samples are f(channel, index). */
inline juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, f (ch, i));
    return buffer;
}

/** Runs the whole buffer through the effect in blocks of blockSize, moving
    the play head (if any) on after each block. */
inline void render (AudioEffectProcessor& effect, juce::AudioBuffer<float>& buffer, int blockSize,
                    TestPlayHead* playHead = nullptr, double sampleRate = 48000.0)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        effect.processBlock (block, midi);
        if (playHead != nullptr)
            playHead->advance (n, sampleRate);
    }
}
} // namespace kavi::test
