#include "dsp/effects/VPhaseArray.h"

#include "dsp/effects/TimeFxMath.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

V_IMPLEMENT_CLASS_RECORD (VPhaseArray::ConvertMode, VConvertEnum, "VPhaseArray::ConvertMode")
VPhaseArray::ConvertMode* VPhaseArray::ConvertMode::New() { return new ConvertMode(); }
void VPhaseArray::ConvertMode::InitializeClass() {}
void VPhaseArray::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VPhaseArray::ConvertMode::s_ConvertMode { nullptr };
VPhaseArray::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    AppendItem ("A");
    AppendItem ("B");
    AppendItem ("C");
}
VPhaseArray::ConvertMode* VPhaseArray::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

//==============================================================================
V_IMPLEMENT_CLASS (VPhaseArray, VDSPNode)

VPhaseArray::VPhaseArray() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kPitch] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_ctl[kMode] = SPortControlIn ("Mode", 0, ConvertMode::GetConvertor());
    m_ctl[kStack] = SPortControlIn ("Stack", 1.0f, 1.0f, 4.0f, sc_double);
    m_ctl[kWidth] = SPortControlIn ("Width", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kSpread] = SPortControlIn ("Spread", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kAttack] = SPortControlIn ("Attack", "1ms", "1ms", "100ms", sc_time_cube);
    m_ctl[kRelease] = SPortControlIn ("Release", "10ms", "10ms", "1s", sc_time_cube);
    m_ctl[kDepth] = SPortControlIn ("Depth", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kDepthComp] = SPortControlIn ("DepthComp", 0.0f, 0.0f, 1.0f, sc_percentage);
}

VPhaseArray& VPhaseArray::operator= (const VPhaseArray& other)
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

const VDSPPortTable<VPhaseArray>& VPhaseArray::GetPortTable()
{
    static const auto table = VDSPPortTable<VPhaseArray>().In (&VPhaseArray::m_in).Out (&VPhaseArray::m_out).In (&VPhaseArray::m_ctl);
    return table;
}

void VPhaseArray::Pitches (int mode, float o, float t, float* p)
{
    p[0] = o;
    switch (mode)
    {
        case 0:
            p[1] = o - t;
            p[2] = o + t;
            p[3] = o - t * 0.5f;
            break;
        case 1:
            p[1] = o + TF::Clamp (1.0f / 12.0f - t, -1.0f, 0.0f);
            p[2] = o + t;
            p[3] = o + t / 12.0f + t * 0.5f;
            break;
        default:
            p[1] = o + TF::Clamp (t - 1.0f / 12.0f, 0.0f, 1.0f);
            p[2] = o - t;
            p[3] = o + t / 12.0f - t * 0.5f;
            break;
    }
}

void VPhaseArray::StackGains (float stack, float* G)
{
    for (int k = 0; k < 4; ++k)
        G[k] = 0.0f;
    // A stack that is not a positive number plays nothing.
    if (! (stack > 0.0f))
        return;
    const float g = SourceMath::FloatFromBits ((0xBE6A3000u - SourceMath::BitsOfFloat (stack)) >> 1);
    const float r = stack * g;
    const float D = 1.0f / (1.5f * r - 0.5f * g * r * r);
    const int k0 = TF::Floor (TF::Min (stack, 8.0f));
    for (int k = 0; k < 4; ++k)
        G[k] = k < k0 ? D : (k == k0 ? (stack - static_cast<float> (k0)) * D : 0.0f);
}

void VPhaseArray::Voice::Reset()
{
    for (auto& s : m_phase)
        s = 0.0f;
    m_follower.m_level = 0.0f;
}

void VPhaseArray::Voice::ProcessBuffer (const SongInfo* info)
{
    VPhaseArray& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr)
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const float wet = TF::Clamp01 (c[kWetMix]), dry = 1.0f - wet;
    const int mode = TF::Choice (c[kMode], 3);
    const float t = c[kSpread] * c[kSpread] * c[kSpread];
    float pitch[4], inc[4], G[4], Lg[4], Rg[4];
    Pitches (mode, c[kPitch], t, pitch);
    const float F = info->m_referenceFrequency, T = info->m_inverseInternalSampleRate;
    for (int k = 0; k < 4; ++k)
        inc[k] = static_cast<float> (std::exp2 (static_cast<double> (TF::Clamp (pitch[k], -126.0f, 126.0f)))) * F * T;
    StackGains (c[kStack], G);
    static const float kPan[4] = { 0.0f, 0.4f, -0.5f, 0.15f };
    for (int k = 0; k < 4; ++k)
    {
        const float P = 0.5f + c[kWidth] * kPan[k];
        Lg[k] = (1.0f - P) * G[k];
        Rg[k] = P * G[k];
    }
    const float depth = c[kDepth];
    const float Q = 8.0f * depth * depth * depth;
    m_follower.Initialize (0.05f, 0.25f, info->m_internalSampleRate);

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    const int N = TF::BlockSamples (info);
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        const float a = in1[at], b = in2[at];
        const float E = m_follower.Step (std::fabs (a) + std::fabs (b));
        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            m_phase[k] += inc[k];
            if (m_phase[k] > 1.0f)
                m_phase[k] -= 1.0f;
            const float z = m_phase[k] + Q * ((k & 1) == 0 ? a : b);
            const float s = TF::PolySine (z);
            sumL += Lg[k] * s;
            sumR += Rg[k] * s;
        }
        out1[at] = dry * a + 2.0f * E * wet * sumL;
        out2[at] = dry * b + 2.0f * E * wet * sumR;
    }
}
} // namespace VDSP
