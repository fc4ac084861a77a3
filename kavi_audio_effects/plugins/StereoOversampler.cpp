#include "kavi_audio_effects/plugins/StereoOversampler.h"
#include "kavi_audio_effects/plugins/FloatLanes.h"

namespace kavi::timetone
{
namespace
{
using plugins::Int4;
using plugins::Vec4;

// The library's stage, not at maximum quality, for a factor of 2.
constexpr float upTransitionWidth = 0.12f * 0.5f;
constexpr float downTransitionWidth = 0.15f * 0.5f;
constexpr float upStopbandDb = -70.0f;
constexpr float downStopbandDb = -60.0f;

float libraryLatency()
{
    static const float value = juce::dsp::Oversampling<float> (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false)
                                   .getLatencyInSamples();
    return value;
}

/** Runs the sections over one four-lane sample: section k of the direct path
    in lanes 0 and 1 beside section k of the delayed path in lanes 2 and 3;
    a last direct section without a delayed partner leaves lanes 2 and 3 as
    they are. Each lane does the library's scalar arithmetic. */
template <int fixedShared>
struct Sections
{
    static constexpr int maxSections = StereoOversampler::maxSections;

    Sections (const std::vector<float>& alphas, int direct, int delayed, const float (&state)[maxSections][4]) noexcept
        : shared (fixedShared > 0 ? fixedShared : delayed), extra (direct > delayed)
    {
        for (int k = 0; k < shared; ++k)
        {
            a[k] = Vec4 { alphas[(size_t) k], alphas[(size_t) k], alphas[(size_t) (direct + k)], alphas[(size_t) (direct + k)] };
            s[k] = Vec4 { state[k][0], state[k][1], state[k][2], state[k][3] };
        }
        if (extra)
        {
            const float last = alphas[(size_t) shared];
            a[shared] = Vec4 { last, last, 0.0f, 0.0f };
            s[shared] = Vec4 { state[shared][0], state[shared][1], state[shared][2], state[shared][3] };
        }
    }

    void store (float (&state)[maxSections][4]) const noexcept
    {
        for (int k = 0; k < shared + (extra ? 1 : 0); ++k)
            for (int lane = 0; lane < 4; ++lane)
                state[k][lane] = s[k][lane];
    }

    inline __attribute__ ((always_inline)) Vec4 run (Vec4 x) noexcept
    {
        for (int k = 0; k < (fixedShared > 0 ? fixedShared : shared); ++k)
        {
            const Vec4 out = a[k] * x + s[k];
            s[k] = x - a[k] * out;
            x = out;
        }
        if (extra)
        {
            const Int4 direct { -1, -1, 0, 0 };
            const Vec4 out = a[shared] * x + s[shared];
            const Vec4 next = x - a[shared] * out;
            s[shared] = direct != 0 ? next : s[shared];
            x = direct != 0 ? out : x;
        }
        return x;
    }

    const int shared;
    const bool extra;
    Vec4 a[maxSections];
    Vec4 s[maxSections];
};

template <int fixedShared>
void upsample (const std::vector<float>& alphas, int direct, int delayed, float (&state)[StereoOversampler::maxSections][4],
               const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    Sections<fixedShared> sections (alphas, direct, delayed, state);
    for (int i = 0; i < numSamples; ++i)
    {
        const Vec4 y = sections.run (Vec4 { inL[i], inR[i], inL[i], inR[i] });
        outL[2 * i] = y[0];
        outR[2 * i] = y[1];
        outL[2 * i + 1] = y[2];
        outR[2 * i + 1] = y[3];
    }
    sections.store (state);
}

template <int fixedShared>
void downsample (const std::vector<float>& alphas, int direct, int delayed, float (&state)[StereoOversampler::maxSections][4],
                 float (&delay)[2], const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    Sections<fixedShared> sections (alphas, direct, delayed, state);
    float delayL = delay[0], delayR = delay[1];
    for (int i = 0; i < numSamples; ++i)
    {
        const Vec4 y = sections.run (Vec4 { inL[2 * i], inR[2 * i], inL[2 * i + 1], inR[2 * i + 1] });
        outL[i] = (delayL + y[0]) * 0.5f;
        outR[i] = (delayR + y[1]) * 0.5f;
        delayL = y[2];
        delayR = y[3];
    }
    delay[0] = delayL;
    delay[1] = delayR;
    sections.store (state);
}

void snapToZero (float (&state)[StereoOversampler::maxSections][4]) noexcept
{
    for (auto& section : state)
        for (auto& v : section)
            if (! (v < -1.0e-8f || v > 1.0e-8f))
                v = 0.0f;
}
} // namespace

StereoOversampler::StereoOversampler()
{
    design (up, upTransitionWidth, upStopbandDb);
    design (down, downTransitionWidth, downStopbandDb);
    latency = libraryLatency();
}

void StereoOversampler::design (Path& path, float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    path.alphas.clear();
    for (int i = 0; i < structure.directPath.size(); ++i)
        path.alphas.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        path.alphas.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    // The library splits the sections so, whatever the design's paths hold.
    const int total = static_cast<int> (path.alphas.size());
    path.delayedSections = total / 2;
    path.directSections = total - path.delayedSections;
    jassert (path.directSections <= maxSections);
}

void StereoOversampler::initProcessing (size_t maximumNumberOfSamplesBeforeOversampling)
{
    buffer.setSize (2, static_cast<int> (2 * juce::jmax<size_t> (1, maximumNumberOfSamplesBeforeOversampling)), false, false, true);
    ready = true;
    reset();
}

void StereoOversampler::reset() noexcept
{
    buffer.clear();
    for (auto* path : { &up, &down })
        for (auto& section : path->state)
            for (auto& v : section)
                v = 0.0f;
    delayDown[0] = delayDown[1] = 0.0f;
}

juce::dsp::AudioBlock<float> StereoOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    if (! ready || input.getNumChannels() == 0)
        return {};
    const int n = juce::jmin (static_cast<int> (input.getNumSamples()), buffer.getNumSamples() / 2);
    const float* inL = input.getChannelPointer (0);
    const float* inR = input.getNumChannels() > 1 ? input.getChannelPointer (1) : inL;
    float* outL = buffer.getWritePointer (0);
    float* outR = buffer.getWritePointer (1);
    switch (up.delayedSections)
    {
        case 2: upsample<2> (up.alphas, up.directSections, up.delayedSections, up.state, inL, inR, outL, outR, n); break;
        case 3: upsample<3> (up.alphas, up.directSections, up.delayedSections, up.state, inL, inR, outL, outR, n); break;
        case 4: upsample<4> (up.alphas, up.directSections, up.delayedSections, up.state, inL, inR, outL, outR, n); break;
        default: upsample<0> (up.alphas, up.directSections, up.delayedSections, up.state, inL, inR, outL, outR, n); break;
    }
    snapToZero (up.state);
    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, static_cast<size_t> (2 * n));
}

void StereoOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    if (! ready || output.getNumChannels() == 0)
        return;
    const int n = juce::jmin (static_cast<int> (output.getNumSamples()), buffer.getNumSamples() / 2);
    float* outL = output.getChannelPointer (0);
    // One channel out: the right side is written over the buffer's own
    // right channel (sample i after samples 2i and 2i + 1 were read).
    float* outR = output.getNumChannels() > 1 ? output.getChannelPointer (1) : buffer.getWritePointer (1);
    const float* inL = buffer.getReadPointer (0);
    const float* inR = buffer.getReadPointer (1);
    switch (down.delayedSections)
    {
        case 2: downsample<2> (down.alphas, down.directSections, down.delayedSections, down.state, delayDown, inL, inR, outL, outR, n); break;
        case 3: downsample<3> (down.alphas, down.directSections, down.delayedSections, down.state, delayDown, inL, inR, outL, outR, n); break;
        case 4: downsample<4> (down.alphas, down.directSections, down.delayedSections, down.state, delayDown, inL, inR, outL, outR, n); break;
        default: downsample<0> (down.alphas, down.directSections, down.delayedSections, down.state, delayDown, inL, inR, outL, outR, n); break;
    }
    snapToZero (down.state);
}
} // namespace kavi::timetone
