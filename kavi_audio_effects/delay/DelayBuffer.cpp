#include "kavi_audio_effects/delay/DelayBuffer.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::delay
{
using timetone::softClip;

namespace
{
constexpr double twoPi = 6.283185307179586;

void storeNormalised (StereoIIRFilter::CoefficientState& s, double b0, double b1, double b2, double a0, double a1, double a2)
{
    s.b0 = static_cast<float> (b0 / a0);
    s.b1 = static_cast<float> (b1 / a0);
    s.b2 = static_cast<float> (b2 / a0);
    s.a1 = static_cast<float> (a1 / a0);
    s.a2 = static_cast<float> (a2 / a0);
}

double glideStep (double target, double current)
{
    return std::ceil ((target - current) / 128.0 * 1000.0) * 0.001;
}

void advanceTowards (double& current, double target, double step)
{
    if (step > 0.0)
        current = std::min (target, current + step);
    else
        current = std::max (target, current + step);
}
} // namespace

//==============================================================================
StereoIIRFilter::StereoIIRFilter() : coefficientFunction (&StereoIIRFilter::lowPassDesign) {}

void StereoIIRFilter::lowPassDesign (CoefficientState& s)
{
    const double w0 = twoPi * s.frequency * s.inverseSampleRate;
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) * (0.11786893 + 0.589344649 * (1.0 - s.resonance));
    storeNormalised (s, (1.0 - cosW) * 0.5, 1.0 - cosW, (1.0 - cosW) * 0.5, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
}

void StereoIIRFilter::highPassDesign (CoefficientState& s)
{
    const double w0 = twoPi * s.frequency * s.inverseSampleRate;
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) * (0.11786893 + 0.589344649 * (1.0 - s.resonance));
    storeNormalised (s, (1.0 + cosW) * 0.5, -(1.0 + cosW), (1.0 + cosW) * 0.5, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
}

void StereoIIRFilter::highShelfDesign (CoefficientState& s)
{
    const double A = std::pow (10.0, s.gainDb / 40.0);
    const double w0 = twoPi * juce::jlimit (0.001, 0.45, s.frequency / s.sampleRate);
    const double cosW = std::cos (w0);
    const double alpha = (std::sin (w0) / 2.0) * std::sqrt (A + 1.0 / A + 2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;
    storeNormalised (s,
                     A * ((A + 1.0) + (A - 1.0) * cosW + twoSqrtAAlpha),
                     -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW),
                     A * ((A + 1.0) + (A - 1.0) * cosW - twoSqrtAAlpha),
                     (A + 1.0) - (A - 1.0) * cosW + twoSqrtAAlpha,
                     2.0 * ((A - 1.0) - (A + 1.0) * cosW),
                     (A + 1.0) - (A - 1.0) * cosW - twoSqrtAAlpha);
}

void StereoIIRFilter::setSampleRate (double rate)
{
    state.sampleRate = rate;
    state.inverseSampleRate = 1.0 / rate;
    recomputeCoefficients();
}

void StereoIIRFilter::recomputeCoefficients()
{
    if (coefficientFunction)
        coefficientFunction (state);
}

void StereoIIRFilter::jumpTo (double frequency, double resonance, double gainDb)
{
    auto& s = state;
    const bool changed = s.frequency != frequency || s.targetFrequency != frequency
                         || s.resonance != resonance || s.targetResonance != resonance
                         || s.gainDb != gainDb || s.targetGainDb != gainDb;
    s.frequency = s.targetFrequency = frequency;
    s.resonance = s.targetResonance = resonance;
    s.gainDb = s.targetGainDb = gainDb;
    if (changed)
        recomputeCoefficients();
}

void StereoIIRFilter::setTargets (double frequency, double resonance, double gainDb)
{
    state.targetFrequency = frequency;
    state.targetResonance = resonance;
    state.targetGainDb = gainDb;
}

void StereoIIRFilter::clearMemory() noexcept
{
    for (auto& channel : memory)
        for (auto& v : channel)
            v = 0.0f;
}

float StereoIIRFilter::tick (int channel, float input) noexcept
{
    auto& m = memory[channel];
    const auto& s = state;
    const float x = softClip (input);
    const float y = s.b0 * x + s.b1 * m[2] + s.b2 * m[3] - s.a1 * m[0] - s.a2 * m[1];
    m[3] = m[2];
    m[2] = x;
    m[1] = m[0];
    m[0] = y;
    return y;
}

void StereoIIRFilter::runBiquad (int channel, const float* in, float* out, unsigned numSamples) noexcept
{
    for (unsigned i = 0; i < numSamples; ++i)
        out[i] = tick (channel, in[i]);
}

void StereoIIRFilter::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, unsigned numSamples)
{
    auto& s = state;
    auto prepareGlide = [] (double& current, double target, double& step, bool& gliding)
    {
        step = glideStep (target, current);
        gliding = std::abs (step) >= 1.0e-4;
        if (! gliding)
        {
            step = 0.0;
            current = target;
        }
    };
    prepareGlide (s.frequency, s.targetFrequency, s.frequencyStep, s.frequencyGliding);
    prepareGlide (s.resonance, s.targetResonance, s.resonanceStep, s.resonanceGliding);
    prepareGlide (s.gainDb, s.targetGainDb, s.gainStep, s.gainGliding);

    const bool anyGliding = s.frequencyGliding || s.resonanceGliding || s.gainGliding;
    if (! anyGliding || ! coefficientFunction)
    {
        runBiquad (0, inLeft, outLeft, numSamples);
        runBiquad (1, inRight, outRight, numSamples);
        return;
    }

    for (unsigned i = 0; i < numSamples; ++i)
    {
        advanceTowards (s.frequency, s.targetFrequency, s.frequencyStep);
        advanceTowards (s.resonance, s.targetResonance, s.resonanceStep);
        advanceTowards (s.gainDb, s.targetGainDb, s.gainStep);
        auto settle = [] (double& current, double target, double step, bool& gliding)
        {
            gliding = std::abs (step) >= 1.0e-4;
            if (! gliding)
                current = target;
        };
        settle (s.frequency, s.targetFrequency, s.frequencyStep, s.frequencyGliding);
        settle (s.resonance, s.targetResonance, s.resonanceStep, s.resonanceGliding);
        settle (s.gainDb, s.targetGainDb, s.gainStep, s.gainGliding);
        coefficientFunction (s);
        const float l = inLeft[i], r = inRight[i];
        outLeft[i] = tick (0, l);
        outRight[i] = tick (1, r);
    }
}

SSLHighShelfEQ::SSLHighShelfEQ()
{
    coefficientFunction = &StereoIIRFilter::highShelfDesign;
}

//==============================================================================
FeedbackEffects::FeedbackEffects()
{
    highPass.coefficientFunction = &StereoIIRFilter::highPassDesign;
}

void FeedbackEffects::process (float* left, float* right, int numSamples)
{
    const auto n = static_cast<unsigned> (juce::jmax (0, numSamples));
    lowPass.process (left, right, left, right, n);
    highPass.process (left, right, left, right, n);

    if (numSamples > 0)
    {
        const float step = (targetGain - gain) / static_cast<float> (numSamples);
        if (std::abs (step) < 1.0e-6f)
        {
            juce::FloatVectorOperations::multiply (left, gain, numSamples);
            juce::FloatVectorOperations::multiply (right, gain, numSamples);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                gain += step;
                left[i] *= gain;
                right[i] *= gain;
            }
        }
    }
    gain = targetGain;

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = softClip (left[i]);
        right[i] = softClip (right[i]);
    }
}

//==============================================================================
void applyWidth (float* left, float* right, unsigned numSamples, float& value, float target, float fraction) noexcept
{
    const float start = value;
    const float step = (target - start) * fraction;
    float w = start;
    for (unsigned i = 0; i < numSamples; ++i)
    {
        w += step;
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (right[i] - left[i]) * w * 0.5f;
        left[i] = mid - side;
        right[i] = mid + side;
    }
    value = target;
}

DelayBuffer::DelayBuffer() = default;

void DelayBuffer::setMaxBlockSize (int numSamples)
{
    const int length = timetone::nextPowerOfTwo (juce::jmax (1, numSamples));
    for (auto* b : { &feedbackLeft, &feedbackRight, &tapLeft, &tapRight })
        timetone::sizeMonoBuffer (*b, length);
}

void DelayBuffer::setLineLength (int length)
{
    timetone::sizeMonoBuffer (lineLeft, length);
    timetone::sizeMonoBuffer (lineRight, length);
}

void DelayBuffer::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           unsigned numSamples, float fraction)
{
    const int length = lineLeft.getNumSamples();
    if (length <= 0 || lineRight.getNumSamples() != length
        || static_cast<int> (numSamples) > tapLeft.getNumSamples())
        return;
    const int mask = length - 1;

    double step[2];
    for (int c = 0; c < 2; ++c)
    {
        const float rate = targetDelay[c] > currentDelay[c] ? glideRateUp : glideRateDown;
        step[c] = std::ceil (static_cast<double> (rate) * (targetDelay[c] - currentDelay[c]) * 1000.0) * 0.001;
        if (std::abs (step[c]) < 1.0e-6)
        {
            currentDelay[c] = targetDelay[c];
            step[c] = 0.0;
        }
    }

    const std::array<int, 2> startWriteHeads { writeHead[0], writeHead[1] };

    const float* lines[2] = { lineLeft.getReadPointer (0), lineRight.getReadPointer (0) };
    float* taps[2] = { tapLeft.getWritePointer (0), tapRight.getWritePointer (0) };
    constexpr float oneSixth = 1.0f / 6.0f;
    constexpr float oneThird = 1.0f / 3.0f;

    for (unsigned i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            currentDelay[c] += step[c];
            readHead[c] = (readHead[c] + 1) & mask;
            writeHead[c] = (writeHead[c] + 1) & mask;
            const float pos = static_cast<float> (readHead[c]) - static_cast<float> (currentDelay[c]);
            const float kf = std::floor (pos);
            const float t = pos - kf;
            const int k = static_cast<int> (kf);
            const float* line = lines[c];
            const float ym1 = line[(k - 1) & mask];
            const float y0 = line[k & mask];
            const float y1 = line[(k + 1) & mask];
            const float y2 = line[(k + 2) & mask];
            taps[c][i] = y0 + t * (y1 - ym1 * oneThird - y0 * 0.5f - y2 * oneSixth)
                         + t * t * ((ym1 + y1) * 0.5f - y0)
                         + t * t * t * ((y0 - y1) * 0.5f + (y2 - ym1) * oneSixth);
        }
    }

    const int n = static_cast<int> (numSamples);
    float* fbL = feedbackLeft.getWritePointer (0);
    float* fbR = feedbackRight.getWritePointer (0);
    juce::FloatVectorOperations::copy (fbL, taps[0], n);
    juce::FloatVectorOperations::copy (fbR, taps[1], n);
    toneFilter.process (fbL, fbR, fbL, fbR, numSamples);

    switch (feedbackFxPosition)
    {
        case 0:
            if (feedbackEffectsCallback)
                feedbackEffectsCallback (fbL, fbR, n);
            juce::FloatVectorOperations::copy (taps[0], fbL, n);
            juce::FloatVectorOperations::copy (taps[1], fbR, n);
            pushInToBuffer (startWriteHeads, inLeft, inRight, numSamples, fraction);
            break;
        case 2:
            pushInToBuffer (startWriteHeads, inLeft, inRight, numSamples, fraction);
            if (feedbackEffectsCallback)
                feedbackEffectsCallback (taps[0], taps[1], n);
            break;
        default:
            if (feedbackEffectsCallback)
                feedbackEffectsCallback (fbL, fbR, n);
            pushInToBuffer (startWriteHeads, inLeft, inRight, numSamples, fraction);
            break;
    }

    juce::FloatVectorOperations::copy (outLeft, taps[0], n);
    juce::FloatVectorOperations::copy (outRight, taps[1], n);
    applyWidth (outLeft, outRight, numSamples, width, widthTarget, fraction);
}

void DelayBuffer::pushInToBuffer (const std::array<int, 2>& writeHeads, const float* inLeft, const float* inRight,
                                  unsigned numSamples, float fraction)
{
    const int length = lineLeft.getNumSamples();
    if (length <= 0)
        return;
    const int mask = length - 1;
    const int n = static_cast<int> (numSamples);
    float* fbL = feedbackLeft.getWritePointer (0);
    float* fbR = feedbackRight.getWritePointer (0);

    applyWidth (fbL, fbR, numSamples, crossFeed, crossFeedTarget, fraction);

    if (feedbackColourCallback)
        feedbackColourCallback (fbL, fbR, n);

    float* lineL = lineLeft.getWritePointer (0);
    float* lineR = lineRight.getWritePointer (0);
    const float* tapL = tapLeft.getReadPointer (0);
    const float gainStart = feedbackGain;
    const float gainStep = (feedbackGainTarget - gainStart) * fraction;
    float g = gainStart;

    for (int i = 0; i < n; ++i)
    {
        g += gainStep;
        const int index = (writeHeads[1] + 1 + i) & mask;
        if (pingPong)
        {
            lineL[index] = softClip ((inLeft[i] + inRight[i]) * 0.5f + 0.8f * g * fbR[i]);
            lineR[index] = softClip (tapL[i]);
        }
        else
        {
            lineL[index] = softClip (inLeft[i] + g * fbL[i]);
            lineR[index] = softClip (inRight[i] + g * fbR[i]);
        }
    }
    feedbackGain = n > 0 ? feedbackGainTarget : feedbackGain;
}

void DelayBuffer::clearDelay()
{
    timetone::clearBuffer (feedbackLeft);
    timetone::clearBuffer (tapLeft);
    timetone::clearBuffer (lineLeft);
    writeHead[0] = readHead[0] = 0;
    timetone::clearBuffer (feedbackRight);
    timetone::clearBuffer (tapRight);
    timetone::clearBuffer (lineRight);
    writeHead[1] = readHead[1] = 0;
    toneFilter.clearMemory();
}
} // namespace kavi::delay
