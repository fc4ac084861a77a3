#pragma once

// Per-channel peak limiter: an attack/release envelope follower on the
// rectified signal drives a soft-knee gain law that holds peaks at the
// threshold, and a final cubic soft clip keeps every sample within +-1.
// No look-ahead, no latency.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "kavi_core_framework/dsp/LinearSmoothedValue.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kavi::dsp
{
/** Cubic soft clip x - 4/27 x^3 of x clamped to [-1.5, 1.5]: monotonic from
    -1 to 1. */
template <typename T>
inline T softClip (T x) noexcept
{
    const T c = juce::jlimit (T (-1.5), T (1.5), x);
    return (T (1) + c * T (-0.14814815) * c) * c;
}

//==============================================================================
/** Work buffers lent to the limiters while they process, allocated ahead of
    time. Buffers only grow; extra ones stay allocated but are not lent. */
template <typename T>
class ScratchBufferPool
{
public:
    struct ScratchBuffer
    {
        juce::HeapBlock<T> raw;
        size_t length = 0;
        static constexpr size_t alignment = 16 / sizeof (T);
        T* data = nullptr;

        void allocate (size_t numSamples)
        {
            raw.free();
            raw.allocate (numSamples + alignment - 1, true);
            data = raw.get();
            for (size_t i = 0; i < alignment; ++i)
            {
                if ((reinterpret_cast<uintptr_t> (raw.get() + i) % 16) == 0)
                {
                    data = raw.get() + i;
                    break;
                }
            }
            length = numSamples;
        }
    };

    int numBuffers = 0;
    size_t numSamples = 0;

    /** Makes the pool hold numBuffers buffers of numSamples samples each. */
    void updateParams()
    {
        while (static_cast<int> (buffers.size()) < numBuffers)
        {
            auto buffer = std::make_unique<ScratchBuffer>();
            buffer->allocate (64);
            buffers.push_back (std::move (buffer));
        }

        freeStack.resize (static_cast<size_t> (juce::jmax (0, numBuffers)));
        for (int i = 0; i < numBuffers; ++i)
        {
            auto& buffer = *buffers[(size_t) i];
            if (buffer.length != numSamples)
                buffer.allocate (numSamples);
            freeStack[(size_t) i] = &buffer;
        }
        top = numBuffers - 1;
    }

    /** The buffer on top of the free stack, or null when all are lent. */
    ScratchBuffer* takeBuffer() noexcept
    {
        if (top < 0)
            return nullptr;
        return freeStack[(size_t) top--];
    }

    void returnBuffer (ScratchBuffer* buffer) noexcept
    {
        if (buffer != nullptr && top + 1 < static_cast<int> (freeStack.size()))
            freeStack[(size_t) ++top] = buffer;
    }

    int getNumAllocatedBuffers() const noexcept { return static_cast<int> (buffers.size()); }

private:
    std::vector<std::unique_ptr<ScratchBuffer>> buffers;
    std::vector<ScratchBuffer*> freeStack;
    int top = -1;
};

//==============================================================================
/** A smoothed gain applied in place (10 ms ramp). */
template <typename T>
class Gain
{
public:
    Gain() : value (T (1), 0.01f, 44100.0f) {}

    void reset (double sampleRate) { value.reset (sampleRate); }
    void setGain (T newGain) { value.setTargetValue (newGain); }
    T getGain() const noexcept { return value.getTargetValue(); }

    void process (const juce::dsp::ProcessContextReplacing<T>& context) noexcept
    {
        if (context.isBypassed)
            return;

        auto& block = context.getOutputBlock();
        const auto numChannels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();

        if (! value.isSmoothing())
        {
            const T g = value.getTargetValue();
            if (g == T (0))
                block.clear();
            else if (g != T (1))
                block.multiplyBy (g);
            return;
        }

        for (size_t i = 0; i < numSamples; ++i)
        {
            const T v = value.getNextValue();
            for (size_t c = 0; c < numChannels; ++c)
                block.getChannelPointer (c)[i] *= v;
        }
    }

private:
    LinearSmoothedValue<T> value;
};

//==============================================================================
/** One channel's limiter. */
template <typename T>
class PeakLimiter
{
public:
    bool rectifierBypassed = false;
    bool envelopeBypassed = false;
    T attackSeconds = T (0.005);
    T releaseSeconds = T (0.05);
    T attackCoefficient = T (0.0045248866);
    T releaseCoefficient = T (0.00045341253);
    T envelope = T (0);
    T sampleRate = T (44100);
    bool gainBypassed = false;
    Gain<T> gain;
    ScratchBufferPool<T>* pool = nullptr;
    T threshold = T (0.8912509);
    T inverseThreshold = T (1.1220185);
    bool enabled = true;

    /** 1 - (1/e)^(1 / (t * fs)); 1 for a time of 0 (the envelope follows at once). */
    static T coefficientFor (T seconds, T rate) noexcept
    {
        if (seconds == T (0))
            return T (1);
        return T (1) - std::pow (T (0.36787945), T (1) / (seconds * rate));
    }

    void setSampleRate (T rate)
    {
        sampleRate = rate;
        attackCoefficient = coefficientFor (attackSeconds, sampleRate);
        releaseCoefficient = coefficientFor (releaseSeconds, sampleRate);
    }

    void setAttackSeconds (T seconds)
    {
        attackSeconds = seconds;
        attackCoefficient = coefficientFor (attackSeconds, sampleRate);
    }

    void setReleaseSeconds (T seconds)
    {
        releaseSeconds = seconds;
        releaseCoefficient = coefficientFor (releaseSeconds, sampleRate);
    }

    void setThresholdDecibels (T decibels)
    {
        threshold = decibels > T (-100) ? std::pow (T (10), decibels * T (0.05)) : T (0);
        inverseThreshold = threshold == T (0) ? T (1) : T (1) / threshold;
    }

    /** Takes the rate, clears the envelope and resets the gain stage. */
    void prepare (T rate)
    {
        setSampleRate (rate);
        envelope = T (0);
        gain.reset (static_cast<double> (rate));
    }

    /** Limits one channel in place. */
    void process (T* samples, int numSamples) noexcept
    {
        if (! enabled || numSamples <= 0 || pool == nullptr)
            return;

        auto* scratch = pool->takeBuffer();
        if (scratch == nullptr || scratch->length < static_cast<size_t> (numSamples))
        {
            pool->returnBuffer (scratch);
            return;
        }

        T* detector = scratch->data;

        if (rectifierBypassed)
            juce::FloatVectorOperations::copy (detector, samples, numSamples);
        else
            juce::FloatVectorOperations::abs (detector, samples, numSamples);

        if (! envelopeBypassed)
        {
            T e = envelope;
            for (int i = 0; i < numSamples; ++i)
            {
                const T d = detector[i];
                if (d >= e)
                    e += (d - e) * attackCoefficient;
                else
                    e += (d - e) * releaseCoefficient; // also for NaN
                detector[i] = e;
            }
            envelope = (e >= T (-1e-8) && e <= T (1e-8)) ? T (0) : e;
        }

        {
            T* channels[] = { detector };
            juce::dsp::AudioBlock<T> block (channels, 1, static_cast<size_t> (numSamples));
            juce::dsp::ProcessContextReplacing<T> context (block);
            context.isBypassed = gainBypassed;
            gain.process (context);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const T e = detector[i];
            detector[i] = e < T (1e-6) ? T (1) : threshold * softClip (inverseThreshold * e) / e;
        }

        juce::FloatVectorOperations::multiply (samples, detector, numSamples);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = softClip (samples[i]);

        pool->returnBuffer (scratch);
    }
};

//==============================================================================
/** One limiter per channel with shared settings. */
template <typename T>
class MultiChannelPeakLimiter
{
public:
    /** New limiters made from now on borrow their buffers from this pool. */
    void setPool (ScratchBufferPool<T>* newPool)
    {
        pool = newPool;
        for (auto& limiter : limiters)
            limiter->pool = pool;
    }

    int getNumChannels() const noexcept { return static_cast<int> (limiters.size()); }
    PeakLimiter<T>& getLimiter (int channel) { return *limiters[(size_t) channel]; }

    void setNumChannels (int n)
    {
        if (n == getNumChannels())
            return;

        if (n <= 0)
        {
            limiters.clear();
            limiters.shrink_to_fit();
        }
        else if (n > getNumChannels())
        {
            while (getNumChannels() < n)
            {
                auto limiter = std::make_unique<PeakLimiter<T>>();
                limiter->pool = pool;
                limiters.push_back (std::move (limiter));
            }
        }
        else
        {
            limiters.resize ((size_t) n);
        }

        for (auto& limiter : limiters)
        {
            limiter->prepare (sampleRate);
            limiter->setThresholdDecibels (thresholdDecibels);
            limiter->setAttackSeconds (attackSeconds);
            limiter->setReleaseSeconds (releaseSeconds);
            limiter->enabled = enabled;
        }
    }

    void setThresholdDecibels (T decibels)
    {
        thresholdDecibels = decibels;
        for (auto& limiter : limiters)
            limiter->setThresholdDecibels (decibels);
    }

    void setAttackSeconds (T seconds)
    {
        attackSeconds = seconds;
        for (auto& limiter : limiters)
            limiter->setAttackSeconds (seconds);
    }

    void setReleaseSeconds (T seconds)
    {
        releaseSeconds = seconds;
        for (auto& limiter : limiters)
            limiter->setReleaseSeconds (seconds);
    }

    void setEnabled (bool shouldBeEnabled)
    {
        enabled = shouldBeEnabled;
        for (auto& limiter : limiters)
            limiter->enabled = shouldBeEnabled;
    }

    void prepare (T rate)
    {
        sampleRate = rate;
        for (auto& limiter : limiters)
            limiter->prepare (rate);
    }

    void process (juce::AudioBuffer<T>& buffer) noexcept
    {
        const int numChannels = juce::jmin (buffer.getNumChannels(), getNumChannels());
        for (int c = 0; c < numChannels; ++c)
            limiters[(size_t) c]->process (buffer.getWritePointer (c), buffer.getNumSamples());
    }

private:
    std::vector<std::unique_ptr<PeakLimiter<T>>> limiters;
    ScratchBufferPool<T>* pool = nullptr;
    T sampleRate = T (10000);
    T thresholdDecibels = T (-10);
    T attackSeconds = T (0.01);
    T releaseSeconds = T (0.01);
    bool enabled = true;
};
} // namespace kavi::dsp
