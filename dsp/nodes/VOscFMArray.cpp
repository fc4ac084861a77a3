#include "dsp/nodes/VOscFMArray.h"

#include "dsp/nodes/OscillatorOutputs.h"
#include "dsp/nodes/OscillatorsLibrary.h"
#include "dsp/nodes/VSourceMath.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddOscillatorClasses(), true);
} // namespace

const float VOscFMArray::partial_tunings[8][kPartials] = {
    { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f },
    { 1.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f },
    { 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 11.0f, 13.0f, 15.0f },
    { 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f },
    { 1.0f, 1.1f, 1.3f, 1.5f, 1.7f, 1.11f, 1.13f, 1.17f },
    { 1.0f, 3.0f, 2.0f, 4.0f, 5.0f, 1.5f, 3.5f, 2.0f },
    { 1.0f, 1.99f, 2.97f, 3.96f, 4.93f, 5.9f, 6.87f, 7.84f },
    { 1.0f, 2.1f, 3.2f, 4.3f, 5.4f, 4.5f, 3.6f, 2.7f },
};

V_IMPLEMENT_CLASS (VOscFMArray, VDSPNode)

VOscFMArray::VOscFMArray() : VDSPNodeTmpl (TheClass())
{
    SPortControlIn* c = m_controls;
    c[kPitchInput] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    c[kPitchRelInput] = SPortControlIn ("PitchRel", "0 st", "-24 st", "24 st", sc_pitch_relative);
    c[kSpectrumInput] = SPortControlIn ("Spectrum", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kWarpInput] = SPortControlIn ("Warp", 0.0f, 0.0f, 0.15f, sc_percentage);
    c[kPeakInput] = SPortControlIn ("Peak", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kRollInput] = SPortControlIn ("Roll", 0.1f, 0.0f, 0.25f, sc_percentage);
    c[kFundInput] = SPortControlIn ("Fund", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kFMDepthInput] = SPortControlIn ("FM-Depth", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kAmpInput] = SPortControlIn ("Amp", "-6dB", "-oodB", "0dB", sc_amp);
    c[kFMFeedbackInput] = SPortControlIn ("FM-Feedback", 0.5f, 0.0f, 1.0f, sc_percentage);
}

VOscFMArray& VOscFMArray::operator= (const VOscFMArray& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_extFM = other.m_extFM;
    m_out = other.m_out;
    for (int i = 0; i < kControlInputs; ++i)
        m_controls[i] = other.m_controls[i];
    return *this;
}

const VDSPPortTable<VOscFMArray>& VOscFMArray::GetPortTable()
{
    static const auto table =
        VDSPPortTable<VOscFMArray>().In (&VOscFMArray::m_extFM).Out (&VOscFMArray::m_out).In (&VOscFMArray::m_controls);
    return table;
}

void VOscFMArray::ProcessBuffer (const SongInfo* info)
{
    Voice* voices = Voices();
    if (info == nullptr || voices == nullptr)
        return;
    ProcessOscVoices (voices, info, m_poly, m_voiceCount, m_out.m_buffer);
}

//==============================================================================
VOscFMArray::Voice::Voice()
{
    std::memset (acc0, 0, sizeof (acc0));
    std::memset (acc1, 0, sizeof (acc1));
    const float* table = Osc::SineTable256();
    for (auto& o : osc)
        o.table = table;
}

void VOscFMArray::Voice::Reset()
{
    for (auto& o : osc)
        o.phase = 0.0f;
    std::memset (acc0, 0, sizeof (acc0));
    std::memset (acc1, 0, sizeof (acc1));
}

void VOscFMArray::Voice::ProcessBuffer (const SongInfo* info)
{
    const VOscFMArray& node = *m_node;
    const int v = m_voiceIndex;
    const int stride = node.m_poly ? node.m_voiceCount : 1;
    float* out = node.m_out.m_buffer;
    if (out == nullptr || v >= stride)
        return;
    const float* ext = node.m_extFM.m_input != nullptr ? node.m_extFM.m_input : info->m_silentBuffer.Data();
    int samples = info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
    samples = samples > 0 ? samples : 0;
    auto value = [&node, v] (int input) { return node.m_controls[input].GetVoiceValue (v); };

    const float rate = info->m_internalSampleRate;
    const float invRate = info->m_inverseInternalSampleRate;
    const int row = static_cast<int> (SourceMath::Clamp (value (kSpectrumInput), 0.0f, 1.0f) * 8.0f * 0.99f);
    const float f0 = SourceMath::Exp2Cubic (value (kPitchInput) + value (kPitchRelInput)) * info->m_referenceFrequency;
    const float warp = value (kWarpInput);
    const float peak = value (kPeakInput);
    const float roll = value (kRollInput);
    const float fund = value (kFundInput);
    const float fmDepth = value (kFMDepthInput);
    const float feedbackAmount = value (kFMFeedbackInput);

    float level[kPartials];
    float levelSum = 0.0f;
    for (int i = 0; i < kPartials; ++i)
    {
        const float x = static_cast<float> (i) - 8.0f * peak;
        const float e = -(x * x * std::fabs (x) * 12.0f * roll) / 6.0f;
        level[i] = SourceMath::Exp2Cubic (e);
        if (i == 0)
        {
            const float floorLevel = fund * fund * fund;
            level[i] = level[i] > floorLevel ? level[i] : floorLevel;
        }
        levelSum += level[i];
    }
    const float gain = Osc::NormalisedGain (levelSum, value (kAmpInput));
    lastGain = gain;

    // Per partial: frequency, FM amount and phase increment in table units.
    bool audible[kPartials];
    float fmAmount[kPartials], step[kPartials];
    for (int i = 0; i < kPartials; ++i)
    {
        const float frequency = partial_tunings[row][i] * f0;
        audible[i] = ! (frequency > rate * 0.5f) && frequency > 0.0f;
        fmAmount[i] = 0.0f;
        step[i] = 0.0f;
        if (! audible[i])
            continue;
        const float m = std::pow (rate * 0.25f / frequency, 1.5f);
        float a = SourceMath::Clamp (m * 0.03f - 0.006f, 0.0f, 0.5f);
        a = a < fmDepth ? a : fmDepth;
        fmAmount[i] = a > 0.0f ? a : 0.0f;
        step[i] = (1.0f + static_cast<float> (i) * warp) * frequency * invRate * 256.0f;
    }

    // The accumulators hold kArrayChunk samples: longer blocks go in pieces.
    for (int start = 0; start < samples; start += Osc::kArrayChunk)
    {
        const int count = samples - start < Osc::kArrayChunk ? samples - start : Osc::kArrayChunk;
        for (int i = 0; i < kPartials; ++i)
        {
            if (! audible[i])
                continue;
            PhaseModOsc& o = osc[i];
            float* acc = i == 0 ? acc0 : acc1;
            float p = (o.phase - static_cast<float> (SourceMath::FloorToInt (o.phase))) * 256.0f;
            float fb = o.feedback;
            const float fbScale = feedbackAmount * 256.0f;
            const float fmScale = fmAmount[i] * 256.0f;
            for (int s = 0; s < count; ++s)
            {
                p += step[i];
                const float x = fb * fbScale + ext[(start + s) * stride + v] * fmScale + p;
                const float y = Osc::SineLookup (o.table, x);
                fb = y;
                acc[s] += y * level[i];
            }
            o.feedback = fb;
            const float cycles = p / 256.0f;
            o.phase = cycles - static_cast<float> (SourceMath::FloorToInt (cycles));
        }
        for (int s = 0; s < count; ++s)
        {
            out[(start + s) * stride + v] = (acc0[s] + acc1[s]) * gain;
            acc0[s] = 0.0f;
            acc1[s] = 0.0f;
        }
    }
}
} // namespace VDSP
