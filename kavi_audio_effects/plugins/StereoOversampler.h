#pragma once

// A 2x oversampler for stereo blocks: one stage of half-band polyphase IIR
// filters (cascaded first-order all-pass sections on a direct and a delayed
// path), designed as juce::dsp::Oversampling<float> designs its
// non-maximum-quality IIR stage and computing what that stage computes, to
// the bit. Both channels and both paths run side by side as the four lanes
// of one vector, at the host rate.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace kavi::timetone
{
class StereoOversampler
{
public:
    StereoOversampler();

    /** Sizes the buffer for blocks of up to `maximumNumberOfSamplesBeforeOversampling`
        host samples and clears the state. Not for the audio thread. */
    void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);
    /** Clears the filters' state and the buffer. */
    void reset() noexcept;
    /** In host samples. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Upsamples channels 0 and 1 (a single channel is read on both sides)
        into the buffer and returns its first 2n samples of both channels. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
    /** Downsamples the buffer's first 2n samples into the n samples of the
        block's channels (at most two). */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    static constexpr int maxSections = 8;

private:
    struct Path
    {
        /** Direct-path sections first, then the delayed path's. */
        std::vector<float> alphas;
        int directSections = 0, delayedSections = 0;
        /** The sections' states, four lanes each: direct left, direct right,
            delayed left, delayed right. */
        float state[maxSections][4] {};
    };

    static void design (Path&, float transitionWidth, float stopbandDb);

    Path up, down;
    float delayDown[2] { 0.0f, 0.0f };
    float latency = 0.0f;
    bool ready = false;
    juce::AudioBuffer<float> buffer;
};
} // namespace kavi::timetone
