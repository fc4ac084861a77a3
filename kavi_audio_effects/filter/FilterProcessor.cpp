#include "kavi_audio_effects/filter/FilterProcessor.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/HostTempo.h"
#include "kavi_audio_effects/TempoMapper.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::filter
{
PluginProcessor::PluginProcessor (juce::UndoManager* undoManager)
    : AudioEffectProcessor (getDefaultBusesProps()),
      parameters (*this, undoManager, "kaviFilter", Parameter::constructParameters(),
                  { Parameter::allKinds.begin(), Parameter::allKinds.end() }, Parameter::numKinds, Parameter::getKey),
      oversampling (timetone::makeOversampler())
{
    mixSmoother.reset (800);
    activeSmoother.reset (100);
}

PluginProcessor::~PluginProcessor() = default;

const std::vector<NamedControlKind>& PluginProcessor::getControlLayout() const
{
    static const std::vector<NamedControlKind> layout {
        { "filterType", 1 }, { "filterMode", 1 }, { "inputDrive", 0 }, { "cutoff", 0 }, { "resonance", 0 }, { "lfoShape", 1 },
        { "lfoRate", 0 }, { "lfoDepth", 0 }, { "mix", 0 }, { "lfoPolarState", 2 }, { "lfoSyncStart", 2 }, { "active", 2 }
    };
    return layout;
}

float PluginProcessor::lfoShapeValue (int shapeIndex, double phase) noexcept
{
    const auto p = static_cast<float> (phase);
    switch (shapeIndex)
    {
        case 0: return static_cast<float> ((1.0 + juce::dsp::FastMathApproximations::sin (2.0 * juce::MathConstants<double>::pi * phase)) / 2.0);
        case 1: return static_cast<float> ((1.0 + juce::dsp::FastMathApproximations::cos (2.0 * juce::MathConstants<double>::pi * phase)) / 2.0);
        case 2: return p < 0.25f ? 2.0f * p + 0.5f : (p < 0.75f ? 1.5f - 2.0f * p : 2.0f * p - 1.5f);
        case 3: return p;
        case 4: return 1.0f - p;
        case 5: return p < 0.5f ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    carrySamples = 0;
    lfoPeakValid = false;
    if (std::abs (sampleRate - lastSampleRate) < 1.0e-6 && maximumBlockSize == lastBlockSize)
        return;
    lastSampleRate = sampleRate;
    lastBlockSize = maximumBlockSize;
    samplePeriod = static_cast<float> (1.0 / sampleRate);
    lfoPhase = 0.0;

    // Everything that depends on the rate or on the parameters is recomputed
    // now and again at the next control update: the LFO neither restarts on
    // a stale shape nor runs at a stale rate.
    lfoShapeIndex = timetone::roundHalfEven (parameters.getParameterValue (Parameter::lfoShape));
    computeLfoFrequency();
    parameters.setAllParameterUpdateFlags (true);

    const float rate = static_cast<float> (2.0 * sampleRate);
    dcBlockCoefficient = 1.0f - std::exp (-62.831856f / rate);
    dcBlockState[0] = dcBlockState[1] = 0.0f;
    multiFilter.setSampleRate (rate, static_cast<int> (rate * 0.05f));

    const int block = juce::jmax (1, maximumBlockSize);
    lfoBuffer.setSize (1, block);
    lfoBuffer.clear();
    scratchBuffer.setSize (2, juce::jmax (block, 2 * juce::jmin (controlPeriod, block)));
    scratchBuffer.clear();
    timetone::prepareOversampler (*oversampling, block, *this);
}

void PluginProcessor::reset()
{
    // A render starts with the effect on or off as set, not fading in.
    activeSmoother.setCurrentAndTargetValue (parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed ? 1.0f : 0.0f);
    // Everything a render runs on starts again as in a new instance, so that
    // a bounce after a reset sounds as the first one did: the LFO on the
    // settings' shape and rate, the DC blocker, drive and mix from nothing.
    carrySamples = 0;
    lfoPeakValid = false;
    timetone::clearBuffer (scratchBuffer);
    multiFilter.reset();
    lfoPhase = 0.0;
    lfoShapeIndex = timetone::roundHalfEven (parameters.getParameterValue (Parameter::lfoShape));
    computeLfoFrequency();
    dcBlockState[0] = dcBlockState[1] = 0.0f;
    drive = driveTarget = 0.0f;
    mixSmoother.setCurrentAndTargetValue (0.0f);
    wasPlaying = false;
    positionPpq = 0.0;
    if (lastBlockSize > 0)
        oversampling->reset();
    parameters.setAllParameterUpdateFlags (true);
    resyncPending = true;
}

void PluginProcessor::computeLfoFrequency() noexcept
{
    using plugins::TempoMapper;
    const int index = timetone::roundHalfEven (parameters.getParameterValue (Parameter::lfoRate));
    const float length = TempoMapper::beatPowerToNoteLength (TempoMapper::divisionToBeatPower (index));
    const float t = tempo > 0.0f ? tempo : 120.0f;
    const float denominator = static_cast<float> (timeSigDenominator > 0 ? timeSigDenominator : 1);
    const float period = (60.0f / t) * length * denominator;
    lfoFrequency = period > 0.0f ? 1.0f / period : 1.0f;
}

void PluginProcessor::realignLfoPhase() noexcept
{
    const float t = tempo > 0.0f ? tempo : 120.0f;
    float ph = lfoFrequency * (static_cast<float> (positionPpq) * 60.0f) / t;
    if (! std::isfinite (ph))
        ph = 0.0f;
    if (ph < 0.0f)
        ph = std::fmod (ph, 1.0f) + 1.0f;
    if (ph >= 1.0f)
        ph = std::fmod (ph, 1.0f);
    lfoPhase = ph;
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
    readHost();
    for (int start = 0; start < buffer.getNumSamples(); start += lastBlockSize)
        processSegment (buffer, start, juce::jmin (lastBlockSize, buffer.getNumSamples() - start));
}

void PluginProcessor::skipSilentBlock (int numSamples)
{
    const bool on = parameters.getParameterValue (Parameter::active) > 0.5f && ! bypassed;
    if ((! on && activeSmoother.getCurrentValue() == 0.0f) || lastBlockSize <= 0)
        return;
    readHost();
    // processSegment's control side: the LFO per sample, an update at the
    // start of every control period of the stream's grid.
    for (int start = 0; start < numSamples; start += lastBlockSize)
    {
        const int n = juce::jmin (lastBlockSize, numSamples - start);
        int s = 0;
        while (s < n)
        {
            if (carrySamples <= 0)
            {
                controlUpdate();
                carrySamples = controlPeriod;
            }
            const int c = juce::jmin (n - s, carrySamples);
            runLfo (c);
            carrySamples -= c;
            s += c;
        }
        mixSmoother.skip (2 * n);
    }
}

void PluginProcessor::readHost()
{
    const auto host = effects::HostTempo::read (getPlayHead());
    if (host.valid)
    {
        if (host.hasPpqPosition)
            positionPpq = host.ppqPosition;
    }
    if (host.numerator != timeSigNumerator || host.denominator != timeSigDenominator || std::abs (host.bpm - tempo) >= 1.0e-6f)
    {
        timeSigNumerator = host.numerator;
        timeSigDenominator = host.denominator;
        tempo = host.bpm;
        parameters.updateFlags[Parameter::lfoRate].store (true);
    }
    if (! wasPlaying && host.isPlaying)
        resyncPending = true;
    wasPlaying = host.isPlaying;
}

void PluginProcessor::processSegment (juce::AudioBuffer<float>& buffer, int start, int n)
{
    timetone::StereoView io (buffer, start);
    float* inputs[2] = { io.left, io.right };
    juce::dsp::AudioBlock<float> hostBlock (inputs, 2, static_cast<size_t> (n));
    auto up = oversampling->processSamplesUp (hostBlock);
    float* u[2] = { up.getChannelPointer (0), up.getChannelPointer (1) };

    // Control periods lie on a grid of the stream: each begins with a control
    // update from the LFO of the period before, and the ramps it starts end
    // with the period, however the host's blocks cut it.
    int s = 0;
    while (s < n)
    {
        if (carrySamples <= 0)
        {
            controlUpdate();
            carrySamples = controlPeriod;
        }
        const int c = juce::jmin (n - s, carrySamples);
        processChunk (u, s, c, carrySamples);
        carrySamples -= c;
        s += c;
    }

    float* scratch[2] = { scratchBuffer.getWritePointer (0), scratchBuffer.getWritePointer (1) };
    juce::dsp::AudioBlock<float> down (scratch, 2, static_cast<size_t> (n));
    oversampling->processSamplesDown (down);
    timetone::writeFadedOutput (io, scratch[0], scratch[1], n, activeSmoother);
}

void PluginProcessor::runLfo (int count)
{
    if (lfoShapeIndex >= 0 && lfoShapeIndex <= 5)
    {
        float* lfo = lfoBuffer.getWritePointer (0);
        const auto inc = static_cast<double> (samplePeriod * lfoFrequency);
        for (int i = 0; i < count; ++i)
        {
            lfo[i] = lfoShapeValue (lfoShapeIndex, lfoPhase);
            lfoPeak = lfoPeakValid ? std::max (lfoPeak, lfo[i]) : lfo[i];
            lfoPeakValid = true;
            lfoPhase += inc;
            if (lfoPhase >= 1.0)
                lfoPhase -= 1.0;
        }
    }
}

void PluginProcessor::processChunk (float* const* u, int start, int count, int periodLeft)
{
    runLfo (count);

    // The drive and the filter's own ramps reach their targets at the end of
    // the control period.
    const int n = 2 * count;
    const int offset = 2 * start;
    const float inverseLeft = 1.0f / static_cast<float> (2 * juce::jmax (periodLeft, count));
    float* s[2] = { scratchBuffer.getWritePointer (0), scratchBuffer.getWritePointer (1) };
    const float difference = driveTarget - drive;
    const float step = std::abs (difference) < 1.0e-6f ? 0.0f : difference * inverseLeft;
    for (int j = 0; j < n; ++j)
    {
        drive = juce::jlimit (0.0f, 1.0f, drive + step);
        const float g = 1.0f + 39.0f * drive * drive;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float out = timetone::softClip (g * u[ch][offset + j]) - dcBlockState[ch];
            dcBlockState[ch] += dcBlockCoefficient * out;
            s[ch][j] = out;
        }
    }

    multiFilter.process (s[0], s[1], s[0], s[1], n, inverseLeft);

    if (! mixSmoother.isSmoothing())
    {
        // A steady mix: the same blend, four samples at a time.
        const float m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
        for (int ch = 0; ch < 2; ++ch)
            timetone::blendInto (u[ch] + offset, s[ch], 1.0f - m, m, n);
        return;
    }
    for (int j = 0; j < n; ++j)
    {
        const float m = juce::jlimit (0.0f, 1.0f, mixSmoother.getCurrentValue());
        for (int ch = 0; ch < 2; ++ch)
            u[ch][offset + j] = u[ch][offset + j] * (1.0f - m) + s[ch][j] * m;
        mixSmoother.getNextValue();
    }
}

void PluginProcessor::controlUpdate()
{
    using namespace Parameter;
    ++controlUpdates;
    // Flags are lowered before the values are read, so that a change
    // arriving meanwhile is kept for the next update.
    const bool rateFlag = parameters.consumeUpdateFlag (lfoRate);
    const bool mixFlag = parameters.consumeUpdateFlag (mix);
    const bool shapeFlag = parameters.consumeUpdateFlag (lfoShape);
    const bool driveFlag = parameters.consumeUpdateFlag (inputDrive);
    bool filterFlag = parameters.consumeUpdateFlag (cutoff);
    filterFlag = parameters.consumeUpdateFlag (resonance) || filterFlag;
    filterFlag = parameters.consumeUpdateFlag (filterType) || filterFlag;
    filterFlag = parameters.consumeUpdateFlag (filterMode) || filterFlag;
    parameters.consumeAnyUpdateFlag();

    if (rateFlag || (resyncPending && parameters.getParameterValue (lfoSyncStart) >= 0.5f))
    {
        computeLfoFrequency();
        if (resyncPending)
            realignLfoPhase();
    }
    if (mixFlag)
        mixSmoother.setTargetValue (parameters.getParameterValue (mix));
    if (shapeFlag)
        lfoShapeIndex = timetone::roundHalfEven (parameters.getParameterValue (lfoShape));
    if (driveFlag)
        driveTarget = parameters.getParameterValue (inputDrive);
    resyncPending = false;

    const float depth = parameters.getParameterValue (lfoDepth);
    if (std::abs (depth) >= 1.0e-6f || filterFlag)
    {
        // The LFO's peak over the period before; the first update after a
        // reset takes its value now.
        const float peak = lfoPeakValid ? lfoPeak : lfoShapeValue (lfoShapeIndex, lfoPhase);
        const float l = parameters.getParameterValue (lfoPolarState) >= 0.5f ? peak : (peak - 0.5f) * 2.0f;
        float p = parameters.getParameterValue (cutoff) + depth * l;
        p = p < 0.0f ? 0.0f : std::min (p, 1.0f);
        const float f = plugins::FilterFrequencyMapping::getFrequencyRange().convertFrom0to1 (p);
        multiFilter.setState (f, parameters.getParameterValue (resonance),
                              static_cast<plugins::FilterMode::Mode> (timetone::roundHalfEven (parameters.getParameterValue (filterMode))),
                              static_cast<plugins::FilterType::Type> (timetone::roundHalfEven (parameters.getParameterValue (filterType))));
        if (driveFlag)
            driveTarget = parameters.getParameterValue (inputDrive);
    }
    lfoPeakValid = false;
}
} // namespace kavi::filter
