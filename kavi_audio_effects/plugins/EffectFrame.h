#pragma once

// Pieces shared by the delay, distortion, filter, XY filter and reverb
// processors: the on/off crossfade, the 2x oversampler set-up and the
// stereo view of a block that may hold a single channel.

#include "kavi_audio_effects/plugins/StereoOversampler.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

namespace kavi::timetone
{
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Points at channels 0 and 1 of a block; a one-channel block shows its
    channel on both sides for reading. */
struct StereoView
{
    StereoView (juce::AudioBuffer<float>& buffer, int start)
    {
        const int channels = buffer.getNumChannels();
        numChannels = juce::jmin (2, channels);
        if (numChannels == 0)
            return;
        left = buffer.getWritePointer (0, start);
        right = numChannels > 1 ? buffer.getWritePointer (1, start) : left;
    }

    int numChannels = 0;
    float* left = nullptr;
    float* right = nullptr;
};

/** Two channels, one 2x stage of half-band polyphase IIR filters, not at
    maximum quality. */
inline std::unique_ptr<StereoOversampler> makeOversampler()
{
    return std::make_unique<StereoOversampler>();
}

/** Prepares the oversampler for blocks of `maximumBlockSize` host samples,
    clears it and reports its latency (rounded) to the host. */
inline void prepareOversampler (StereoOversampler& oversampling, int maximumBlockSize, juce::AudioProcessor& processor)
{
    oversampling.initProcessing (static_cast<size_t> (juce::jmax (1, maximumBlockSize)));
    oversampling.reset();
    processor.setLatencySamples (juce::roundToInt (oversampling.getLatencyInSamples()));
}

/** Sets the on/off target; a changed target starts a new ramp. */
inline void setActiveTarget (LinearSmoother& smoother, float target)
{
    smoother.setTargetValue (target);
}

/** The on/off output step: while the fade runs each sample is
    input * (1 - a) + processed * a (both channels on one ramp); afterwards
    the block takes the processed signal, or keeps its input when the fade
    rests at 0. Only channels that exist are written. */
inline void writeFadedOutput (StereoView& io, const float* processedLeft, const float* processedRight,
                              int numSamples, LinearSmoother& fade)
{
    if (io.numChannels == 0)
        return;
    float* outs[2] = { io.left, io.right };
    const float* processed[2] = { processedLeft, processedRight };
    if (fade.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = juce::jlimit (0.0f, 1.0f, fade.getCurrentValue());
            for (int ch = 0; ch < io.numChannels; ++ch)
                outs[ch][i] = outs[ch][i] * (1.0f - a) + processed[ch][i] * a;
            fade.getNextValue();
        }
    }
    else if (fade.getCurrentValue() != 0.0f)
    {
        for (int ch = 0; ch < io.numChannels; ++ch)
            juce::FloatVectorOperations::copy (outs[ch], processed[ch], numSamples);
    }
}
} // namespace kavi::timetone
