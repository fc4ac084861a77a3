#include "dsp/effects/VReverbS.h"

#include "dsp/effects/TimeFxMath.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    // Line times in seconds; the sixth time of each side serves two combs.
    const float kCombTimes[VReverbS::kCombs] = { 0.0253061f, 0.0269388f, 0.0289569f, 0.0307483f, 0.0322449f, 0.0338095f,
                                                 0.0338095f, 0.0353061f, 0.0258277f, 0.0274603f, 0.0294785f, 0.0312698f,
                                                 0.0327664f, 0.0343311f, 0.0343311f, 0.0358277f };
    const float kAllPassTimes[VReverbS::kAllPasses] = { 0.0126077f, 0.01f,      0.00773243f, 0.00510204f,
                                                        0.0131293f, 0.0105215f, 0.00825397f, 0.00562358f };
} // namespace

V_IMPLEMENT_CLASS (VReverbS, VDSPNode)

VReverbS::VReverbS() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kSize] = SPortControlIn ("Size", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kDecayTime] = SPortControlIn ("Decay-Time", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kDamp] = SPortControlIn ("Damp", 0.1f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kPinch] = SPortControlIn ("Pinch", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kSqueeze] = SPortControlIn ("Squeeze", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kFreeze] = SPortControlIn ("Freeze", 0.0f, 0.0f, 1.0f, sc_switch);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 0.25f, 0.0f, 1.0f, sc_percentage);
}

VReverbS& VReverbS::operator= (const VReverbS& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int c = 0; c < 2; ++c)
        {
            m_in[c] = other.m_in[c];
            m_out[c] = other.m_out[c];
        }
        for (int i = 0; i < kControls; ++i)
            m_ctl[i] = other.m_ctl[i];
    }
    return *this;
}

const VDSPPortTable<VReverbS>& VReverbS::GetPortTable()
{
    static const auto table = VDSPPortTable<VReverbS>().In (&VReverbS::m_in).Out (&VReverbS::m_out).In (&VReverbS::m_ctl);
    return table;
}

void VReverbS::Voice::PrepareStream (const SongInfo* info)
{
    if (info != nullptr)
    {
        const float fs = info->m_internalSampleRate;
        const std::int64_t N = static_cast<std::int64_t> (std::floor (static_cast<double> (fs) * 5.0 + 1.0));
        const std::int64_t E = N & ~static_cast<std::int64_t> (1);
        for (auto& c : m_comb)
            c.SetSizeAtLeast (E); // keeps an array of the same size
        for (auto& a : m_allPass)
            a.SetSizeAtLeast (N / 2);
    }
    Reset();
}

void VReverbS::Voice::Reset()
{
    m_maxTime = 5.0f;
    for (auto& c : m_comb)
        c.Clear();
    for (auto& a : m_allPass)
        a.Clear();
    m_writeIndex = 0;
    m_u = m_p = m_q = 0.0f;
    // The next block computes the lengths whatever the controls are, so a
    // first block at Size, Pinch and Squeeze 0 never runs lines of length 0.
    m_lengthsValid = false;
    for (auto& s : m_combState)
        s = 0.0f;
    m_damping = m_inputGain = m_feedback = m_g = 0.0f;
}

void VReverbS::Voice::ComputeLengths (float u, float p, float q, float fs)
{
    const float K = TF::Clamp01 (1.0f - p) * (u * fs);
    for (int k = 0; k < kCombs; ++k)
        m_combLength[k] = TF::RoundHalfEven ((kCombTimes[k] * (1.0f - q) + 0.03175f * q) * K + 5.0f + 0.5f);
    for (int k = 0; k < kAllPasses; ++k)
        m_allPassLength[k] = TF::RoundHalfEven ((kAllPassTimes[k] * (1.0f - q) + 0.0091f * q) * (u * fs) + 5.0f + 0.5f);
}

void VReverbS::Voice::ProcessBuffer (const SongInfo* info)
{
    VReverbS& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_comb[0].IsAllocated() || ! m_allPass[0].IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const float fs = info->m_internalSampleRate;
    const float size = TF::Clamp01 (c[kSize]);
    const float u = 3.0f * size * size * size;
    const float p = 0.98f * TF::Clamp01 (c[kPinch]);
    const float q = 0.98f * TF::Clamp01 (c[kSqueeze]);
    if (! (m_lengthsValid && u == m_u && p == m_p && q == m_q))
    {
        m_u = u;
        m_p = p;
        m_q = q;
        ComputeLengths (u, p, q, fs);
        m_lengthsValid = true;
    }
    m_g = 0.5f;
    if (c[kFreeze] >= 0.5f)
    {
        m_feedback = 1.0f;
        m_inputGain = 0.0f;
        m_damping = 1.0f;
    }
    else
    {
        m_feedback = 0.99f * TF::Clamp01 (c[kDecayTime]);
        m_inputGain = 1.0f;
        m_damping = 1.0f - TF::Clamp01 (c[kDamp]);
    }
    const float dry = TF::Clamp01 (2.0f - 2.0f * c[kWetMix]);
    const float wet = TF::Clamp01 (2.0f * c[kWetMix]) * 0.125f;

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    const int N = TF::BlockSamples (info);
    const std::int32_t mask = m_comb[0].m_mask;
    const float d = m_damping, f = m_feedback, g = m_g;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        const float e = m_antiDenormal;
        m_antiDenormal = -e;
        const float x[2] = { in1[at] * m_inputGain - e, in2[at] * m_inputGain - e };
        m_writeIndex = (m_writeIndex + 1) & mask;
        const std::int32_t w = m_writeIndex;
        float y[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float s = 0.0f;
            for (int k = ch * 8; k < ch * 8 + 8; ++k)
            {
                VBufferPow2& b = m_comb[k];
                const float r = b.m_data[(w - m_combLength[k]) & b.m_mask];
                s += r;
                m_combState[k] += (r - m_combState[k]) * d;
                b.m_data[w & b.m_mask] = m_combState[k] * f + x[ch];
            }
            float vv = s;
            for (int k = ch * 4; k < ch * 4 + 4; ++k)
            {
                VBufferPow2& b = m_allPass[k];
                const float t = b.m_data[(w - m_allPassLength[k]) & b.m_mask];
                const float yy = t - g * vv;
                b.m_data[w & b.m_mask] = vv + g * yy;
                vv = yy;
            }
            y[ch] = vv;
        }
        const float l = in1[at], r = in2[at];
        out1[at] = l * dry + y[0] * wet;
        out2[at] = r * dry + y[1] * wet;
    }
}
} // namespace VDSP
