#pragma once

// A value ramped linearly towards a target over a ramp length in seconds.

#include <cmath>

namespace kavi::dsp
{
template <typename SampleType>
class LinearSmoothedValue
{
public:
    /** Starts at `initialValue` with no ramp in progress. The default ramp of
        0.1 s at the default rate of 1000 Hz is 100 steps. */
    explicit LinearSmoothedValue (SampleType initialValue = SampleType (1),
                                  float rampLengthSeconds = 0.1f,
                                  float initialSampleRate = 1000.0f) noexcept
        : current (initialValue), target (initialValue),
          sampleRate (initialSampleRate), rampLengthInSeconds (rampLengthSeconds)
    {
        stepsToTarget = computeSteps();
    }

    virtual ~LinearSmoothedValue() = default;

    /** Takes a new sample rate: the ramp length in steps is recomputed, the
        value jumps to the target and no ramp is in progress. */
    void reset (double newSampleRate) noexcept
    {
        sampleRate = static_cast<float> (newSampleRate);
        stepsToTarget = computeSteps();
        current = target;
        countdown = 0;
    }

    /** Sets the ramp length for later targets; a ramp in progress keeps its step. */
    void setRampLength (float seconds) noexcept
    {
        rampLengthInSeconds = seconds;
        stepsToTarget = computeSteps();
    }

    /** Jumps to the value: current and target both, no ramp in progress. */
    void setCurrentAndTargetValue (SampleType value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    /** Starts a ramp from the current value to `newTarget` (nothing when it is
        already the target; a jump when the ramp length is 0 steps). */
    void setTargetValue (SampleType newTarget) noexcept
    {
        if (newTarget == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newTarget);
            lastStep = SampleType (0);
            return;
        }

        target = newTarget;
        countdown = stepsToTarget;
        step = (target - current) / static_cast<SampleType> (stepsToTarget);
        lastStep = step;
    }

    /** Advances one step and returns the new current value. */
    SampleType getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        if (countdown > 0)
            current += step;
        else
            current = target;
        return current;
    }

    SampleType getCurrentValue() const noexcept   { return current; }
    SampleType getTargetValue() const noexcept    { return target; }
    bool isSmoothing() const noexcept             { return countdown > 0; }
    int getStepsRemaining() const noexcept        { return countdown; }
    int getRampLengthInSteps() const noexcept     { return stepsToTarget; }
    float getSampleRate() const noexcept          { return sampleRate; }

    SampleType current;
    SampleType target;
    int countdown = 0;
    SampleType step = SampleType (0);
    int stepsToTarget = 0;
    /** The step of the ramp the last setTargetValue started (0 for a jump). */
    SampleType lastStep = SampleType (0);
    float sampleRate;
    float rampLengthInSeconds;

private:
    int computeSteps() const noexcept
    {
        return static_cast<int> (std::floor (static_cast<double> (rampLengthInSeconds) * static_cast<double> (sampleRate)));
    }
};

} // namespace kavi::dsp
