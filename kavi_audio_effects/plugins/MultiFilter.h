#pragma once

// A stereo filter with seven virtual-analog models, each in low-pass,
// band-pass or high-pass mode. All models exist side by side and keep their
// state; choosing a type only redirects processing.

#include "kavi_audio_effects/plugins/Analog.h"
#include "kavi_audio_effects/plugins/SaturatingLadder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace kavi::plugins
{
struct FilterType
{
    enum Type
    {
        acid = 0,
        juno,
        ms20,
        ladder,
        svf,
        sh101,
        ecoLadder
    };

    static const juce::StringArray& descriptions();
    /** Exact, case-sensitive match of a description; anything else is MS-20. */
    static Type toType (const juce::String& text);
};

struct FilterMode
{
    enum Mode
    {
        lowPass = 0,
        bandPass,
        highPass
    };
};

//==============================================================================
struct FourPoleChannel
{
    float denormalOffset = 1.0e-8f;
    float mix[5] {};
    float stage[5] {};
    float previousInput = 0.0f;
    float integrator[4] {};
    float inputDcCoefficient = 0.0f, inputDcState = 0.0f;
    float outputDcCoefficient = 0.0f, outputDcState = 0.0f;
    float cutoffCoefficient = 0.0f;
    float compensatedResonance = 0.0f;
    float resonanceGain = 0.0f;
};

/** Four-stage (and MS-20 two-integrator) circuit models sharing one record. */
class FourPoleModel
{
public:
    enum class Circuit
    {
        acid,
        juno,
        ms20,
        ladder,
        sh101
    };

    explicit FourPoleModel (Circuit circuitToUse);

    void setSampleRate (float sampleRate, int rampLength);
    /** Clears the channels; the next setState sets cutoff and resonance at
        once, as the first one after construction does. */
    void reset();
    /** New cutoff/resonance targets (reached at once after construction or
        a reset, else over the ramp) and, when it changed, the mode's mix. */
    void setState (float cutoffHz, float resonance, int modeToUse);
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples);

    float inverseSampleRate = 1.0f / 44100.0f;
    FourPoleChannel left, right;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoff;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> resonance;
    int mode = 0;
    /** A render starts on its settings: no glide from the last render's
        cutoff, or from the constructor's. */
    bool jumpToNextState = true;

private:
    void setMixing (int modeToUse) noexcept;
    void updateCoefficients (float cutoffHz, float res) noexcept;
    /** Cut-off and resonance coefficients: g, k and the compensated k. */
    template <Circuit>
    void computeCoefficients (float cutoffHz, float res, float& g, float& k, float& kc) noexcept;
    template <Circuit>
    void run (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    template <Circuit>
    static float tick (const Analog::Tables&, FourPoleChannel& ch, float in) noexcept;

    // The resonance coefficient of the last resonance seen (it moves less
    // often than the cut-off).
    float coefficientResonance = -1.0f;
    float coefficientK = 0.0f;

    Circuit circuit;
};

class FilterSH101 : public FourPoleModel
{
public:
    FilterSH101() : FourPoleModel (Circuit::sh101) {}
};

//==============================================================================
struct SvfStage
{
    float frequency = 0.0f;
    float lowPass = 1.0e-10f;
    float bandPass = 0.0f;
    float highPass = 0.0f;
    float damping = 1.0f;
    float previousOutput = 0.0f;
    float frequencyStep = 0.0f;
    float* output = &lowPass;

    void initialise() noexcept;
};

class SvfModel
{
public:
    SvfModel();

    void setSampleRate (float sampleRate);
    void reset();
    void setState (float cutoffHz, float resonance, int modeToUse);
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples, float fraction);

    float inverseSampleRate = 1.0f / 44100.0f;
    float cutoffHz = 1000.0f;
    float frequencyTarget = 0.1f;
    float dampingBase = 0.0f;
    int mode = 0;
    SvfStage stages[4]; // left first, left second, right first, right second
    float leftDcState = 0.0f, rightDcState = 0.0f;
    float dcCoefficient = 0.0f;

private:
    void computeFrequencyTarget() noexcept;
};

//==============================================================================
class MultiFilter
{
public:
    explicit MultiFilter (int unused = 0);

    void setSampleRate (float sampleRate, int rampLength);
    void reset();
    void setState (float cutoffHz, float resonance, FilterMode::Mode mode, FilterType::Type type);
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples, float fraction);

    FourPoleModel acid { FourPoleModel::Circuit::acid };
    FourPoleModel juno { FourPoleModel::Circuit::juno };
    FourPoleModel ladder { FourPoleModel::Circuit::ladder };
    FourPoleModel ms20 { FourPoleModel::Circuit::ms20 };
    SvfModel svf;
    int ecoLadderMode = -1; // not yet configured: the first setState sets the ladder's mode
    SaturatingLadder ecoLadder;
    FilterSH101 ecoLadderBandPass;
    FilterSH101 sh101;
    int type = 2;
};
} // namespace kavi::plugins
