#include "dsp/effects/VPhaser12.h"

#include "dsp/effects/TimeFxMath.h"
#include "foundation/VCrypto.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    const int kStageCounts[8] = { 4, 4, 6, 6, 8, 8, 12, 12 };

    inline float triangle (float z)
    {
        const float u = z - std::floor (z);
        return u < 0.5f ? 4.0f * u - 1.0f : 3.0f - 4.0f * u;
    }
} // namespace

V_IMPLEMENT_CLASS_RECORD (VPhaser12::ConvertMode, VConvertEnum, "VPhaser12::ConvertMode")
VPhaser12::ConvertMode* VPhaser12::ConvertMode::New() { return new ConvertMode(); }
void VPhaser12::ConvertMode::InitializeClass() {}
void VPhaser12::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VPhaser12::ConvertMode::s_ConvertMode { nullptr };
VPhaser12::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "P4+", "P4-", "P6+", "P6-", "P8+", "P8-", "P12+", "P12-" })
        AppendItem (name);
}
VPhaser12::ConvertMode* VPhaser12::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

//==============================================================================
V_IMPLEMENT_CLASS (VPhaser12, VDSPNode)

VPhaser12::VPhaser12() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kMode] = SPortControlIn ("Mode", 6, ConvertMode::GetConvertor());
    m_ctl[kPitch] = SPortControlIn ("Pitch", "0st", "-48st", "+72st", sc_pitch_relative);
    m_ctl[kRes] = SPortControlIn ("Res", "0%", "0%", "110%", sc_percentage);
    m_ctl[kDepth] = SPortControlIn ("Depth", "0st", "0st", "+48st", sc_pitch_relative);
    m_ctl[kSync] = SPortControlIn ("Sync", 1, VConvertFrequencyBeat::ConvertMode::GetConvertor());
    m_ctl[kRate] = SPortControlIn ("Rate", "1/4 note", "16 note", "1/128 note", &m_rateConvert, &m_ctl[kSync]);
    m_ctl[kRate].SetModePtr (&m_ctl[kSync]);
    m_ctl[kPhase] = SPortControlIn ("Phase", "0", "0", "360", sc_angle);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", "0%", "0%", "100%", sc_percentage);
}

VPhaser12& VPhaser12::operator= (const VPhaser12& other)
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
        m_ctl[kRate].SetConvert (&m_rateConvert);
    }
    return *this;
}

const VDSPPortTable<VPhaser12>& VPhaser12::GetPortTable()
{
    static const auto table = VDSPPortTable<VPhaser12>().In (&VPhaser12::m_in).Out (&VPhaser12::m_out).In (&VPhaser12::m_ctl);
    return table;
}

float VPhaser12::RateHz (float v, float sync, float B)
{
    const int y = TF::Choice (sync, 2);
    if (y == 0)
        return TF::Pow2 (v + 1.0f);
    if (v >= 12.0f)
        return B * 1e10f;
    if (! (v > -12.0f))
        return B * 1e-10f;
    const float g = std::floor (0.5f - v);
    const float q = std::floor (3.0f * (-v - g) + 0.5f);
    return B * TF::Pow2 (-g - 0.4150375f * q);
}

VPhaser12::Voice::Voice() { VRand::seed (m_rand); }

void VPhaser12::Voice::Reset()
{
    m_mode = -1;
    m_stages = 0;
    m_phase = m_aL = m_aR = m_daL = m_daR = m_res = 0.0f;
    for (int k = 0; k < kMaxStages; ++k)
        m_xL[k] = m_xR[k] = m_sL[k] = m_sR[k] = 0.0f;
    m_fL = m_fR = m_cL = m_cR = 0.0f;
    m_wet = m_dry = 0.0f;
}

void VPhaser12::Voice::ProcessBuffer (const SongInfo* info)
{
    VPhaser12& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr)
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    m_wet = TF::Clamp01 (c[kWetMix]);
    m_dry = 1.0f - m_wet;
    const int m = TF::Choice (c[kMode], 8);
    if (m != m_mode)
    {
        m_stages = kStageCounts[m];
        m_polarity = (m & 1) != 0 ? -1.0f : 1.0f;
        m_mode = m;
    }
    m_res = TF::Max (0.0f, c[kRes]) * m_polarity;
    const float P = TF::Clamp (c[kPitch], -24.0f, 24.0f);
    const float D = TF::Clamp (c[kDepth], -24.0f, 24.0f);
    const float T = info->m_inverseInternalSampleRate;
    const int N = TF::BlockSamples (info);
    const float freq = RateHz (c[kRate], c[kSync], info->m_quarterNotesPerSecond);
    const float inc = TF::Clamp (static_cast<float> (N) * freq * T, 0.0f, 0.49f);
    m_phase += inc;
    if (m_phase > 1.0f)
        m_phase -= 1.0f;
    const float F = info->m_referenceFrequency;
    const float tL = triangle (m_phase), tR = triangle (m_phase + c[kPhase]);
    const float targetL = 1.0f - std::exp (-6.2831855f * F * TF::Pow2 (P + D * tL) * T);
    const float targetR = 1.0f - std::exp (-6.2831855f * F * TF::Pow2 (P + D * tR) * T);
    m_daL = (targetL - m_aL) * info->m_inverseBlockLength;
    m_daR = (targetR - m_aR) * info->m_inverseBlockLength;
    ProcessBlock (out1, out2, TF::InputOrSilence (node.m_in[0], info), TF::InputOrSilence (node.m_in[1], info), m_stages, N,
                  TF::Stride (node));
}

void VPhaser12::Voice::ProcessBlock (float* outL, float* outR, const float* inL, const float* inR, int stages, int n, int stride)
{
    const int v = m_voiceIndex;
    const float s = m_polarity, r = m_res;
    for (int i = 0; i < n; ++i)
    {
        const int at = i * stride + v;
        m_aL += m_daL;
        m_aR += m_daR;
        float xl = TF::Saturate (s * inL[at] + r * m_fL);
        float xr = TF::Saturate (s * inR[at] + r * m_fR);
        if (stages > 0)
        {
            const float delta = SourceMath::NoiseValue (m_rand) * 1e-10f;
            for (int k = 0; k < stages; ++k)
            {
                const float tl = (delta - xl - m_xL[k] - m_sL[k]) * m_aL + m_sL[k];
                m_sL[k] = tl;
                m_xL[k] = xl;
                xl = tl + xl;
                const float tr = (delta - xr - m_xR[k] - m_sR[k]) * m_aR + m_sR[k];
                m_sR[k] = tr;
                m_xR[k] = xr;
                xr = tr + xr;
            }
        }
        m_fL = xl - m_cL;
        m_cL += 0.1f * m_aL * m_fL;
        m_fR = xr - m_cR;
        m_cR += 0.1f * m_aR * m_fR;
        const float l = inL[at], rr = inR[at];
        outL[at] = m_wet * xl + m_dry * l;
        outR[at] = m_wet * xr + m_dry * rr;
        m_rand = SourceMath::NoiseNext (m_rand);
    }
}
} // namespace VDSP
