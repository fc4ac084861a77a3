#include "kavi_audio_effects/delay/MorvantixDelay.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::delay
{
using timetone::softClip;

MorvantixDelay::MorvantixDelay (int)
{
    delayBuffer.feedbackEffectsCallback = [this] (float* l, float* r, int n) { feedbackEffects.process (l, r, n); };
    delayBuffer.feedbackColourCallback = [this] (float* l, float* r, int n)
    {
        if (n <= 0)
            return;
        const float fraction = 1.0f / static_cast<float> (n);
        const auto count = static_cast<unsigned> (n);
        switch (model)
        {
            case 0: feedbackDigitalDelay.process (l, r, l, r, count, fraction); break;
            case 1: feedbackBbdDelay.process (l, r, l, r, count, fraction); break;
            case 2:
                for (int i = 0; i < n; ++i)
                {
                    l[i] = softClip (l[i]);
                    r[i] = softClip (r[i]);
                }
                break;
            default: break;
        }
    };
    tapeDelay.delayBuffer = &delayBuffer;
    bbdDelay.delayBuffer = &delayBuffer;
    digitalDelay.delayBuffer = &delayBuffer;
    mix.reset (200);
    mix.setCurrentAndTargetValue (0.0f);
}

void MorvantixDelay::prepare (double hostSampleRate, int hostBlockSize)
{
    maxSamplesPerProcess = 2 * juce::jmax (1, hostBlockSize);
    delayBuffer.setMaxBlockSize (maxSamplesPerProcess);
    const int workLength = timetone::nextPowerOfTwo (maxSamplesPerProcess);
    timetone::sizeMonoBuffer (workLeft, workLength);
    timetone::sizeMonoBuffer (workRight, workLength);

    const auto samples = static_cast<unsigned> (maxSamplesPerProcess);
    for (DelayProcessor* p : std::initializer_list<DelayProcessor*> { &digitalDelay, &tapeDelay, &bbdDelay, &feedbackBbdDelay, &feedbackDigitalDelay })
        p->setMaxSamplesPerProcess (samples);

    const auto fs = static_cast<float> (2.0 * hostSampleRate);
    reset();

    delayBuffer.sampleRate = fs;
    delayBuffer.currentDelay[0] = delayBuffer.currentDelay[1] = 0.005 * static_cast<double> (fs);

    const int lineLength = timetone::nextPowerOfTwo (static_cast<int> (std::ceil (4.0010004 * static_cast<double> (fs))));
    delayBuffer.setLineLength (lineLength);

    delayBuffer.toneFilter.setSampleRate (fs);
    delayBuffer.clearDelay();

    for (DelayProcessor* p : std::initializer_list<DelayProcessor*> { &digitalDelay, &tapeDelay, &bbdDelay, &feedbackBbdDelay, &feedbackDigitalDelay })
        p->setSampleRate (fs);
    feedbackEffects.lowPass.setSampleRate (fs);
    feedbackEffects.highPass.setSampleRate (fs);
    sampleRate = fs;
}

void MorvantixDelay::reset()
{
    bbdDelay.resetAll();
    delayBuffer.clearDelay();
    digitalDelay.resetAll();
    feedbackBbdDelay.resetAll();
    feedbackDigitalDelay.resetAll();
    tapeDelay.resetAll();
    feedbackEffects.lowPass.clearMemory();
    feedbackEffects.highPass.clearMemory();
    timetone::clearBuffer (workLeft);
    timetone::clearBuffer (workRight);
}

void MorvantixDelay::applySettings (const Settings& s)
{
    feedbackFxPosition = s.feedbackFxPosition;
    model = s.model;
    const float fs = sampleRate;

    float wow = 0.0f;
    if (model == 2)
        wow = tapeDelay.advanceWow (maxSamplesPerProcess);

    const float leftMs = juce::jlimit (5.0f, 4000.0f, s.delayTimeMs + s.offsetMs + wow);
    const float rightMs = juce::jlimit (5.0f, 4000.0f, s.delayTimeMs - s.offsetMs + wow);
    const float character = juce::jlimit (0.0f, 1.0f, s.character);
    const float slew = juce::jlimit (0.0f, 1.0f, s.slew);

    if (model == 2)
    {
        currentModel = &tapeDelay;
        const float age = 1.0f - character;
        tapeDelay.wowDepth = age * age * age;
        tapeDelay.noiseLevel.setTargetValue (0.1f * age * age * age);
        delayBuffer.glideRateUp = 1.0f / std::max (32.0f, fs * 0.001f * std::floor (997.0f * slew + 3.0f));
        delayBuffer.glideRateDown = 1.0f / std::max (32.0f, fs * 0.001f * std::floor (1997.0f * slew + 3.0f));
        delayBuffer.toneFilter.jumpTo (1000.0 + 6500.0 * character, 0.0, 0.0);
        tapeDelay.outputFilter.setTargets (5000.0 + 10000.0 * static_cast<double> (character * character * character), 0.0, 0.0);
    }
    else if (model == 1)
    {
        currentModel = &bbdDelay;
        const float buckets = 256.0f + 3840.0f * character;
        bbdDelay.initialise (leftMs, rightMs, buckets, 1.0f - slew);
        feedbackBbdDelay.initialise (leftMs, rightMs, buckets, 1.0f - slew);
    }
    else
    {
        currentModel = &digitalDelay;
        const float bits = 8.0f + 16.0f * std::pow (character, 1.5f);
        float reducedRate;
        if (bits < 12.0f)
            reducedRate = 11025.0f + 15015.0f * juce::jlimit (0.0f, 1.0f, (bits - 8.0f) / 4.0f);
        else if (bits < 16.0f)
            reducedRate = 26040.0f + 18060.0f * juce::jlimit (0.0f, 1.0f, (bits - 12.0f) / 4.0f);
        else
            reducedRate = 44100.0f + (fs - 44100.0f) * juce::jlimit (0.0f, 1.0f, (bits - 16.0f) / 4.0f);

        for (DigitalDelay* d : { &digitalDelay, &feedbackDigitalDelay })
        {
            d->levels = std::pow (2.0f, std::max (bits, 1.0f));
            d->inverseLevels = 1.0f / d->levels;
            d->holdPeriod = d->sampleRate / std::max (reducedRate, 100.0f);
        }
        const float rate = 1.0f / std::max (32.0f, fs * 0.001f * std::floor (47.0f * slew + 3.0f));
        delayBuffer.glideRateUp = delayBuffer.glideRateDown = rate;
        delayBuffer.toneFilter.jumpTo (0.4 * static_cast<double> (reducedRate), 0.0, 0.0);
    }

    delayBuffer.feedbackFxPosition = feedbackFxPosition;
    const double lineLength = static_cast<double> (delayBuffer.getLineLength());
    const float times[2] = { leftMs, rightMs };
    bool moved = false;
    for (int c = 0; c < 2; ++c)
    {
        double target = static_cast<double> (fs) * static_cast<double> (times[c]) * 0.001;
        target = juce::jlimit (0.0, lineLength, target);
        if (std::abs (target - delayBuffer.targetDelay[c]) >= 1.0e-6)
            moved = true;
        delayBuffer.targetDelay[c] = target;
    }
    if (moved)
    {
        delayBuffer.readHead[0] = delayBuffer.writeHead[0];
        delayBuffer.readHead[1] = delayBuffer.writeHead[1];
    }

    delayBuffer.crossFeedTarget = s.crossFeed;
    delayBuffer.feedbackGainTarget = s.feedback;
    delayBuffer.widthTarget = s.width;
    delayBuffer.pingPong = s.pingPong;

    feedbackEffects.lowPass.setTargets (s.lowPassHz, 0.5, 0.0);
    feedbackEffects.highPass.setTargets (s.highPassHz, 0.5, 0.0);

    feedbackEffects.targetGain = s.feedbackDriveDb > -100.0f ? std::pow (10.0f, s.feedbackDriveDb / 20.0f) : 0.0f;
    driveGainTarget = s.driveDb > -60.0f ? std::pow (10.0f, s.driveDb / 20.0f) : 0.0f;
    mix.setTargetValue (s.mix);
}

void MorvantixDelay::processSubBlock (const float* dryLeft, const float* dryRight, float* outLeft, float* outRight, int numSamples)
{
    if (numSamples <= 0 || numSamples > workLeft.getNumSamples())
        return;
    float* wl = workLeft.getWritePointer (0);
    float* wr = workRight.getWritePointer (0);

    const float step = (driveGainTarget - driveGain) / static_cast<float> (numSamples);
    if (std::abs (step) < 1.0e-6f)
    {
        juce::FloatVectorOperations::multiply (wl, dryLeft, driveGain, numSamples);
        juce::FloatVectorOperations::multiply (wr, dryRight, driveGain, numSamples);
    }
    else
    {
        float g = driveGain;
        for (int i = 0; i < numSamples; ++i)
        {
            g += step;
            wl[i] = dryLeft[i] * g;
            wr[i] = dryRight[i] * g;
        }
        driveGain = driveGainTarget;
    }

    const auto n = static_cast<unsigned> (numSamples);
    currentModel->process (wl, wr, wl, wr, n, 1.0f / static_cast<float> (numSamples));

    for (int i = 0; i < numSamples; ++i)
    {
        wl[i] = softClip (wl[i]);
        wr[i] = softClip (wr[i]);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = juce::jlimit (0.0f, 1.0f, mix.getCurrentValue());
        const float dl = dryLeft[i], dr = dryRight[i];
        outLeft[i] = (1.0f - m) * dl + m * wl[i];
        outRight[i] = (1.0f - m) * dr + m * wr[i];
        mix.getNextValue();
    }
}
} // namespace kavi::delay
