#include "kavi_audio_effects/plugins/SaturatingLadder.h"
#include "kavi_audio_effects/plugins/FloatLanes.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace kavi::plugins
{
SaturatingLadder::SaturatingLadder()
{
    for (int i = 0; i < tablePoints; ++i)
    {
        const float x = -5.0f + ((5.0f - -5.0f) * (static_cast<float> (i) - 0.0f)) / (static_cast<float> (tablePoints - 1) - 0.0f);
        saturation[i] = std::tanh (juce::jlimit (-5.0f, 5.0f, x));
    }
    saturation[tablePoints] = saturation[tablePoints - 1];
    for (int i = 0; i < tablePoints; ++i)
    {
        saturationSteps[2 * i] = saturation[i];
        saturationSteps[2 * i + 1] = saturation[i + 1] - saturation[i];
    }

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
namespace
{
inline __attribute__ ((always_inline)) float saturate (const float* table, float v) noexcept
{
    const float index = SaturatingLadder::tableScaler * juce::jlimit (-5.0f, 5.0f, v) + SaturatingLadder::tableOffset;
    const auto i = static_cast<unsigned int> (index);
    const float f = index - static_cast<float> (i);
    const float x0 = table[i];
    const float x1 = table[i + 1];
    return x0 + f * (x1 - x0);
}
} // namespace

struct SaturatingLadder::Lane
{
    void load (const SaturatingLadder& f) noexcept
    {
        lut = f.saturation;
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
        const float dx = gn * saturate (lut, dr * x);
        const float a = dx + feedback * (gn2 * saturate (lut, dr2 * s[4]) - dx * cp);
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

    const float* lut = nullptr;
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

namespace
{
inline __attribute__ ((always_inline)) Vec4 pair (float first, float second) noexcept { return Vec4 { first, first, second, second }; }

/** saturate() in each lane, on the table's points and steps (a lane that is
    not a number reads the table's low end instead of outside it). The step
    is the difference saturate() takes, so the result is the same. */
inline __attribute__ ((always_inline)) Vec4 saturate (const float* steps, Vec4 v) noexcept
{
    // max and min as the instructions define them: (v > low ? v : low),
    // then (v < high ? v : high); one instruction each on the feedback path.
    v = _mm_max_ps (v, splat (-5.0f));
    v = _mm_min_ps (v, splat (5.0f));
    const Vec4 index = splat (SaturatingLadder::tableScaler) * v + splat (SaturatingLadder::tableOffset);
    const Int4 i = __builtin_convertvector (index, Int4);
    const Vec4 f = index - __builtin_convertvector (i, Vec4);
    // Each lane's point and step, one 64-bit load per lane, then sorted into
    // the four points and the four steps.
    auto pairAt = [steps] (int k) noexcept
    {
        double both;
        std::memcpy (&both, steps + 2 * k, sizeof (both));
        return _mm_castpd_ps (_mm_set_sd (both));
    };
    const __m128 low = _mm_unpacklo_ps (pairAt (i[0]), pairAt (i[1]));
    const __m128 high = _mm_unpacklo_ps (pairAt (i[2]), pairAt (i[3]));
    const Vec4 x0 = _mm_movelh_ps (low, high);
    const Vec4 step = _mm_movehl_ps (high, low);
    return x0 + f * step;
}
} // namespace

void SaturatingLadder::runSeriesAtRest (SaturatingLadder& f1, SaturatingLadder& f2, float* left, float* right, int numSamples) noexcept
{
    // Lanes 0 and 1: the first ladder's left and right on sample j; lanes 2
    // and 3: the second ladder's on sample j - 1, fed with what lanes 0 and
    // 1 gave for it. Each lane does the scalar arithmetic of tick().
    const float* table = f1.saturationSteps;
    Lane one, two;
    one.load (f1);
    two.load (f2);
    const Vec4 a1 = pair (one.a1, two.a1), b0 = pair (one.b0, two.b0), b1 = pair (one.b1, two.b1);
    const Vec4 feedback = pair (one.feedback, two.feedback);
    const Vec4 dr = pair (one.dr, two.dr), dr2 = pair (one.dr2, two.dr2), gn = pair (one.gn, two.gn);
    const Vec4 gn2 = pair (one.gn2, two.gn2), cp = pair (one.cp, two.cp);
    Vec4 m[5], s[5];
    for (int k = 0; k < 5; ++k)
    {
        m[k] = pair (one.m[k], two.m[k]);
        s[k] = Vec4 { one.l[k], one.r[k], two.l[k], two.r[k] };
    }

    auto step = [&] (Vec4 x) noexcept __attribute__ ((always_inline))
    {
        const Vec4 dx = gn * saturate (table, dr * x);
        const Vec4 a = dx + feedback * (gn2 * saturate (table, dr2 * s[4]) - dx * cp);
        const Vec4 b = b1 * s[0] + a1 * s[1] + b0 * a;
        const Vec4 c = b1 * s[1] + a1 * s[2] + b0 * b;
        const Vec4 d = b1 * s[2] + a1 * s[3] + b0 * c;
        const Vec4 e = b1 * s[3] + a1 * s[4] + b0 * d;
        s[0] = a;
        s[1] = b;
        s[2] = c;
        s[3] = d;
        s[4] = e;
        return a * m[0] + b * m[1] + c * m[2] + d * m[3] + e * m[4];
    };
    // A step in which only some lanes have a sample: the others keep their
    // states.
    auto partialStep = [&] (Vec4 x, Int4 keep) noexcept
    {
        Vec4 before[5];
        for (int k = 0; k < 5; ++k)
            before[k] = s[k];
        const Vec4 y = step (x);
        for (int k = 0; k < 5; ++k)
            s[k] = keep != 0 ? before[k] : s[k];
        return y;
    };

    Vec4 y = partialStep (Vec4 { left[0], right[0], 0.0f, 0.0f }, Int4 { 0, 0, -1, -1 });
    for (int j = 1; j < numSamples; ++j)
    {
        y = step (Vec4 { left[j], right[j], y[0], y[1] });
        left[j - 1] = y[2];
        right[j - 1] = y[3];
    }
    y = partialStep (Vec4 { 0.0f, 0.0f, y[0], y[1] }, Int4 { -1, -1, 0, 0 });
    left[numSamples - 1] = y[2];
    right[numSamples - 1] = y[3];

    for (int k = 0; k < 5; ++k)
    {
        one.l[k] = s[k][0];
        one.r[k] = s[k][1];
        two.l[k] = s[k][2];
        two.r[k] = s[k][3];
    }
    one.store (f1);
    two.store (f2);
}

template <int numLadders>
void SaturatingLadder::processChain (SaturatingLadder* const (&ladders)[numLadders], float* left, float* right, int numSamples) noexcept
{
    bool ramping = false;
    for (auto* f : ladders)
        ramping = ramping || f->isRamping();
    const int done = ramping ? run<numLadders, true> (ladders, left, right, numSamples) : 0;
    if (done >= numSamples)
        return;
    if constexpr (numLadders == 2)
        runSeriesAtRest (*ladders[0], *ladders[1], left + done, right + done, numSamples - done);
    else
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
