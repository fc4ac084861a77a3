#pragma once

// The delay effect's sound engine: one shared stereo line coloured by one of
// three delay models, feedback-loop colour and filters, input drive and a
// wet/dry mix. Runs at twice the host rate in sub-blocks of up to 100 samples.

#include "kavi_audio_effects/delay/DelayBuffer.h"
#include "kavi_audio_effects/delay/DelayModels.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::delay
{
class MorvantixDelay
{
public:
    struct Settings
    {
        int model = 0;
        int feedbackFxPosition = 1;
        float slew = 0.25f;
        float character = 1.0f;
        float delayTimeMs = 500.0f;
        float offsetMs = 0.0f;
        float feedback = 0.1f;
        float crossFeed = 0.75f;
        float width = 1.0f;
        bool pingPong = false;
        float lowPassHz = 22000.0f;
        float highPassHz = 20.0f;
        float feedbackDriveDb = 0.0f;
        float driveDb = 0.0f;
        float mix = 0.4f;
    };

    explicit MorvantixDelay (int unused = 0);
    MorvantixDelay (const MorvantixDelay&) = delete;
    MorvantixDelay& operator= (const MorvantixDelay&) = delete;

    void prepare (double hostSampleRate, int hostBlockSize);
    void reset();
    void applySettings (const Settings& settings);
    void processSubBlock (const float* dryLeft, const float* dryRight, float* outLeft, float* outRight, int numSamples);

    DelayBuffer delayBuffer;
    TapeDelay tapeDelay;
    BBDDelay bbdDelay;
    DigitalDelay digitalDelay;
    DelayProcessor* currentModel = &digitalDelay;
    BBDDelay feedbackBbdDelay;
    DigitalDelay feedbackDigitalDelay;
    FeedbackEffects feedbackEffects;
    float driveGain = 1.0f, driveGainTarget = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix;
    float sampleRate = 88200.0f;
    int maxSamplesPerProcess = 0;
    int feedbackFxPosition = 1;
    int model = 0;
    juce::AudioBuffer<float> workLeft, workRight;
};
} // namespace kavi::delay
