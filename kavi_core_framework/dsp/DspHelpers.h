#pragma once

// Small DSP helpers shared by the plug-in's processors: a curve-shaping
// function, the standard tempo divisions, the waveform tables and a
// multi-mode LFO. Every object here belongs to the one thread that uses it.

#include "kavi_core_framework/dsp/LinearSmoothedValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kavi::dsp
{
/** Bends x (0 ... 1) into a curve that still runs from 0 to 1: a positive
    shape starts slowly, a negative one fast; 0 leaves x unchanged. Odd in x.
    For |shape| above 10/9 results can leave 0 ... 1; callers clamp. */
template <typename T>
T richardsMagicFormula (T x, T shape)
{
    if (shape == T (0))
        return x;
    if (x < T (0))
        return -richardsMagicFormula (-x, shape);

    const T a = std::abs (shape);
    const T k = T (-1.9) * a / (a + T (1));
    const T h = shape < T (0) ? T (1) - x : x;
    const T m = k * h;
    const T y = (h + m) / (m + T (1));
    return shape < T (0) ? T (1) - y : y;
}

//==============================================================================
/** One tempo division. `length` is in whole notes (four beats). */
struct TimeSignature
{
    std::int32_t numerator = 1;
    std::int32_t denominator = 4;
    float length = 0.25f;
    std::int32_t triplet = 0;
    bool dotted = false;
    bool noRate = false;

    /** The 28 standard divisions from 1/128 to 4/1, shortest first, with the
        triplet and dotted variants in between. Built once, on first use. */
    static const std::vector<TimeSignature>& getTimeOrderedStandardList();
};

//==============================================================================
constexpr int lfoTableSize = 128;
constexpr int numLfoWaveforms = 5;

/** Waveform rows 0 sine (0 ... 1), 1 square, 2 upward ramp, 3 downward ramp,
    4 triangle; 128 entries each plus a copy of entry 0 for interpolation. */
template <typename T>
using LfoWaveformTables = std::array<std::array<T, lfoTableSize + 1>, numLfoWaveforms>;

template <typename T>
LfoWaveformTables<T> makeLfoWaveformTables()
{
    LfoWaveformTables<T> tables {};
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < lfoTableSize; ++i)
    {
        const auto index = (size_t) i;
        tables[0][index] = T ((std::sin (twoPi * i / 128.0) + 1.0) / 2.0);
        tables[1][index] = i < 65 ? T (0) : T (1);
        tables[2][index] = T (i / 127.0);
        tables[3][index] = T (1.0 - i / 127.0);
        tables[4][index] = i <= 63 ? T (i / 63.0) : T ((127 - i) / 63.0);
    }
    for (auto& row : tables)
        row[lfoTableSize] = row[0];
    return tables;
}

/** The waveform tables, built once (the library also builds them when it loads). */
template <typename T>
const LfoWaveformTables<T>& lookupTables()
{
    static const LfoWaveformTables<T> tables = makeLfoWaveformTables<T>();
    return tables;
}

//==============================================================================
/** How often the random modes step: once per cycle, or twice (on the doubled phase). */
enum class SampleHoldPhase
{
    fullCycle = 0,
    halfCycle = 1
};

/** A low-frequency oscillator with table, random and drawn shapes, free or
    tempo-synced rate, a fade-in envelope and a smoothed depth. The owner sets
    the configuration members directly. */
template <typename T, SampleHoldPhase sampleHoldPhase>
class MultiModeLFO
{
public:
    struct Stage
    {
        T start = T (0);
        T end = T (0);
        std::uint32_t next = 0;
        std::uint32_t lengthInSamples = 0;
        bool hold = false;
        bool startFromCurrent = false;
        T upScale = T (1), downScale = T (1), upOffset = T (0), downOffset = T (0);
        T curve = T (0);
    };

    MultiModeLFO()
    {
        Stage silent;
        silent.hold = true;

        Stage fadeIn;
        fadeIn.start = T (0);
        fadeIn.end = T (1);
        fadeIn.next = 2;

        Stage full;
        full.start = T (1);
        full.hold = true;

        stages = { silent, fadeIn, full };
        lookupTables<T>(); // built here at the latest, not on the audio thread
    }

    /** Enters a stage; the owner starts the fade-in by going to stage 1. */
    void goToStage (std::uint32_t index)
    {
        if (index >= stages.size())
            return;

        currentStage = index;
        auto& stage = stages[index];
        if (! stage.hold)
            stageProgress = T (0);
        if (stage.startFromCurrent)
            stage.start = envelopeValue;
    }

    /** Advances by one call. inputs[0] is the rate control, inputs[1] the
        depth, inputs[2] the fade-in time, each added to its offset and
        clamped to 0 ... 1. */
    T processSample (const T* inputs)
    {
        const T rate = computeRate (inputs[0]);

        const T p = phase;
        phase = p + rate * secondsPerSample;
        while (phase >= T (1))
            phase -= T (1);

        T v = waveformValue (p);
        if (bipolar)
            v = T (2) * v - T (1);

        const T e = advanceEnvelope (inputs[2]);

        lastDepth = clamp01 (depth.getNextValue() + inputs[1]);
        return v * e * lastDepth;
    }

    T phase = T (0);
    T secondsPerSample = T (0.001);
    std::uint32_t randomState = 0;
    T sampleHoldLastPhase = T (0), sampleHoldValue = T (0);
    T smoothRandomLastPhase = T (0), smoothRandomFrom = T (0), smoothRandomTo = T (0), smoothRandomValue = T (0);
    std::int32_t randomMode = 0;

    std::vector<T> shapeX { T (0), T (1) };
    std::vector<T> shapeY { T (0), T (1) };
    std::vector<T> shapeCurve { T (0) };
    std::vector<T> shapeInverseWidth { T (1) };
    T shapeLastPhase = T (0), shapeLastValue = T (0);

    T envelopeValue = T (0);
    T stageProgress = T (0);
    std::vector<Stage> stages;
    std::uint32_t currentStage = 0;
    T sampleRate = T (1000);

    LinearSmoothedValue<T> depth { T (1), 0.1f, 1000.0f };

    T rateOffset = T (0);
    T minRateHz = T (0), maxRateHz = T (10);
    T fadeOffset = T (0);
    T minFadeSeconds = T (0), maxFadeSeconds = T (5);
    T lastRateControl = T (0), lastDepth = T (0), lastFadeControl = T (0);
    T bpm = T (120);
    T syncRateOffset = T (0);
    std::int32_t waveform = 0;
    bool tempoSync = false, random = false, customShape = false, bipolar = false;

private:
    static T clamp01 (T v) { return std::min (std::max (v, T (0)), T (1)); }

    /** n rounded to the nearest integer, halves to even, whatever the FPU's rounding mode. */
    static int roundHalfEven (T n)
    {
        const T f = std::floor (n);
        const T diff = n - f;
        int i = static_cast<int> (f);
        if (diff > T (0.5) || (diff == T (0.5) && (i % 2) != 0))
            ++i;
        return i;
    }

    T computeRate (T rateInput)
    {
        if (tempoSync)
        {
            const auto& list = TimeSignature::getTimeOrderedStandardList();
            const int n = static_cast<int> (list.size());
            const T c = clamp01 (rateInput + syncRateOffset);
            const int j = roundHalfEven (T (n) * c);
            lastRateControl = T (j) / T (n);

            const T beatSeconds = T (60) / bpm;
            T frequency = T (0);
            if (j >= 1 && j <= n && ! list[(size_t) (n - j)].noRate)
                frequency = T (1) / (beatSeconds * T (4) * T (list[(size_t) (n - j)].length));

            const T fastest = T (1) / (beatSeconds * T (4) / T (128));
            return std::min (std::max (frequency, T (0)), fastest);
        }

        const T c = clamp01 (rateInput + rateOffset);
        lastRateControl = c;
        return minRateHz + (maxRateHz - minRateHz) * c;
    }

    T nextRandom()
    {
        randomState = randomState * 1664525u + 1013904223u;
        // Divided in double; kept below 1 when narrowing would round up to 1.
        const double r = static_cast<double> (randomState) / 4294967296.0;
        return std::min (static_cast<T> (r), std::nextafter (T (1), T (0)));
    }

    T waveformValue (T p)
    {
        if (random)
        {
            const T r = nextRandom();
            T q = p;
            if constexpr (sampleHoldPhase == SampleHoldPhase::halfCycle)
            {
                q = T (2) * p;
                if (q >= T (1))
                    q -= T (1);
            }

            if (randomMode == 0)
            {
                if (sampleHoldLastPhase > q)
                    sampleHoldValue = r;
                sampleHoldLastPhase = q;
                return sampleHoldValue;
            }
            if (randomMode == 1)
            {
                if (smoothRandomLastPhase > q)
                {
                    smoothRandomFrom = smoothRandomTo;
                    smoothRandomTo = r;
                }
                smoothRandomValue = smoothRandomFrom + (smoothRandomTo - smoothRandomFrom) * q;
                smoothRandomLastPhase = q;
                return smoothRandomValue;
            }
            return T (0);
        }

        if (customShape)
            return drawnShapeValue (p);

        const auto& row = lookupTables<T>()[(size_t) std::clamp (waveform, 0, numLfoWaveforms - 1)];
        const T w = p * T (lfoTableSize);
        const int i = std::clamp (static_cast<int> (w), 0, lfoTableSize - 1);
        return row[(size_t) i] + (row[(size_t) i + 1] - row[(size_t) i]) * (w - T (i));
    }

    T drawnShapeValue (T p)
    {
        if (p == shapeLastPhase)
            return shapeLastValue;

        shapeLastPhase = p;
        const size_t numPoints = std::min (shapeX.size(), shapeY.size());
        T v = T (0);
        if (numPoints == 0)
            v = T (0);
        else if (p <= shapeX.front())
            v = shapeY.front();
        else if (p >= shapeX[numPoints - 1])
            v = shapeY[numPoints - 1];
        else
        {
            size_t k = 1;
            while (k < numPoints && ! (shapeX[k] > p))
                ++k;
            if (k >= numPoints)
                k = numPoints - 1;

            const T inverseWidth = k - 1 < shapeInverseWidth.size() ? shapeInverseWidth[k - 1] : T (0);
            const T t = clamp01 ((p - shapeX[k - 1]) * inverseWidth);
            const T a = shapeY[k - 1];
            const T b = shapeY[k];
            T s = k - 1 < shapeCurve.size() ? shapeCurve[k - 1] : T (0);
            if (a < b)
                s = -s;
            v = a + (b - a) * clamp01 (richardsMagicFormula (t, s));
        }

        shapeLastValue = v;
        return v;
    }

    /** x^128 by seven squarings. */
    static T power128 (T x)
    {
        for (int i = 0; i < 7; ++i)
            x *= x;
        return x;
    }

    T advanceEnvelope (T fadeInput)
    {
        lastFadeControl = clamp01 (fadeInput + fadeOffset);
        if (stages.size() > 1)
            stages[1].lengthInSamples = static_cast<std::uint32_t> (
                std::max (T (0), (minFadeSeconds + (maxFadeSeconds - minFadeSeconds) * lastFadeControl) * sampleRate));

        if (currentStage >= stages.size())
            return envelopeValue = T (0);

        T e;
        const Stage& stage = stages[currentStage];
        if (stage.hold)
        {
            e = stage.start;
        }
        else if (stage.lengthInSamples == 0)
        {
            goToStage (stage.next);
            e = currentStage < stages.size() ? stages[currentStage].start : T (0);
        }
        else
        {
            const T g = stageProgress;
            T m = g;
            if (stage.curve != T (0))
            {
                const T d = (T (1) - g) * stage.curve;
                if (stage.end >= stage.start)
                    m = power128 ((T (256) + d) / (d - T (256))) * stage.upScale + stage.upOffset;
                else
                    m = power128 ((T (256) - d) / (T (-256) - d)) * stage.downScale + stage.downOffset;
                m = clamp01 (m);
            }
            e = stage.start + (stage.end - stage.start) * m;

            stageProgress = g + T (1) / T (stage.lengthInSamples);
            if (stageProgress > T (1))
                goToStage (stage.next); // envelopeValue still holds the previous call's output
        }

        envelopeValue = e;
        return e;
    }
};

} // namespace kavi::dsp
