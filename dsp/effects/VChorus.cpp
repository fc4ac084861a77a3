#include "dsp/effects/VChorus.h"

#include "dsp/effects/TimeFxMath.h"
#include "foundation/VCrypto.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    /** The newest sample a tap may read: the line is written after the taps,
        so a four-point read needs three samples of delay. */
    constexpr float kMinReach = 3.0f;
    /** The deepest tap: the centre plus 1.99 depths of at most the centre. */
    constexpr float kDeepest = 2.99f;

    /** Tap read at (w - M) + v E, held within the line's valid samples. */
    inline float tapRead (const ChorusVoiceState& s, float v)
    {
        const float wf = static_cast<float> (s.m_writeIndex);
        const float q = TF::Clamp ((wf - s.m_centre) + v * s.m_depth, wf - s.m_maxReach, wf - kMinReach);
        return TF::LagrangeRead (s.m_line.m_data, s.m_line.m_mask, q);
    }

    /** Block start shared by both choruses: steps, targets and the guard. */
    struct ChorusBlock
    {
        float o, u, Et;
    };

    ChorusBlock chorusBlock (ChorusVoiceState& s, float freq, float depth, float T, float& antiDenormal)
    {
        ChorusBlock b;
        b.o = TF::Clamp (freq * T, 0.0f, 0.5f);
        b.u = b.o / 3.0f;
        b.Et = TF::Clamp (depth * depth * depth, 0.0f, 1.0f) * s.m_centre;
        if (b.o != s.m_lastStep)
        {
            s.m_lastStep = b.o;
            for (int j = 0; j < 4; ++j)
                s.m_increment[j] = (s.m_target[j] - s.m_current[j]) * b.u;
        }
        const float e = antiDenormal;
        antiDenormal = -e;
        s.m_depth -= e;
        return b;
    }

    /** Steps 2 to 6 of a sample: LFO and glide phases, new targets, the
        random glides, the write index and the depth. Answers s and c. */
    inline void chorusStep (ChorusVoiceState& s, const ChorusBlock& b, float& sn, float& cs)
    {
        s.m_phase += b.o;
        s.m_glide += b.u;
        if (s.m_phase >= 1.0f)
            s.m_phase -= 1.0f;
        if (s.m_glide >= 1.0f)
        {
            s.m_glide -= 1.0f;
            s.DrawFour (s.m_target);
            for (int j = 0; j < 4; ++j)
                s.m_increment[j] = (s.m_target[j] - s.m_current[j]) * b.u;
        }
        for (int j = 0; j < 4; ++j)
            s.m_current[j] += s.m_increment[j];
        s.m_writeIndex = (s.m_writeIndex + 1) & s.m_line.m_mask;
        s.m_depth += (b.Et - s.m_depth) * s.m_depthCoeff;
        if (! (s.m_phase >= 0.0f))
            s.m_phase = 0.0f;
        else if (s.m_phase > 1.0f)
            s.m_phase = 1.0f;
        sn = TF::HalfSin (s.m_phase);
        cs = TF::HalfCos (s.m_phase);
    }

    inline float clampTap (float v) { return TF::Clamp (v, -1.99f, 0.99f); }
} // namespace

void ChorusVoiceState::DrawFour (float* into)
{
    for (int j = 0; j < 4; ++j)
        into[j] = TF::Draw (m_rand);
}

void ChorusVoiceState::SizeLine (std::int64_t n)
{
    const std::int64_t reach = static_cast<std::int64_t> (std::ceil (kDeepest * m_centre)) + 3;
    m_line.SetSizeAtLeast (n > reach ? n : reach);
    m_maxReach = static_cast<float> (m_line.m_size - 2);
}

//==============================================================================
V_IMPLEMENT_CLASS (VChorusS, VDSPNode)

VChorusS::VChorusS() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kFreq] = SPortControlIn ("Freq", 0.1f, 0.0f, 5.0f, sc_frequency);
    m_ctl[kDepth] = SPortControlIn ("Depth", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kSpread] = SPortControlIn ("Spread", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
}

VChorusS& VChorusS::operator= (const VChorusS& other)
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

const VDSPPortTable<VChorusS>& VChorusS::GetPortTable()
{
    static const auto table = VDSPPortTable<VChorusS>().In (&VChorusS::m_in).Out (&VChorusS::m_out).In (&VChorusS::m_ctl);
    return table;
}

VChorusS::Voice::Voice() { VRand::seed (m_s.m_rand); }

void VChorusS::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const float fs = info->m_internalSampleRate;
    m_s.m_centre = TF::Max (2.0f, 0.015f * fs);
    m_s.SizeLine (TF::RoundHalfAway (2.0f * m_s.m_centre));
    m_s.m_depthCoeff = 6.2831855f * info->m_inverseInternalSampleRate;
    m_s.m_phase = 0.0f;
}

void VChorusS::Voice::Reset()
{
    m_s.m_depth = 0.0f;
    m_s.m_writeIndex = 0;
    m_s.m_glide = 0.0f;
    m_s.m_phase = 0.0f;
    m_s.m_lastStep = 0.0f;
    m_wet = 1.0f;
    m_spread = 0.0f;
    m_s.DrawFour (m_s.m_target);
    m_s.DrawFour (m_s.m_current);
    for (auto& k : m_s.m_increment)
        k = 0.0f;
}

void VChorusS::Voice::ProcessBuffer (const SongInfo* info)
{
    VChorusS& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_s.m_line.IsAllocated())
        return;
    const int v = m_voiceIndex;
    const float freq = TF::Value (node.m_ctl[kFreq], v);
    const float depth = TF::Value (node.m_ctl[kDepth], v);
    const float spread = TF::Value (node.m_ctl[kSpread], v);
    const float wetMix = TF::Value (node.m_ctl[kWetMix], v);
    const ChorusBlock b = chorusBlock (m_s, freq, depth, info->m_inverseInternalSampleRate, m_antiDenormal);
    const float St = TF::Clamp (0.5f - 0.5f * spread, 0.0f, 1.0f);
    const float Wt = TF::Clamp (wetMix, 0.0f, 1.0f);
    const int N = TF::BlockSamples (info);
    if (N <= 0)
    {
        m_spread = St;
        return;
    }
    const float dW = (Wt - m_wet) / static_cast<float> (N);
    const float dS = (St - m_spread) / static_cast<float> (N);

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    float W = m_wet, S = m_spread;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        W += dW;
        S += dS;
        float sn, cs;
        chorusStep (m_s, b, sn, cs);
        const float L = in1[at], R = in2[at];
        const float* r = m_s.m_current;
        const float yA = tapRead (m_s, clampTap (r[0] + sn));
        const float yB = tapRead (m_s, clampTap (r[1] + cs));
        const float yC = tapRead (m_s, clampTap (r[2] - cs));
        const float yD = tapRead (m_s, clampTap (r[3] - sn));
        const float m1 = yA + 0.75f * yB + 0.25f * yC;
        const float m2 = yD + 0.75f * yC + 0.25f * yB;
        out1[at] = (1.0f - W) * L + 0.5f * W * (L + (1.0f - S) * m1 + S * m2);
        out2[at] = (1.0f - W) * R + 0.5f * W * (R + S * m1 + (1.0f - S) * m2);
        m_s.m_line.m_data[m_s.m_writeIndex] = 0.5f * (L + R);
    }
    m_wet = W;
    m_spread = St;
}

//==============================================================================
V_IMPLEMENT_CLASS (VChorus, VDSPNode)

VChorus::VChorus() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kFreq] = SPortControlIn ("Freq", 0.1f, 0.0f, 5.0f, sc_frequency);
    m_ctl[kDepth] = SPortControlIn ("Depth", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
}

VChorus& VChorus::operator= (const VChorus& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in[0] = other.m_in[0];
        m_out[0] = other.m_out[0];
        for (int i = 0; i < kControls; ++i)
            m_ctl[i] = other.m_ctl[i];
    }
    return *this;
}

const VDSPPortTable<VChorus>& VChorus::GetPortTable()
{
    static const auto table = VDSPPortTable<VChorus>().In (&VChorus::m_in).Out (&VChorus::m_out).In (&VChorus::m_ctl);
    return table;
}

VChorus::Voice::Voice() { VRand::seed (m_s.m_rand); }

void VChorus::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    m_s.m_centre = TF::Max (2.0f, 0.015f * info->m_maxSampleRate);
    m_s.SizeLine (TF::Floor (2.0f * m_s.m_centre + 0.5f));
    m_s.m_depthCoeff = 6.2831855f * info->m_inverseInternalSampleRate;
}

void VChorus::Voice::Reset()
{
    m_s.m_depth = 0.0f;
    m_s.m_writeIndex = 0;
    m_s.m_glide = 0.0f;
    m_s.m_phase = 0.0f;
    m_s.m_lastStep = 0.0f;
    m_wet = 1.0f;
    m_s.DrawFour (m_s.m_target);
    m_s.DrawFour (m_s.m_current);
}

void VChorus::Voice::ProcessBuffer (const SongInfo* info)
{
    VChorus& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    if (info == nullptr || out1 == nullptr || ! m_s.m_line.IsAllocated())
        return;
    const int v = m_voiceIndex;
    const float freq = TF::Value (node.m_ctl[kFreq], v);
    const float depth = TF::Value (node.m_ctl[kDepth], v);
    const float wetMix = TF::Value (node.m_ctl[kWetMix], v);
    const ChorusBlock b = chorusBlock (m_s, freq, depth, info->m_inverseInternalSampleRate, m_antiDenormal);
    const float Wt = TF::Clamp (wetMix, 0.0f, 1.0f);
    const int N = TF::BlockSamples (info);
    if (N <= 0)
        return;
    const float dW = (Wt - m_wet) / static_cast<float> (N);
    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const int stride = TF::Stride (node);
    float W = m_wet;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        W += dW;
        float sn, cs;
        chorusStep (m_s, b, sn, cs);
        const float x = in1[at];
        const float* r = m_s.m_current;
        const float yA = tapRead (m_s, clampTap (r[0] + sn));
        const float yB = tapRead (m_s, clampTap (r[1] + cs));
        const float yC = tapRead (m_s, clampTap (-(r[2] + cs)));
        const float yD = tapRead (m_s, clampTap (-(r[3] + sn)));
        out1[at] = (1.0f - W) * x + 0.5f * W * (x + yA + yB + yC + yD);
        m_s.m_line.m_data[m_s.m_writeIndex] = 0.5f * x;
    }
    m_wet = W;
}
} // namespace VDSP
