#include "kavi_audio_effects/distortion/DistortionStages.h"

#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <cmath>

namespace kavi::distortion
{
void RectifyDistortion::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                                 float& drive, float driveIncrement) const noexcept
{
    const float* ins[2] = { inL, inR };
    float* outs[2] = { outL, outR };
    for (int j = 0; j < numSamples; ++j)
    {
        drive += driveIncrement;
        const float gain = 1.0f + 19.0f * drive * drive * drive;
        float values[2];
        for (int c = 0; c < 2; ++c)
        {
            const float y = gain * ins[c][j];
            const float t = 20.1f * y;
            if (t > 19.0f)
                values[c] = (19.0f + timetone::softClip (t - 19.0f)) / 20.1f;
            else if (t < -lowerKnee)
                values[c] = (timetone::softClip (t + lowerKnee) - lowerKnee) / 20.1f;
            else
                values[c] = y;
        }
        outs[0][j] = values[0];
        outs[1][j] = values[1];
    }
}

//==============================================================================
TubeSaturator::TubeSaturator() : plateTable (static_cast<size_t> (plateTableSize), 0.0f) {}

void TubeSaturator::setSampleRate (float rate)
{
    inputCoeff = 1.0f - std::exp (-1.0f / (rate * 8.499997e-7f * 60.0f));
    dcCoeff = 1.0f - std::exp (-1.0f / (0.0012732396f * rate));
    biasCoeff = std::exp (-1.0f / (0.10610334f * rate));
    gridResistance = 499999.84f;
    biasScale = 3500.0017f;
    gridCurrentScale = 1.0000002e-4f;

    const float a = 0.16051364f;
    const float r = gridResistance;
    const float logM = std::log (gridCurrentScale);
    for (int k = -1000; k <= 998; ++k)
    {
        const float vg = static_cast<float> (k) / 100.0f;
        float w = 1.0e-12f;
        for (int step = 0; step < 12; ++step)
        {
            const float next = std::max (1.0e-11f, w - (a * std::log (w) + r * w - a * logM - vg) / (a / w + r));
            const bool done = std::abs (next - w) < 1.0e-4f * next;
            w = next;
            if (done)
                break;
        }
        const float v = juce::jlimit (-4.0f, 1.0f, vg - r * w);
        plateTable[static_cast<size_t> (k + 1000)] =
            121.3769f - 61.7825f * v - 1.5452f * v * v + 2.7351f * v * v * v + 0.321f * v * v * v * v;
    }

    const int length = juce::jmax (2, juce::roundToInt (rate));
    warmUpBuffer.setSize (2, length, false, false, false);
    warmUpBuffer.clear();
    process (warmUpBuffer.getReadPointer (0), warmUpBuffer.getReadPointer (1),
             warmUpBuffer.getWritePointer (0), warmUpBuffer.getWritePointer (1),
             length, 0.0f, 1.0f / static_cast<float> (length - 1));
}

void TubeSaturator::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                             float driveStart, float driveIncrement) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        inputState[c] += antiDenormal;
        dcState[c] += antiDenormal;
        biasState[c] += antiDenormal;
    }

    const float* ins[2] = { inL, inR };
    float* outs[2] = { outL, outR };
    const float* table = plateTable.data();
    auto entry = [table] (int k) { return table[k + 1000]; };
    float d = driveStart;

    for (int j = 0; j < numSamples; ++j)
    {
        d += driveIncrement;
        const float gain = 0.46415886f + 1.6902758f * d;
        const float in[2] = { ins[0][j], ins[1][j] };
        for (int c = 0; c < 2; ++c)
        {
            inputState[c] += (gain * in[c] - inputState[c]) * inputCoeff;
            const float A = 100.0f * (inputState[c] - biasState[c]);
            float P;
            if (! (A > -1000.0f)) // also catches a value that is not a number
                P = entry (-999);
            else if (A >= 998.0f)
                P = entry (998);
            else
            {
                const float flo = std::floor (A);
                const int B = static_cast<int> (flo);
                if (B <= -1000)
                    P = entry (-999);
                else if (B >= 998)
                    P = entry (998);
                else
                    P = entry (B) + (A - flo) * (entry (B + 1) - entry (B));
            }
            biasState[c] = biasCoeff * biasState[c] + (1.0f - biasCoeff) * (-1.0e-5f * biasScale * P);
            dcState[c] += (P - dcState[c]) * dcCoeff;
            outs[c][j] = P - dcState[c];
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        inputState[c] -= antiDenormal;
        dcState[c] -= antiDenormal;
        biasState[c] -= antiDenormal;
    }
}
} // namespace kavi::distortion
