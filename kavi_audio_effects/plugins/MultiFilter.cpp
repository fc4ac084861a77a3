#include "kavi_audio_effects/plugins/MultiFilter.h"

#include "kavi_audio_effects/plugins/Analog.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>
#include <cstring>

namespace kavi::plugins
{
using timetone::softClip;

namespace
{
float tenHertzCoefficient (float fs) noexcept
{
    return std::min (1.0f - std::exp (-62.831856f / fs), 1.0f);
}

float dcBlock (float x, float& state, float coefficient) noexcept
{
    const float y = x - state;
    state += coefficient * (x - state);
    return y;
}

float fastPow2 (float p) noexcept
{
    const float q = std::max (p, -126.0f);
    const float z = q - std::trunc (q) + (p < 0.0f ? 1.0f : 0.0f);
    const auto bits = static_cast<int32_t> (std::trunc (8388608.0f * (q + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z)));
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

float cutoffShape (float cutoffHz, float inverseSampleRate) noexcept
{
    constexpr float exponentScale = -2.0f * 3.14159265f * 1.44269504f;
    return 1.0f - fastPow2 (exponentScale * std::min (cutoffHz * inverseSampleRate, 0.5f));
}

float sat (float x) noexcept
{
    const float c = juce::jlimit (-426.66666f, 426.66666f, x);
    return c * (1.0f + c * c * (std::abs (c) * 6.437302e-9f - 5.4931643e-6f));
}

float padeTanh (float x) noexcept
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    return x * (x6 + 378.0f * x4 + 17325.0f * x2 + 135135.0f) / (28.0f * x6 + 3150.0f * x4 + 62370.0f * x2 + 135135.0f);
}

// ((x+8)^8 - (x-8)^8) / ((x+8)^8 + (x-8)^8): follows tanh for small x and is 1
// at 8. Arguments are kept where the eighth powers stay finite.
float svfShape (float x) noexcept
{
    x = juce::jlimit (-1.0e4f, 1.0e4f, x);
    float a = x + 8.0f, b = x - 8.0f;
    a *= a; a *= a; a *= a;
    b *= b; b *= b; b *= b;
    return (a - b) / (a + b);
}

constexpr float mixTable[3][3][5] = {
    // acid, juno
    { { 0, 0, 0, 0, 1 }, { 0, 0, 1, -2, 1 }, { 1, -4, 6, -4, 1 } },
    // ladder, SH-101
    { { 0, 0, 0, 0, 1 }, { 0, 0, 2, -4, 2 }, { 1, -4, 6, -4, 1 } },
    // MS-20 (c0..c2)
    { { 1, 0, 0, 0, 0 }, { 1, -1, 0, 0, 0 }, { 0, -1, 1, 0, 0 } },
};
} // namespace

//==============================================================================
const juce::StringArray& FilterType::descriptions()
{
    static const juce::StringArray names { "Acid", "Juno", "MS-20", "Ladder", "SVF", "SH-101", "Eco Ladder" };
    return names;
}

FilterType::Type FilterType::toType (const juce::String& text)
{
    const auto& names = descriptions();
    for (int i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return static_cast<Type> (i);
    return ms20;
}

//==============================================================================
FourPoleModel::FourPoleModel (Circuit circuitToUse) : circuit (circuitToUse)
{
    cutoff.reset (200);
    cutoff.setCurrentAndTargetValue (1000.0f);
    resonance.reset (200);
    resonance.setCurrentAndTargetValue (0.25f);
}

void FourPoleModel::setMixing (int modeToUse) noexcept
{
    if (modeToUse < 0 || modeToUse > 2)
        return;
    const int row = circuit == Circuit::ms20 ? 2 : (circuit == Circuit::ladder || circuit == Circuit::sh101 ? 1 : 0);
    for (auto* ch : { &left, &right })
        for (int i = 0; i < 5; ++i)
            ch->mix[i] = mixTable[row][modeToUse][i];
}

void FourPoleModel::setSampleRate (float sampleRate, int rampLength)
{
    cutoff.reset (rampLength);
    resonance.reset (rampLength);
    inverseSampleRate = 1.0f / sampleRate;
    const float dc = tenHertzCoefficient (sampleRate);
    for (auto* ch : { &left, &right })
    {
        const float offset = ch->denormalOffset;
        *ch = FourPoleChannel {};
        ch->denormalOffset = offset;
        ch->inputDcCoefficient = dc;
        ch->outputDcCoefficient = dc;
    }
    setMixing (mode);
    updateCoefficients (cutoff.getCurrentValue(), resonance.getCurrentValue());
}

void FourPoleModel::reset()
{
    for (auto* ch : { &left, &right })
    {
        FourPoleChannel fresh;
        fresh.denormalOffset = ch->denormalOffset;
        fresh.inputDcCoefficient = ch->inputDcCoefficient;
        fresh.outputDcCoefficient = ch->outputDcCoefficient;
        *ch = fresh;
    }
    setMixing (mode);
    updateCoefficients (cutoff.getCurrentValue(), resonance.getCurrentValue());
    jumpToNextState = true;
}

void FourPoleModel::setState (float cutoffHz, float res, int modeToUse)
{
    if (jumpToNextState)
    {
        jumpToNextState = false;
        cutoff.setCurrentAndTargetValue (cutoffHz);
        resonance.setCurrentAndTargetValue (res);
    }
    else
    {
        cutoff.setTargetValue (cutoffHz);
        resonance.setTargetValue (res);
    }
    if (modeToUse != mode && modeToUse >= 0 && modeToUse <= 2)
    {
        mode = modeToUse;
        setMixing (mode);
    }
    // a jump (ramp length 0) must reach the coefficients as well
    if (! cutoff.isSmoothing() && ! resonance.isSmoothing())
        updateCoefficients (cutoff.getCurrentValue(), resonance.getCurrentValue());
}

template <FourPoleModel::Circuit c>
inline __attribute__ ((always_inline)) void FourPoleModel::computeCoefficients (float cutoffHz, float res, float& g, float& k, float& kc) noexcept
{
    const float h = cutoffShape (cutoffHz, inverseSampleRate);
    const float r = juce::jlimit (0.0f, 1.0f, res);
    if (! (r == coefficientResonance))
    {
        coefficientResonance = r;
        coefficientK = c == Circuit::ms20 ? std::min (2.0f * std::sqrt (r), 16.0f) : 4.02f * r;
    }
    k = coefficientK;
    if constexpr (c == Circuit::ms20)
    {
        g = h;
        kc = k;
    }
    else
    {
        g = h * (0.991549f + h * (0.111105f + h * (-0.131474f + h * 0.393442f)));
        kc = k * (1.00175f + h * (-0.0635353f + h * (-0.0408209f - 0.22f * h)));
    }
}

void FourPoleModel::updateCoefficients (float cutoffHz, float res) noexcept
{
    float g = 0.0f, k = 0.0f, kc = 0.0f;
    switch (circuit)
    {
        case Circuit::acid: computeCoefficients<Circuit::acid> (cutoffHz, res, g, k, kc); break;
        case Circuit::juno: computeCoefficients<Circuit::juno> (cutoffHz, res, g, k, kc); break;
        case Circuit::ms20: computeCoefficients<Circuit::ms20> (cutoffHz, res, g, k, kc); break;
        case Circuit::ladder: computeCoefficients<Circuit::ladder> (cutoffHz, res, g, k, kc); break;
        case Circuit::sh101: computeCoefficients<Circuit::sh101> (cutoffHz, res, g, k, kc); break;
    }
    for (auto* ch : { &left, &right })
    {
        ch->cutoffCoefficient = g;
        ch->resonanceGain = k;
        ch->compensatedResonance = kc;
    }
}

template <FourPoleModel::Circuit circuit>
inline __attribute__ ((always_inline)) float FourPoleModel::tick (const Analog::Tables& t, FourPoleChannel& ch, float in) noexcept
{
    const float g = ch.cutoffCoefficient;
    const float* c = ch.mix;
    float* y = ch.stage;
    float* s = ch.integrator;

    if constexpr (circuit == Circuit::acid || circuit == Circuit::juno)
    {
        constexpr bool acidCircuit = circuit == Circuit::acid;
        const float k = ch.resonanceGain;
        const float x = acidCircuit ? dcBlock (softClip (in), ch.inputDcState, ch.inputDcCoefficient)
                                    : dcBlock (0.5f * in, ch.inputDcState, ch.inputDcCoefficient);
        const float u = x - Analog::read (t.ota1, k * y[4]);
        const float y0 = acidCircuit ? Analog::read (t.ota1, u) : u + 0.01f * u * u;
        float vPrev = ch.previousInput, v = u;
        for (int i = 1; i <= 4; ++i)
        {
            s[i - 1] += g * Analog::read (t.moog, 0.26f * vPrev + 0.74f * v - y[i]);
            const float newY = Analog::read (t.transistor, s[i - 1]);
            vPrev = y[i];
            v = newY;
            y[i] = newY;
        }
        y[0] = y0;
        ch.previousInput = u;
        float sum = c[0] * y[0] + c[1] * y[1] + c[2] * y[2] + c[3] * y[3] + c[4] * y[4];
        if (! acidCircuit)
            sum *= (k + 1.0f);
        return dcBlock (Analog::read (t.ota, sum), ch.outputDcState, ch.outputDcCoefficient);
    }
    else if constexpr (circuit == Circuit::ladder)
    {
        const float x = dcBlock (in, ch.inputDcState, ch.inputDcCoefficient);
        const float u = x - ch.compensatedResonance * y[4];
        const float y0 = Analog::read (t.ota, u);
        float vPrev = y[0], v = y0;
        for (int i = 1; i <= 4; ++i)
        {
            s[i - 1] += g * (0.26f * vPrev + 0.74f * v - y[i]);
            const float newY = Analog::read (t.ota, s[i - 1]);
            vPrev = y[i];
            v = newY;
            y[i] = newY;
        }
        y[0] = y0;
        ch.previousInput = u;
        const float sum = c[0] * y[0] + c[1] * y[1] + c[2] * y[2] + c[3] * y[3] + c[4] * y[4];
        return dcBlock (Analog::read (t.ota, sum), ch.outputDcState, ch.outputDcCoefficient);
    }
    else if constexpr (circuit == Circuit::sh101)
    {
        const float x = dcBlock (in, ch.inputDcState, ch.inputDcCoefficient);
        const float u = x - Analog::read (t.diode, ch.compensatedResonance * s[3]);
        float inPrev = ch.previousInput, inNow = u;
        for (int i = 0; i < 4; ++i)
        {
            const float old = s[i];
            s[i] += g * sat (0.26f * inPrev + 0.74f * inNow - old);
            inPrev = old;
            inNow = s[i];
            y[i + 1] = s[i];
        }
        y[0] = u;
        ch.previousInput = u;
        const float sum = c[0] * u + c[1] * s[0] + c[2] * s[1] + c[3] * s[2] + c[4] * s[3];
        return dcBlock (Analog::read (t.diode, sum), ch.outputDcState, ch.outputDcCoefficient);
    }
    else
    {
        const float k = ch.resonanceGain;
        const float w = std::min (k / 4.0f, 1.0f);
        const float x = 0.5f * in;
        const float previousFeedback = k * y[0];
        const float A = Analog::read (t.diode, s[1]);
        const float f = k * A;
        s[0] += g * padeTanh (c[0] * x - w * f - (1.0f - w) * previousFeedback - s[0]);
        s[1] += g * padeTanh (s[0] + c[1] * x + f - s[1]);
        y[0] = A;
        return dcBlock (Analog::read (t.ota, c[2] * x + A), ch.outputDcState, ch.outputDcCoefficient);
    }
}

template <FourPoleModel::Circuit circuit>
void FourPoleModel::run (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    // The states and ramps are worked on as local copies, so that writing
    // the output does not make the compiler reload them every sample.
    const auto& tables = Analog::tables();
    FourPoleChannel l = left, r = right;
    auto cutoffRamp = cutoff;
    auto resonanceRamp = resonance;

    for (int i = 0; i < numSamples; ++i)
    {
        const bool moving = cutoffRamp.isSmoothing() || resonanceRamp.isSmoothing();
        const float c = cutoffRamp.getNextValue();
        const float q = resonanceRamp.getNextValue();
        if (moving)
        {
            float g, k, kc;
            computeCoefficients<circuit> (c, q, g, k, kc);
            l.cutoffCoefficient = r.cutoffCoefficient = g;
            l.resonanceGain = r.resonanceGain = k;
            l.compensatedResonance = r.compensatedResonance = kc;
        }
        const float inL = inLeft[i], inR = inRight[i];
        outLeft[i] = tick<circuit> (tables, l, inL);
        outRight[i] = tick<circuit> (tables, r, inR);
    }

    left = l;
    right = r;
    cutoff = cutoffRamp;
    resonance = resonanceRamp;
}

void FourPoleModel::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples)
{
    for (auto* ch : { &left, &right })
    {
        for (auto& s : ch->integrator)
            s += ch->denormalOffset;
        ch->inputDcState += ch->denormalOffset;
        ch->outputDcState += ch->denormalOffset;
        ch->denormalOffset = -ch->denormalOffset;
    }

    switch (circuit)
    {
        case Circuit::acid: run<Circuit::acid> (inLeft, inRight, outLeft, outRight, numSamples); break;
        case Circuit::juno: run<Circuit::juno> (inLeft, inRight, outLeft, outRight, numSamples); break;
        case Circuit::ms20: run<Circuit::ms20> (inLeft, inRight, outLeft, outRight, numSamples); break;
        case Circuit::ladder: run<Circuit::ladder> (inLeft, inRight, outLeft, outRight, numSamples); break;
        case Circuit::sh101: run<Circuit::sh101> (inLeft, inRight, outLeft, outRight, numSamples); break;
    }
}

//==============================================================================
void SvfStage::initialise() noexcept
{
    frequency = 0.0f;
    lowPass = 1.0e-10f;
    bandPass = highPass = 0.0f;
    damping = 1.0f;
    previousOutput = 0.0f;
    frequencyStep = 0.0f;
    output = &lowPass;
}

SvfModel::SvfModel()
{
    for (auto& st : stages)
        st.initialise();
    computeFrequencyTarget();
}

void SvfModel::computeFrequencyTarget() noexcept
{
    constexpr float pi = 3.14159265f;
    const float x = std::min (2.0f * pi * cutoffHz * inverseSampleRate, pi);
    const float y = (x - pi / 2.0f) * (x - pi / 2.0f);
    frequencyTarget = 1.0f - y * (0.5101879f - 0.04251566f * y);
}

void SvfModel::setSampleRate (float sampleRate)
{
    inverseSampleRate = 1.0f / sampleRate;
    dcCoefficient = tenHertzCoefficient (sampleRate);
    reset();
}

void SvfModel::reset()
{
    for (auto& st : stages)
        st.initialise();
    leftDcState = rightDcState = 0.0f;
    cutoffHz = 1000.0f;
    computeFrequencyTarget();
    mode = 0;
}

void SvfModel::setState (float cutoffToUse, float res, int modeToUse)
{
    cutoffHz = cutoffToUse;
    computeFrequencyTarget();
    dampingBase = 2.0f * (1.0f - std::sqrt (juce::jlimit (0.0f, 1.0f, res)));
    if (modeToUse != mode && modeToUse >= 0 && modeToUse <= 2)
    {
        mode = modeToUse;
        for (auto& st : stages)
            st.output = mode == 0 ? &st.lowPass : (mode == 1 ? &st.bandPass : &st.highPass);
    }
}

void SvfModel::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples, float fraction)
{
    const float f = frequencyTarget;
    const float a = dampingBase;
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& first = stages[ch * 2];
        auto& second = stages[ch * 2 + 1];
        first.damping = a * (1.0f - f * f / 8.0f);
        first.frequencyStep = (f - a * f * f / 8.0f - first.frequency) * fraction;
        const float b = second.damping * second.damping / 4.0f + 1.0f;
        second.damping = b * (1.0f - f * f / 8.0f);
        second.frequencyStep = (f - b * f * f / 8.0f - second.frequency) * fraction;
    }

    const float* ins[2] = { inLeft, inRight };
    float* outs[2] = { outLeft, outRight };
    float* dcStates[2] = { &leftDcState, &rightDcState };
    for (int i = 0; i < numSamples; ++i)
    {
        const float inputs[2] = { ins[0][i], ins[1][i] };
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& st = stages[ch * 2];
            auto& nd = stages[ch * 2 + 1];
            st.frequency += st.frequencyStep;
            st.lowPass += st.frequency * svfShape (st.bandPass);
            st.highPass = svfShape (0.5f * inputs[ch]) - st.lowPass - st.damping * st.bandPass - svfShape (st.bandPass);
            st.bandPass += st.frequency * svfShape (st.highPass);
            const float o1 = *st.output;

            nd.frequency += nd.frequencyStep;
            nd.lowPass += nd.frequency * svfShape (nd.bandPass);
            const float input = o1 + (st.previousOutput - o1) * (st.frequency / 4.0f);
            nd.highPass = svfShape (input) - nd.lowPass - nd.damping * nd.bandPass - svfShape (nd.bandPass);
            nd.bandPass += nd.frequency * svfShape (nd.highPass);
            const float o2 = *nd.output;
            const float t = o2 + (nd.previousOutput - o2) * (nd.frequency / 4.0f);
            st.previousOutput = o1;
            nd.previousOutput = o2;
            outs[ch][i] = dcBlock (svfShape (t), *dcStates[ch], dcCoefficient);
        }
    }
}

//==============================================================================
MultiFilter::MultiFilter (int)
{
    Analog::warmUp();
}

void MultiFilter::setSampleRate (float sampleRate, int rampLength)
{
    for (auto* m : { &acid, &juno, &ladder, &ms20, static_cast<FourPoleModel*> (&ecoLadderBandPass), static_cast<FourPoleModel*> (&sh101) })
        m->setSampleRate (sampleRate, rampLength);
    svf.setSampleRate (sampleRate);
    ecoLadder.prepare (sampleRate);
}

void MultiFilter::reset()
{
    for (auto* m : { &acid, &juno, &ladder, &ms20, static_cast<FourPoleModel*> (&ecoLadderBandPass), static_cast<FourPoleModel*> (&sh101) })
        m->reset();
    svf.reset();
    ecoLadder.reset();
}

void MultiFilter::setState (float cutoffHz, float res, FilterMode::Mode mode, FilterType::Type typeToUse)
{
    type = static_cast<int> (typeToUse);
    const int m = static_cast<int> (mode);
    switch (type)
    {
        case FilterType::acid: acid.setState (cutoffHz, res, m); break;
        case FilterType::juno: juno.setState (cutoffHz, res, m); break;
        case FilterType::ms20: ms20.setState (cutoffHz, res, m); break;
        case FilterType::ladder: ladder.setState (cutoffHz, res, m); break;
        case FilterType::sh101: sh101.setState (cutoffHz, res, m); break;
        case FilterType::svf: svf.setState (cutoffHz, res, m); break;
        case FilterType::ecoLadder:
            ecoLadderBandPass.setState (cutoffHz, res, FilterMode::bandPass);
            ecoLadder.setCutoffFrequencyHz (cutoffHz);
            ecoLadder.setResonance (juce::jlimit (0.0f, 1.0f, res));
            if (m != ecoLadderMode && m >= 0 && m <= 2)
            {
                ecoLadderMode = m;
                if (m == FilterMode::lowPass)
                {
                    ecoLadder.setMode (SaturatingLadder::Mode::lowPass24);
                    ecoLadder.reset();
                }
                else if (m == FilterMode::highPass)
                {
                    ecoLadder.setMode (SaturatingLadder::Mode::highPass24);
                    ecoLadder.reset();
                }
            }
            break;
        default: break;
    }
}

void MultiFilter::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples, float fraction)
{
    switch (type)
    {
        case FilterType::acid: acid.process (inLeft, inRight, outLeft, outRight, numSamples); break;
        case FilterType::juno: juno.process (inLeft, inRight, outLeft, outRight, numSamples); break;
        case FilterType::ms20: ms20.process (inLeft, inRight, outLeft, outRight, numSamples); break;
        case FilterType::ladder: ladder.process (inLeft, inRight, outLeft, outRight, numSamples); break;
        case FilterType::sh101: sh101.process (inLeft, inRight, outLeft, outRight, numSamples); break;
        case FilterType::svf: svf.process (inLeft, inRight, outLeft, outRight, numSamples, fraction); break;
        case FilterType::ecoLadder:
            if (ecoLadderMode == FilterMode::bandPass)
            {
                ecoLadderBandPass.process (inLeft, inRight, outLeft, outRight, numSamples);
            }
            else if (numSamples > 0)
            {
                if (outLeft != inLeft)
                    juce::FloatVectorOperations::copy (outLeft, inLeft, numSamples);
                if (outRight != inRight)
                    juce::FloatVectorOperations::copy (outRight, inRight, numSamples);
                ecoLadder.process (outLeft, outRight, numSamples);
            }
            break;
        default: break;
    }
}
} // namespace kavi::plugins
