#pragma once

// Block stages of the distortion effect: a drive-controlled rectifying soft
// clipper and a vacuum-tube gain stage model.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kavi::distortion
{
/** Drive gain and a piecewise soft clipper with a fixed upper knee and a
    configurable lower knee. */
class RectifyDistortion
{
public:
    explicit RectifyDistortion (float lowerKneeToUse) : lowerKnee (lowerKneeToUse) {}

    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                  float& drive, float driveIncrement) const noexcept;

    float lowerKnee;
};

/** Input low-pass, a grid-voltage to plate-voltage table, a slowly following
    bias feedback and DC removal. */
class TubeSaturator
{
public:
    TubeSaturator();

    /** Computes coefficients, rebuilds the plate table and settles the states
        on one second of silence. Not for the audio thread. */
    void setSampleRate (float rate);

    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                  float driveStart, float driveIncrement) noexcept;

    static constexpr int plateTableSize = 1999;

    float antiDenormal = 1.0e-8f;
    std::vector<float> plateTable;
    juce::AudioBuffer<float> warmUpBuffer;
    float inputState[2] { 0.0f, 0.0f };
    float inputCoeff = 0.0f;
    float dcState[2] { 0.0f, 0.0f };
    float dcCoeff = 0.0f;
    float biasCoeff = 0.0f;
    float gridResistance = 499999.84f;
    float biasScale = 3500.0017f;
    float gridCurrentScale = 1.0000002e-4f;
    float biasState[2] { 0.0f, 0.0f };
};
} // namespace kavi::distortion
