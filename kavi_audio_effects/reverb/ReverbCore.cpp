#include "kavi_audio_effects/reverb/ReverbCore.h"
#include "kavi_audio_effects/plugins/FloatLanes.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace kavi::reverb
{
constexpr float ReverbCore::moduleFactors[4];

namespace
{
/** std::floor for |x| < 2^31, without the library call that the baseline
    instruction set makes of it. */
inline int floorToInt (float x) noexcept
{
    const int i = static_cast<int> (x);
    return static_cast<float> (i) > x ? i - 1 : i;
}

inline __attribute__ ((always_inline)) float readLinear (const float* data, int mask, float pos) noexcept
{
    const int j = floorToInt (pos);
    const float jf = static_cast<float> (j);
    const float f = pos - jf;
    return (1.0f - f) * data[j & mask] + f * data[(j + 1) & mask];
}
} // namespace

//==============================================================================
void DelayLine::setMaxDelayTime (int maxSamples)
{
    const int length = timetone::nextPowerOfTwo (juce::jmax (1, maxSamples));
    if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != length)
        buffer.setSize (1, length, false, false, false);
    buffer.clear();
}

void DelayLine::clear()
{
    timetone::clearBuffer (buffer);
}

inline __attribute__ ((always_inline)) float AllPassDelay::process (float x) noexcept
{
    const float g = coefficient;
    float signal = x;
    for (auto* stage : { &allPass1, &allPass2 })
    {
        const int mask = stage->mask;
        float* data = stage->data;
        stage->currentDelay += (stage->targetDelay - stage->currentDelay) * 0.015625f;
        stage->writeIndex = (stage->writeIndex + 1) & mask;
        const float r = readLinear (data, mask, static_cast<float> (stage->writeIndex) - stage->currentDelay);
        const float y = r - g * signal;
        data[stage->writeIndex] = g * y + signal;
        signal = y;
    }

    const int mask = delay.mask;
    float* data = delay.data;
    delay.currentDelay = delay.targetDelay;
    delay.writeIndex = (delay.writeIndex + 1) & mask;
    data[delay.writeIndex] = signal;
    return readLinear (data, mask, static_cast<float> (delay.writeIndex) - delay.currentDelay);
}

void AllPassDelay::reset()
{
    for (auto* line : { &allPass1, &allPass2, &delay })
    {
        // The write position too: the interpolated reads round with it.
        line->clear();
        line->writeIndex = 0;
        line->currentDelay = 0.0f;
    }
}

//==============================================================================
void ShelfFilter::design (float frequencyHz, float gain, bool high)
{
    frequency = frequencyHz;
    gainDb = gain;
    highShelf = high;
    const double A = std::pow (10.0, static_cast<double> (gain) / 40.0);
    // The cookbook shelf is unstable with its corner above the Nyquist
    // frequency, where the damping range (up to 20 kHz) reaches at rates
    // below 40 kHz: the corner stays just under it. From 44.1 kHz up the
    // whole range is below the limit and nothing changes.
    const double corner = std::min (static_cast<double> (frequencyHz), maxCornerOverRate * static_cast<double> (sampleRate));
    const double w = 2.0 * juce::MathConstants<double>::pi * corner / static_cast<double> (sampleRate);
    const double cosW = std::cos (w);
    const double beta = std::sin (w) * std::sqrt (A) / 0.707213579;
    double nb0, nb1, nb2, na0, na1, na2;
    if (high)
    {
        nb0 = A * ((A + 1.0) + (A - 1.0) * cosW + beta);
        nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
        nb2 = A * ((A + 1.0) + (A - 1.0) * cosW - beta);
        na0 = (A + 1.0) - (A - 1.0) * cosW + beta;
        na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
        na2 = (A + 1.0) - (A - 1.0) * cosW - beta;
    }
    else
    {
        nb0 = A * ((A + 1.0) - (A - 1.0) * cosW + beta);
        nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
        nb2 = A * ((A + 1.0) - (A - 1.0) * cosW - beta);
        na0 = (A + 1.0) + (A - 1.0) * cosW + beta;
        na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
        na2 = (A + 1.0) + (A - 1.0) * cosW - beta;
    }
    b0 = static_cast<float> (nb0 / na0);
    b1 = static_cast<float> (nb1 / na0);
    b2 = static_cast<float> (nb2 / na0);
    a1 = static_cast<float> (na1 / na0);
    a2 = static_cast<float> (na2 / na0);
}

//==============================================================================
ReverbCore::ReverbCore()
{
    size.setCurrentAndTargetValue (120.0f);
    coefficient.setCurrentAndTargetValue (0.5f);
}

void ReverbCore::applyModuleSettings (float s, float c) noexcept
{
    const float v = sampleRate / 44100.0f;
    for (int k = 0; k < 4; ++k)
    {
        auto& m = modules[k];
        const float f = moduleFactors[k];
        m.baseDelay1 = s * f * v;
        m.baseDelay2 = (s * 1.3f) * f * v;
        m.delay.targetDelay = (s * 1.6f) * f * v;
        m.coefficient = c;
    }
}

void ReverbCore::prepare (float rate)
{
    sampleRate = rate;
    size.reset (static_cast<int> (std::floor (0.05 * static_cast<double> (rate))));
    coefficient.reset (static_cast<int> (std::floor (static_cast<double> (0.01f) * static_cast<double> (rate))));

    juce::Random random (hasSeed ? nextSeed : defaultSeed);

    const int lineLength = juce::roundToInt (rate);
    for (auto& m : modules)
    {
        const float r = random.nextFloat();
        m.lfoIncrement = (r * 0.6f + 0.9f) * (1.0f / rate);
        m.allPass1.setMaxDelayTime (lineLength);
        m.allPass2.setMaxDelayTime (lineLength);
        m.delay.setMaxDelayTime (lineLength);
    }

    for (auto* shelf : { &lowShelfA, &lowShelfB, &highShelfA, &highShelfB })
        shelf->sampleRate = rate;
    lowShelfA.design (30.0f, -2.0f, false);
    lowShelfB.design (30.0f, -2.0f, false);
    highShelfA.design (1000.0f, -2.0f, true);
    highShelfB.design (1000.0f, -2.0f, true);

    const float s = size.getTargetValue();
    const float c = coefficient.getTargetValue();
    const float v = rate / 44100.0f;
    for (int k = 0; k < 4; ++k)
    {
        auto& m = modules[k];
        const float f = moduleFactors[k];
        m.baseDelay1 = s * f * v;
        m.baseDelay2 = (1.3f * s) * f * v;
        m.delay.targetDelay = f * (1.6f * s) * v;
        m.coefficient = c;
    }
}

void ReverbCore::setDamping (float frequencyHz, float gainDb)
{
    lowShelfA.design (30.0f, -2.0f, false);
    lowShelfB.design (30.0f, -2.0f, false);
    highShelfA.design (frequencyHz, gainDb, true);
    highShelfB.design (frequencyHz, gainDb, true);
}

void ReverbCore::reset()
{
    for (auto& m : modules)
    {
        m.reset();
        m.lfoPhase = 0.0f;
    }
    for (auto* shelf : { &lowShelfA, &lowShelfB, &highShelfA, &highShelfB })
        shelf->clearMemory();
    feedback = 0.0f;
    // The ramps start again where a new core's start.
    size.setCurrentAndTargetValue (120.0f);
    coefficient.setCurrentAndTargetValue (0.5f);
    applyModuleSettings (120.0f, 0.5f);
    loopGainCurrent = loopGainTarget = 0.5f;
    loopGainStep = 0.0f;
}

void ReverbCore::beginCell (unsigned cellLength, float inverseCellLength) noexcept
{
    constexpr float twoPi = 6.2831855f;
    for (auto& m : modules)
    {
        for (unsigned i = 0; i < cellLength; ++i)
        {
            m.lfoPhase += m.lfoIncrement;
            if (m.lfoPhase > 1.0f)
                m.lfoPhase -= 1.0f;
        }
        const float s = std::sin (twoPi * m.lfoPhase);
        const float c = std::cos (twoPi * m.lfoPhase);
        m.allPass1.targetDelay = m.baseDelay1 * 0.01f * s + m.baseDelay1;
        m.allPass2.targetDelay = m.baseDelay2 * 0.01f * c + m.baseDelay2;
    }
    loopGainStep = (loopGainTarget - loopGainCurrent) * inverseCellLength;
}

void ReverbCore::advance (unsigned numSamples) noexcept
{
    size.skip (static_cast<int> (numSamples));
    coefficient.skip (static_cast<int> (numSamples));
    loopGainCurrent += loopGainStep * static_cast<float> (numSamples);
}

void ReverbCore::process (const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                          unsigned numSamples)
{
    if (modules[0].delay.buffer.getNumSamples() == 0)
        return; // not prepared

    const float gainStep = loopGainStep;
    const bool ramping = size.isSmoothing() || coefficient.isSmoothing();
    for (auto& m : modules)
        m.fetch();

    bool longDelays = true;
    for (auto& m : modules)
        longDelays = longDelays && m.delay.targetDelay >= 2.0f;
    if (! ramping && longDelays)
    {
        processAsLanes (inL, inR, out1, out2, out3, out4, numSamples);
        return;
    }

    for (unsigned i = 0; i < numSamples; ++i)
    {
        if (ramping)
            applyModuleSettings (size.getNextValue(), coefficient.getNextValue());

        loopGainCurrent += gainStep;
        const float d = (inL[i] + inR[i]) * 0.5f;
        const float o1 = modules[0].process (feedback + d);
        out1[i] = o1;
        const float o2 = modules[1].process (o1);
        out2[i] = o2;
        const float h = lowShelfA.process (highShelfA.process (o2));
        const float o3 = modules[2].process (h * loopGainCurrent + d);
        out3[i] = o3;
        const float o4 = modules[3].process (o3);
        out4[i] = o4;
        feedback = lowShelfB.process (highShelfB.process (o4)) * loopGainCurrent;
    }
}

namespace
{
using plugins::Int4;
using plugins::Vec4;

/** readLinear in each lane, lane k on line k. */
inline __attribute__ ((always_inline)) Vec4 readLanes (float* const (&data)[4], Int4 mask, Vec4 pos) noexcept
{
    Int4 j = __builtin_convertvector (pos, Int4);
    j += __builtin_convertvector (j, Vec4) > pos; // floorToInt: a true compare is -1
    const Vec4 f = pos - __builtin_convertvector (j, Vec4);
    const Int4 a = j & mask;
    Vec4 x0, x1;
    if (__builtin_expect (_mm_movemask_ps (reinterpret_cast<__m128> (a == mask)) == 0, 1))
    {
        // No lane reads across its line's end: each lane's two neighbours
        // in one 64-bit load, then sorted into the first and the second.
        auto pairAt = [] (const float* p) noexcept
        {
            double both;
            std::memcpy (&both, p, sizeof (both));
            return _mm_castpd_ps (_mm_set_sd (both));
        };
        const __m128 low = _mm_unpacklo_ps (pairAt (data[0] + a[0]), pairAt (data[1] + a[1]));
        const __m128 high = _mm_unpacklo_ps (pairAt (data[2] + a[2]), pairAt (data[3] + a[3]));
        x0 = _mm_movelh_ps (low, high);
        x1 = _mm_movehl_ps (high, low);
    }
    else
    {
        const Int4 b = (j + 1) & mask;
        x0 = Vec4 { data[0][a[0]], data[1][a[1]], data[2][a[2]], data[3][a[3]] };
        x1 = Vec4 { data[0][b[0]], data[1][b[1]], data[2][b[2]], data[3][b[3]] };
    }
    return (1.0f - f) * x0 + f * x1;
}

inline __attribute__ ((always_inline)) void writeLanes (float* const (&data)[4], Int4 index, Vec4 v) noexcept
{
    data[0][index[0]] = v[0];
    data[1][index[1]] = v[1];
    data[2][index[2]] = v[2];
    data[3][index[3]] = v[3];
}
} // namespace

void ReverbCore::processAsLanes (const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                                 unsigned numSamples) noexcept
{
    // Per sample: the modules' plain delays give this sample's outputs
    // first (they read samples at least two back), the shelves and the
    // loop gain make the modules' inputs from them, and the four modules'
    // all-pass stages then run side by side and write their lines. Each lane
    // does AllPassDelay::process's arithmetic.
    if (numSamples == 0)
        return;
    float* const data1[4] = { modules[0].allPass1.data, modules[1].allPass1.data, modules[2].allPass1.data, modules[3].allPass1.data };
    float* const data2[4] = { modules[0].allPass2.data, modules[1].allPass2.data, modules[2].allPass2.data, modules[3].allPass2.data };
    float* const dataD[4] = { modules[0].delay.data, modules[1].delay.data, modules[2].delay.data, modules[3].delay.data };
    Int4 mask1, mask2, maskD, w1, w2, wD;
    Vec4 cur1, cur2, target1, target2, delayD, g;
    for (int k = 0; k < 4; ++k)
    {
        const auto& m = modules[k];
        mask1[k] = m.allPass1.mask;
        mask2[k] = m.allPass2.mask;
        maskD[k] = m.delay.mask;
        w1[k] = m.allPass1.writeIndex;
        w2[k] = m.allPass2.writeIndex;
        wD[k] = m.delay.writeIndex;
        cur1[k] = m.allPass1.currentDelay;
        cur2[k] = m.allPass2.currentDelay;
        target1[k] = m.allPass1.targetDelay;
        target2[k] = m.allPass2.targetDelay;
        delayD[k] = m.delay.targetDelay;
        g[k] = m.coefficient;
    }
    const Vec4 smoothing { 0.015625f, 0.015625f, 0.015625f, 0.015625f };
    const Int4 one { 1, 1, 1, 1 };
    const float gainStep = loopGainStep;
    float gain = loopGainCurrent;
    float back = feedback;

    for (unsigned i = 0; i < numSamples; ++i)
    {
        gain += gainStep;
        const float d = (inL[i] + inR[i]) * 0.5f;
        wD = (wD + one) & maskD;
        const Vec4 o = readLanes (dataD, maskD, __builtin_convertvector (wD, Vec4) - delayD);
        out1[i] = o[0];
        out2[i] = o[1];
        out3[i] = o[2];
        out4[i] = o[3];
        const float h = lowShelfA.process (highShelfA.process (o[1]));
        Vec4 x { back + d, o[0], h * gain + d, o[2] };
        back = lowShelfB.process (highShelfB.process (o[3])) * gain;

        cur1 += (target1 - cur1) * smoothing;
        w1 = (w1 + one) & mask1;
        const Vec4 y1 = readLanes (data1, mask1, __builtin_convertvector (w1, Vec4) - cur1) - g * x;
        writeLanes (data1, w1, g * y1 + x);
        x = y1;

        cur2 += (target2 - cur2) * smoothing;
        w2 = (w2 + one) & mask2;
        const Vec4 y2 = readLanes (data2, mask2, __builtin_convertvector (w2, Vec4) - cur2) - g * x;
        writeLanes (data2, w2, g * y2 + x);

        writeLanes (dataD, wD, y2);
    }

    for (int k = 0; k < 4; ++k)
    {
        auto& m = modules[k];
        m.allPass1.writeIndex = w1[k];
        m.allPass2.writeIndex = w2[k];
        m.delay.writeIndex = wD[k];
        m.allPass1.currentDelay = cur1[k];
        m.allPass2.currentDelay = cur2[k];
        m.delay.currentDelay = m.delay.targetDelay;
    }
    loopGainCurrent = gain;
    feedback = back;
}
} // namespace kavi::reverb
