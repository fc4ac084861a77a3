#include "kavi_audio_effects/distortion/DistortionProcessor.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/plugins/Analog.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>
#include <cstring>

namespace kavi::distortion
{
using plugins::Analog;
using timetone::softClip;

namespace
{
constexpr int chunkLength = 100;

float pow10 (float v) noexcept { return std::exp2 (3.321928f * v); }

// The curve gain 2 (1.5835 v)^3: 0 at 0, about 0.99 at 0.5, about 7.94 at 1.
float gainLaw (float v) noexcept
{
    const float a = 1.5835f * v;
    return 2.0f * a * a * a;
}

void rampGain (float* left, float* right, const float* inLeft, const float* inRight, int n, float& current, float target) noexcept
{
    const float step = (target - current) / static_cast<float> (n);
    if (std::abs (step) >= 1.0e-6f)
    {
        for (int j = 0; j < n; ++j)
        {
            current += step;
            left[j] = current * inLeft[j];
            right[j] = current * inRight[j];
        }
        current = target;
    }
    else
    {
        juce::FloatVectorOperations::multiply (left, inLeft, current, n);
        juce::FloatVectorOperations::multiply (right, inRight, current, n);
    }
}

// 1 / (0.5 z) is undefined at z = 0 (and overflows just beside it); both
// "Poly" curves tend to 0 there, which is what they give for such z.
constexpr float polyZeroZone = 1.0e-30f;
} // namespace

PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviDistortion", Parameter::constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey),
      oversampling (timetone::makeOversampler())
{
    Analog::warmUp();
    scratchBuffer.clear();
    mixSmoother.reset (200);
    activeSmoother.reset (100);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout { { "distortionType", 1 }, { "drive", 0 }, { "lowCut", 0 },
                                                        { "highCut", 0 }, { "inputGain", 0 }, { "outputGain", 0 },
                                                        { "mix", 0 }, { "active", 2 } };
    return layout;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The ladders' cutoffs depend on the rate: set them again at the next chunk.
    parameters.setAllParameterUpdateFlags (true);

    if (std::abs (sampleRate - lastSampleRate) < 1.0e-6 && maximumBlockSize == lastBlockSize)
        return;
    lastSampleRate = sampleRate;
    lastBlockSize = maximumBlockSize;

    const auto rate = static_cast<float> (2.0 * sampleRate);
    dcBlockCoefficient = std::min (1.0f - std::exp (-62.831856f / rate), 1.0f);
    dcBlockState[0] = dcBlockState[1] = 0.0f;
    tube.setSampleRate (rate);

    lowPassLadder.prepare (rate);
    highPassLadder.prepare (rate);
    lowPassLadder.setMode (plugins::SaturatingLadder::Mode::lowPass24);
    highPassLadder.setMode (plugins::SaturatingLadder::Mode::highPass24);
    lowPassLadder.setResonance (0.15f);
    highPassLadder.setResonance (0.15f);

    timetone::prepareOversampler (*oversampling, maximumBlockSize, *this);
    scratchBuffer.setSize (2, juce::jmax (maximumBlockSize, 200));

    // The stream starts at the parameters' values: the ladders' cutoff
    // ramps would otherwise glide in from the rate an earlier prepare left,
    // so that the first notes would depend on how often the host prepared.
    startAtParameters();
}

void PluginProcessor::startAtParameters()
{
    readParameters();
    lowPassLadder.reset();
    highPassLadder.reset();
    driveCurrent = driveTarget;
    inputGainCurrent = inputGainTarget;
    outputGainCurrent = outputGainTarget;
    mixSmoother.setCurrentAndTargetValue (mixSmoother.getTargetValue());
}

void PluginProcessor::reset()
{
    // A render starts with the effect on or off as set, not fading in.
    activeSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed ? 1.0f : 0.0f);
    timetone::clearBuffer (scratchBuffer);
    if (lastBlockSize > 0)
    {
        oversampling->reset();
        startAtParameters(); // as a prepared stream starts
    }
}

void PluginProcessor::readParameters()
{
    using namespace Parameter;
    const auto range = plugins::FilterFrequencyMapping::getFrequencyRange();
    driveTarget = parameters.getParameterValue (drive);
    typeIndex = timetone::roundHalfEven (parameters.getParameterValue (distortionType));
    lowPassLadder.setCutoffFrequencyHz (range.convertFrom0to1 (parameters.getParameterValue (lowCut)));
    highPassLadder.setCutoffFrequencyHz (range.convertFrom0to1 (parameters.getParameterValue (highCut)));
    inputGainTarget = gainLaw (parameters.getParameterValue (inputGain));
    outputGainTarget = gainLaw (parameters.getParameterValue (outputGain));
    mixSmoother.setTargetValue (parameters.getParameterValue (mix));
}

void PluginProcessor::distortChunk (float* left, float* right, int m)
{
    if (typeIndex < 0 || typeIndex > 24 || m <= 0)
        return;
    const float delta = (driveTarget - driveCurrent) / static_cast<float> (m);

    if (typeIndex == 6)
    {
        tube.process (left, right, left, right, m, driveCurrent, delta);
        driveCurrent = driveTarget;
        return;
    }
    if (typeIndex == 7 || typeIndex == 8)
    {
        (typeIndex == 7 ? differentialRectifier : halfRectifier).process (left, right, left, right, m, driveCurrent, delta);
        driveCurrent = driveTarget;
        return;
    }

    if (typeIndex == 24)
    {
        for (int j = 0; j < m; ++j)
        {
            driveCurrent += delta;
            const float e = 1.0f - driveCurrent;
            holdPhase += 0.99f * e * e * e + 0.01f;
            if (holdPhase >= 1.0f)
            {
                holdPhase = 0.0f;
                holdValue[0] = left[j];
                holdValue[1] = right[j];
            }
            left[j] = holdValue[0];
            right[j] = holdValue[1];
        }
        driveCurrent = driveTarget;
        return;
    }

    // The type is chosen once per chunk; each runs its own loop over the
    // samples, the drive stepping per sample, left before right.
    auto apply = [&] (auto curve)
    {
        float d = driveCurrent;
        for (int j = 0; j < m; ++j)
        {
            d += delta;
            left[j] = curve (left[j], d);
            right[j] = curve (right[j], d);
        }
        driveCurrent = driveTarget;
    };

    const auto& tables = Analog::tables();
    switch (typeIndex)
    {
        case 0:
        {
            // Four samples at a time: their drives stepped one by one as
            // below, the gain and the clipper in four lanes.
            using Vec4 = plugins::Vec4;
            float d = driveCurrent;
            int j = 0;
            for (; j + 4 <= m; j += 4)
            {
                Vec4 drives;
                for (int k = 0; k < 4; ++k)
                {
                    d += delta;
                    drives[k] = d;
                }
                const Vec4 gains = Vec4 { 1.0f, 1.0f, 1.0f, 1.0f } + Vec4 { 39.0f, 39.0f, 39.0f, 39.0f } * drives * drives;
                Vec4 l, r;
                std::memcpy (&l, left + j, sizeof (l));
                std::memcpy (&r, right + j, sizeof (r));
                l = softClip (gains * l);
                r = softClip (gains * r);
                std::memcpy (left + j, &l, sizeof (l));
                std::memcpy (right + j, &r, sizeof (r));
            }
            for (; j < m; ++j)
            {
                d += delta;
                left[j] = softClip ((1.0f + 39.0f * d * d) * left[j]);
                right[j] = softClip ((1.0f + 39.0f * d * d) * right[j]);
            }
            driveCurrent = driveTarget;
            break;
        }
        case 1: apply ([t = tables.diode] (float x, float d) { return Analog::read (t, (1.0f + 4.0f * d * d) * x); }); break;
        case 2: apply ([t = tables.moog] (float x, float d) { return Analog::read (t, (1.0f + 4.0f * d * d) * x); }); break;
        case 3: apply ([t = tables.jfet] (float x, float d) { return Analog::read (t, (1.0f + 3.0f * d * d) * x); }); break;
        case 4: apply ([t = tables.transistor] (float x, float d) { return Analog::read (t, (1.0f + 4.0f * d * d) * x); }); break;
        case 5: apply ([t = tables.otaSymmetric] (float x, float d) { return Analog::read (t, (1.0f + 4.0f * d * d) * x); }); break;
        case 9:
            apply ([] (float x, float d)
                   {
                       float g = 16.0f * pow10 ((1.0f + 59.0f * d) / 20.0f) * x;
                       if (g > 2.0f)
                           g = 3.0f - 1.0f / (g - 1.0f);
                       else if (g < -15.0f)
                           g = -16.0f - 1.0f / (g + 14.0f);
                       return g / 16.0f;
                   });
            break;
        case 10:
            apply ([] (float x, float d)
                   {
                       const float z = pow10 ((1.0f + 59.0f * d) / 20.0f) * x;
                       const float s = z < 0.0f ? -1.0f : 1.0f;
                       return s - 1.0f / (z + s);
                   });
            break;
        case 11:
            apply ([] (float x, float d)
                   {
                       const float l = 1.0f + d * d * 0.4f * 5.812921f;
                       return softClip (l * l * l * x);
                   });
            break;
        case 12:
            apply ([] (float x, float d)
                   {
                       const float l = 1.0f + d * d * 0.5f * 5.812921f;
                       const float mm = l * l * l;
                       const float z = mm * x;
                       return softClip ((3.0f * softClip (z) - 2.0f * z) / softClip (mm));
                   });
            break;
        case 13: apply ([] (float x, float d) { return juce::jlimit (-1.0f, 1.0f, (1.0f + 19.0f * d * d * d) * x); }); break;
        case 14:
            apply ([] (float x, float d)
                   {
                       const float c = juce::jlimit (-1.5f, 1.5f, pow10 ((1.0f + 59.0f * d * d) / 60.0f) * x);
                       return c - 0.14814815f * c * c * c;
                   });
            break;
        case 15: apply ([] (float x, float d) { return juce::jlimit (-1.0f, 1.0f, (1.0f + 9.0f * d * d * d) * x); }); break;
        case 16: apply ([] (float x, float d) { return juce::jlimit (0.0f, 1.0f, (1.0f + 19.0f * d * d * d) * x); }); break;
        case 17:
            apply ([] (float x, float d)
                   {
                       const float g = pow10 ((1.0f + 11.0f * d) / 12.0f);
                       const float h = (std::max (g / 30.0f, 0.0f) - 1.0f) * (std::max (g / 30.0f, 0.0f) - 1.0f);
                       return juce::jlimit (-h, 1.0f, g * x);
                   });
            break;
        case 18:
            apply ([] (float x, float d)
                   {
                       const float g = pow10 ((1.0f + 11.0f * d) / 12.0f);
                       const float c = juce::jlimit (-1.0f, 1.0f, g * x);
                       const float h = (1.0f - std::max (g / 30.0f, 0.0f)) * (1.0f - std::max (g / 30.0f, 0.0f));
                       return h * c + (1.0f - h) * std::abs (c);
                   });
            break;
        case 19:
            apply ([] (float x, float d)
                   {
                       const float z = (1.0f + 1.5f * d * d) * x + 1.0e-8f;
                       return std::abs (z) < polyZeroZone ? 0.0f : z * z * std::sin (1.0f / (0.5f * z));
                   });
            break;
        case 20:
            apply ([] (float x, float d)
                   {
                       const float z = (1.0f + 3.0f * d * d) * x + 1.0e-8f;
                       return std::abs (z) < polyZeroZone ? 0.0f : 0.5f * z * std::sin (1.0f / (0.5f * z)) + 0.5f * z;
                   });
            break;
        case 21:
            apply ([] (float x, float d)
                   {
                       const float z = (1.0f + 2.5f * d * d) * x + 1.0e-8f;
                       return 0.8f * z + 0.2f * z * std::sin (20.0f * z);
                   });
            break;
        case 22:
            apply ([] (float x, float d)
                   {
                       const float z = (1.0f + 2.5f * d * d) * x + 1.0e-8f;
                       return 0.8f * z + 0.2f * z * std::sin (40.0f * z * z * z);
                   });
            break;
        case 23:
            apply ([] (float x, float d)
                   {
                       const float q = std::exp2 (16.0f * std::pow (1.0f - d, 2.5f) + 2.0f);
                       return std::floor (q * x) / q;
                   });
            break;
        default: driveCurrent = driveTarget; break;
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const bool on = parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed;
    timetone::setActiveTarget (activeSmoother, on ? 1.0f : 0.0f);
    if (! on && activeSmoother.getCurrentValue() == 0.0f)
        return;
    if (lastBlockSize <= 0 || buffer.getNumChannels() == 0)
        return; // not prepared

    juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < buffer.getNumSamples(); start += lastBlockSize)
        processSegment (buffer, start, juce::jmin (lastBlockSize, buffer.getNumSamples() - start));
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, int start, int n)
{
    timetone::StereoView io (buffer, start);
    float* inputs[2] = { io.left, io.right };
    juce::dsp::AudioBlock<float> hostBlock (inputs, 2, static_cast<size_t> (n));
    auto up = oversampling->processSamplesUp (hostBlock);
    float* uL = up.getChannelPointer (0);
    float* uR = up.getChannelPointer (1);
    float* sL = scratchBuffer.getWritePointer (0);
    float* sR = scratchBuffer.getWritePointer (1);
    const int total = 2 * n;

    for (int pos = 0; pos < total; pos += chunkLength)
    {
        const int m = juce::jmin (chunkLength, total - pos);
        if (parameters.consumeAnyUpdateFlag())
            readParameters();

        rampGain (sL, sR, uL + pos, uR + pos, m, inputGainCurrent, inputGainTarget);
        distortChunk (sL, sR, m);

        float dcLeft = dcBlockState[0], dcRight = dcBlockState[1];
        for (int j = 0; j < m; ++j)
        {
            const float yl = sL[j] - dcLeft;
            dcLeft += dcBlockCoefficient * yl;
            sL[j] = yl;
            const float yr = sR[j] - dcRight;
            dcRight += dcBlockCoefficient * yr;
            sR[j] = yr;
        }
        dcBlockState[0] = dcLeft;
        dcBlockState[1] = dcRight;

        plugins::SaturatingLadder::processSeries (lowPassLadder, highPassLadder, sL, sR, m);

        rampGain (sL, sR, sL, sR, m, outputGainCurrent, outputGainTarget);

        if (mixSmoother.isSmoothing())
        {
            for (int j = 0; j < m; ++j)
            {
                const float w = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
                uL[pos + j] = (1.0f - w) * uL[pos + j] + w * sL[j];
                uR[pos + j] = (1.0f - w) * uR[pos + j] + w * sR[j];
                mixSmoother.getNextValue();
            }
        }
        else
        {
            const float w = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
            timetone::blendInto (uL + pos, sL, 1.0f - w, w, m);
            timetone::blendInto (uR + pos, sR, 1.0f - w, w, m);
        }
    }

    float* scratchChannels[2] = { sL, sR };
    juce::dsp::AudioBlock<float> down (scratchChannels, 2, static_cast<size_t> (n));
    oversampling->processSamplesDown (down);
    timetone::writeFadedOutput (io, sL, sR, n, activeSmoother);
}
} // namespace kavi::distortion
