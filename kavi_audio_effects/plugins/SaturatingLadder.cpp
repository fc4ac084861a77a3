#include "kavi_audio_effects/plugins/SaturatingLadder.h"

#include <cmath>

namespace kavi::plugins
{
SaturatingLadder::SaturatingLadder()
{
    // The same starting ramps as the library filter: built at a nominal
    // 1 kHz with resonance 0, both jump to their targets when prepared.
    setSampleRate (1000.0f);
    setResonance (0.0f);
    gain = std::pow (drive, -2.642f) * 0.6103f + 0.3903f;
    drive2 = drive * 0.04f + 0.96f;
    gain2 = std::pow (drive2, -2.642f) * 0.6103f + 0.3903f;
    setMode (Mode::lowPass24);
}

void SaturatingLadder::setSampleRate (float rate) noexcept
{
    cutoffScaler = static_cast<float> (-2.0 * juce::MathConstants<double>::pi) / rate;
    const int steps = static_cast<int> (std::floor (static_cast<double> (0.05f) * static_cast<double> (rate)));
    cutoffTransform.setSteps (steps);
    scaledResonance.setSteps (steps);
    updateCutoff();
}

void SaturatingLadder::prepare (float sampleRate) noexcept
{
    setSampleRate (sampleRate);
    reset();
}

void SaturatingLadder::reset() noexcept
{
    for (auto& channel : state)
        for (auto& s : channel)
            s = 0.0f;
    cutoffTransform.jump (cutoffTransform.target);
    scaledResonance.jump (scaledResonance.target);
}

void SaturatingLadder::setMode (Mode newMode) noexcept
{
    if (modeSet && newMode == mode)
        return;
    const float lowPass[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    const float highPass[5] = { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f };
    const float* a = newMode == Mode::lowPass24 ? lowPass : highPass;
    comp = newMode == Mode::lowPass24 ? 0.5f : 0.0f;
    for (int i = 0; i < 5; ++i)
        mix[i] = a[i] * 1.2f;
    mode = newMode;
    modeSet = true;
    reset();
}

void SaturatingLadder::setCutoffFrequencyHz (float hz) noexcept
{
    cutoffHz = hz;
    updateCutoff();
}

void SaturatingLadder::setResonance (float resonance) noexcept
{
    scaledResonance.setTarget (0.1f + resonance * (1.0f - 0.1f));
}

/** One ladder's settings and both channels' states, held in locals over a
    run. */
struct SaturatingLadder::Lane
{
    void load (const SaturatingLadder& f) noexcept
    {
        lut = &f.saturation;
        dr = f.drive;
        dr2 = f.drive2;
        gn = f.gain;
        gn2 = f.gain2;
        cp = f.comp;
        for (int i = 0; i < 5; ++i)
        {
            m[i] = f.mix[i];
            l[i] = f.state[0][i];
            r[i] = f.state[1][i];
        }
        setCoefficients (f.cutoffTransform.current, f.scaledResonance.current);
    }

    void store (SaturatingLadder& f) const noexcept
    {
        for (int i = 0; i < 5; ++i)
        {
            f.state[0][i] = l[i];
            f.state[1][i] = r[i];
        }
    }

    inline __attribute__ ((always_inline)) void setCoefficients (float cutoffTransformValue, float scaledResonanceValue) noexcept
    {
        a1 = cutoffTransformValue;
        const float g = a1 * -1.0f + 1.0f;
        b0 = g * static_cast<float> (0.76923076923);
        b1 = g * static_cast<float> (0.23076923076);
        feedback = scaledResonanceValue * -4.0f;
    }

    inline __attribute__ ((always_inline)) float tick (float* s, float x) const noexcept
    {
        const float dx = gn * lut->processSample (dr * x);
        const float a = dx + feedback * (gn2 * lut->processSample (dr2 * s[4]) - dx * cp);
        const float b = b1 * s[0] + a1 * s[1] + b0 * a;
        const float c = b1 * s[1] + a1 * s[2] + b0 * b;
        const float d = b1 * s[2] + a1 * s[3] + b0 * c;
        const float e = b1 * s[3] + a1 * s[4] + b0 * d;
        s[0] = a;
        s[1] = b;
        s[2] = c;
        s[3] = d;
        s[4] = e;
        return a * m[0] + b * m[1] + c * m[2] + d * m[3] + e * m[4];
    }

    const juce::dsp::LookupTableTransform<float>* lut = nullptr;
    float dr = 0.0f, dr2 = 0.0f, gn = 0.0f, gn2 = 0.0f, cp = 0.0f;
    float m[5] {};
    float l[5] {}, r[5] {};
    float a1 = 0.0f, b0 = 0.0f, b1 = 0.0f, feedback = 0.0f;
};

template <int numLadders, bool ramping>
int SaturatingLadder::run (SaturatingLadder* const (&ladders)[numLadders], float* left, float* right, int numSamples) noexcept
{
    // Written out per ladder (no loop over them) so that the states stay in
    // registers.
    static_assert (numLadders == 1 || numLadders == 2);
    SaturatingLadder& f1 = *ladders[0];
    SaturatingLadder& f2 = *ladders[numLadders - 1];
    Lane first, second;
    first.load (f1);
    if constexpr (numLadders == 2)
        second.load (f2);

    int i = 0;
    for (; i < numSamples; ++i)
    {
        if constexpr (ramping)
        {
            if (! f1.isRamping() && ! f2.isRamping())
                break;
            const float c1 = f1.cutoffTransform.next();
            first.setCoefficients (c1, f1.scaledResonance.next());
            if constexpr (numLadders == 2)
            {
                const float c2 = f2.cutoffTransform.next();
                second.setCoefficients (c2, f2.scaledResonance.next());
            }
        }
        float x = first.tick (first.l, left[i]);
        float y = first.tick (first.r, right[i]);
        if constexpr (numLadders == 2)
        {
            x = second.tick (second.l, x);
            y = second.tick (second.r, y);
        }
        left[i] = x;
        right[i] = y;
    }

    first.store (f1);
    if constexpr (numLadders == 2)
        second.store (f2);
    return i;
}

template <int numLadders>
void SaturatingLadder::processChain (SaturatingLadder* const (&ladders)[numLadders], float* left, float* right, int numSamples) noexcept
{
    bool ramping = false;
    for (auto* f : ladders)
        ramping = ramping || f->isRamping();
    const int done = ramping ? run<numLadders, true> (ladders, left, right, numSamples) : 0;
    if (done < numSamples)
        run<numLadders, false> (ladders, left + done, right + done, numSamples - done);
}

void SaturatingLadder::process (float* left, float* right, int numSamples) noexcept
{
    SaturatingLadder* const ladders[1] = { this };
    processChain (ladders, left, right, numSamples);
}

void SaturatingLadder::processSeries (SaturatingLadder& first, SaturatingLadder& second, float* left, float* right, int numSamples) noexcept
{
    SaturatingLadder* const ladders[2] = { &first, &second };
    processChain (ladders, left, right, numSamples);
}
} // namespace kavi::plugins
