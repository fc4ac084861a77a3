#pragma once

// A stereo four-stage ladder filter with tanh saturation at its input and in
// its feedback, in 24 dB low-pass or high-pass mode: the arithmetic of
// juce::dsp::LadderFilter<float> (the same operations in the same order on
// the same table, so the same output to the bit), with the channels' states
// held in registers over a block, the saturation table read inline, and the
// cutoff and resonance ramps advanced per sample only while they move. Two
// ladders in series at rest run as four vector lanes: the first ladder's
// channels on a sample beside the second's on the sample before.

#include <juce_core/juce_core.h>

namespace kavi::plugins
{
class SaturatingLadder
{
public:
    enum class Mode
    {
        lowPass24,
        highPass24
    };

    SaturatingLadder();

    /** Sets the rate (the ramps last 50 ms) and clears the state. */
    void prepare (float sampleRate) noexcept;
    /** Clears the state; the ramps jump to their targets. */
    void reset() noexcept;
    /** Changes the output mix (and clears the state) when the mode differs. */
    void setMode (Mode) noexcept;
    void setCutoffFrequencyHz (float hz) noexcept;
    /** 0 ... 1. */
    void setResonance (float resonance) noexcept;

    /** Filters both channels in place. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** `first` then `second` over both channels in place, as their two
        process calls give it, in one pass (their recursions overlap). */
    static void processSeries (SaturatingLadder& first, SaturatingLadder& second, float* left, float* right, int numSamples) noexcept;

    /** The saturation: tanh over -5 ... 5 at 128 points and a guard point,
        read with linear interpolation (the library's lookup-table
        transform), index = scaler * clamped input + offset. */
    static constexpr int tablePoints = 128;
    static constexpr float tableScaler = static_cast<float> (tablePoints - 1) / (5.0f - -5.0f);
    static constexpr float tableOffset = 5.0f * tableScaler;

private:
    /** juce::SmoothedValue's linear ramp. */
    struct Ramp
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, stepsToTarget = 0;

        void jump (float v) noexcept
        {
            target = current = v;
            countdown = 0;
        }
        void setSteps (int steps) noexcept
        {
            stepsToTarget = steps;
            jump (target);
        }
        void setTarget (float v) noexcept
        {
            if (v == target)
                return;
            if (stepsToTarget <= 0)
            {
                jump (v);
                return;
            }
            target = v;
            countdown = stepsToTarget;
            step = (target - current) / static_cast<float> (countdown);
        }
        float next() noexcept
        {
            if (countdown > 0)
            {
                if (--countdown > 0)
                    current += step;
                else
                    current = target;
            }
            return current;
        }
    };

    struct Lane;

    /** Runs the ladders in series, sample by sample; while `ramping`, stops
        where every ramp has ended and returns the samples done. */
    template <int numLadders, bool ramping>
    static int run (SaturatingLadder* const (&ladders)[numLadders], float* left, float* right, int numSamples) noexcept;
    template <int numLadders>
    static void processChain (SaturatingLadder* const (&ladders)[numLadders], float* left, float* right, int numSamples) noexcept;
    bool isRamping() const noexcept { return cutoffTransform.countdown > 0 || scaledResonance.countdown > 0; }

    void setSampleRate (float rate) noexcept;
    void updateCutoff() noexcept { cutoffTransform.setTarget (std::exp (cutoffHz * cutoffScaler)); }

    float drive = 1.2f, drive2 = 0.0f, gain = 0.0f, gain2 = 0.0f, comp = 0.5f;
    float mix[5] {};
    float state[2][5] {};
    Ramp cutoffTransform, scaledResonance;
    float cutoffHz = 200.0f;
    float cutoffScaler = 0.0f;
    Mode mode = Mode::lowPass24;
    bool modeSet = false;
    float saturation[tablePoints + 1];
    /** Per point of the table, its value and the step to the next one: the
        vector reads fetch both with one load. */
    float saturationSteps[2 * tablePoints];

    static void runSeriesAtRest (SaturatingLadder& first, SaturatingLadder& second, float* left, float* right, int numSamples) noexcept;
};
} // namespace kavi::plugins
