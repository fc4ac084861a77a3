#include "dsp/effects/VFlanger.h"

#include "dsp/effects/TimeFxMath.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    /** Soft clip: limit to -2..2, then a (1 + a^2 (|a| / 16 - 1 / 4)). */
    inline float clip (float a) { return TF::Saturate (a); }

    /** About 0.5 cos(2 pi p): the table read at 1536 + 2048 p. */
    inline float lfo (float p) { return TF::HalfCos (p); }

    template <class Node>
    void initPorts (SPortControlIn* c, VConvertEnum* mode, bool stereo)
    {
        using CH = ConvertHelpers;
        int i = 0;
        c[i++] = SPortControlIn ("Freq", 0.1f, 0.0f, 5.0f, CH::sc_frequency);
        c[i++] = SPortControlIn ("Depth", 0.2f, 0.0f, 1.0f, CH::sc_percentage);
        c[i++] = SPortControlIn ("Pos", 0.0f, 0.0f, 0.01f, CH::sc_time);
        c[i++] = SPortControlIn ("Feedback", 0.2f, 0.0f, 1.0f, CH::sc_percentage);
        if (stereo)
        {
            c[i++] = SPortControlIn ("Spread", 1.0f, 0.0f, 1.0f, CH::sc_percentage);
            c[i++] = SPortControlIn ("Phase", 0.5f, 0.0f, 1.0f, CH::sc_angle);
        }
        c[i++] = SPortControlIn ("Mode", 0.0f, 0.0f, 2.0f, mode);
        c[i++] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, CH::sc_percentage);
    }

    inline float modeSign (float mode) { return TF::Floor (TF::Clamp (mode, 0.0f, 1.0f) + 0.5f) == 0 ? 1.0f : -1.0f; }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VFlanger::ConvertMode, VConvertEnum, "VFlanger::ConvertMode")
VFlanger::ConvertMode* VFlanger::ConvertMode::New() { return new ConvertMode(); }
void VFlanger::ConvertMode::InitializeClass() {}
void VFlanger::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VFlanger::ConvertMode::s_ConvertMode { nullptr };
VFlanger::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    AppendItem ("+ve");
    AppendItem ("-ve");
}
VFlanger::ConvertMode* VFlanger::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS_RECORD (VFlangerS::ConvertMode, VConvertEnum, "VFlangerS::ConvertMode")
VFlangerS::ConvertMode* VFlangerS::ConvertMode::New() { return new ConvertMode(); }
void VFlangerS::ConvertMode::InitializeClass() {}
void VFlangerS::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VFlangerS::ConvertMode::s_ConvertMode { nullptr };
VFlangerS::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    AppendItem ("+ve");
    AppendItem ("-ve");
}
VFlangerS::ConvertMode* VFlangerS::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

//==============================================================================
V_IMPLEMENT_CLASS (VFlanger, VDSPNode)

VFlanger::VFlanger() : VDSPNodeTmpl (TheClass()) { initPorts<VFlanger> (m_ctl, ConvertMode::GetConvertor(), false); }

VFlanger& VFlanger::operator= (const VFlanger& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in[0] = other.m_in[0];
        m_out[0] = other.m_out[0];
        for (int i = 0; i < kControls; ++i)
            m_ctl[i] = other.m_ctl[i];
        m_timeOut[0] = other.m_timeOut[0];
    }
    return *this;
}

const VDSPPortTable<VFlanger>& VFlanger::GetPortTable()
{
    static const auto table = VDSPPortTable<VFlanger>()
                                  .In (&VFlanger::m_in)
                                  .Out (&VFlanger::m_out)
                                  .In (&VFlanger::m_ctl)
                                  .Out (&VFlanger::m_timeOut);
    return table;
}

void VFlanger::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const float fs = info->m_internalSampleRate;
    m_halfRange = TF::Max (2.0f, 0.01f * fs);
    const std::int32_t n = TF::Floor (2.0f * m_halfRange + 4.5f);
    if (m_line.m_size != TF::Pow2AtLeast (n) || ! m_line.IsAllocated())
        m_line.SetSizeAtLeast (n);
    m_dcCoeff = TF::Min (1.0f, 251.32741f * info->m_inverseInternalSampleRate);
}

void VFlanger::Voice::Reset()
{
    m_writeIndex = 0;
    m_delay = 0.0f;
    m_dc = 0.0f;
    m_line.Clear();
}

void VFlanger::Voice::ProcessBuffer (const SongInfo* info)
{
    VFlanger& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    if (info == nullptr || out1 == nullptr || ! m_line.IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const float fs = info->m_internalSampleRate, T = info->m_inverseInternalSampleRate;
    const float inc = TF::Clamp (c[kFreq] * T, 0.0f, 1.0f);
    const float J = TF::Min (1.0f, 8.0f * inc);
    const float D = m_halfRange;
    const float P = TF::Clamp (TF::Max (0.0f, c[kPos]) * fs, 0.0f, D);
    const float R = TF::Clamp (c[kDepth], 0.0f, 1.0f) * D;
    const float fb = TF::Clamp (c[kFeedback], 0.0f, 1.0f);
    const float Kfb = TF::FastRoot (fb);
    const float Kin = TF::FastRoot (1.0f - 0.95f * fb * fb);
    const float sign = modeSign (c[kMode]);
    const float W = TF::Clamp (c[kWetMix], 0.0f, 1.0f);
    const float e = m_antiDenormal;
    m_antiDenormal = -e;
    m_delay -= e;
    m_dc -= e;

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const int stride = TF::Stride (node);
    const int N = TF::BlockSamples (info);
    float* line = m_line.m_data;
    const std::int32_t mask = m_line.m_mask;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        m_writeIndex = (m_writeIndex + 1) & mask;
        m_phase += inc;
        m_phase -= std::floor (m_phase);
        if (! (m_phase >= 0.0f && m_phase <= 1.0f))
            m_phase = 0.0f;
        const float target = (lfo (m_phase) + 0.5f) * R + P;
        const float x = in1[at];
        m_delay += (target - m_delay) * J;
        const float y = sign * TF::LagrangeRead (line, mask, static_cast<float> (m_writeIndex) - m_delay - 2.0f);
        out1[at] = (1.0f - W) * x + 0.5f * W * (y + line[(m_writeIndex - 2) & mask]);
        const float a = clip (Kin * x + Kfb * y);
        line[m_writeIndex] = a - m_dc;
        m_dc += m_dcCoeff * (a - m_dc);
    }
    if (node.ControlOutValueArray().Count() > v)
        node.ControlOutValues (0)[v] = 50.0f * m_delay * T;
}

//==============================================================================
V_IMPLEMENT_CLASS (VFlangerS, VDSPNode)

VFlangerS::VFlangerS() : VDSPNodeTmpl (TheClass()) { initPorts<VFlangerS> (m_ctl, ConvertMode::GetConvertor(), true); }

VFlangerS& VFlangerS::operator= (const VFlangerS& other)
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
        m_timeOut[0] = other.m_timeOut[0];
    }
    return *this;
}

const VDSPPortTable<VFlangerS>& VFlangerS::GetPortTable()
{
    static const auto table = VDSPPortTable<VFlangerS>()
                                  .In (&VFlangerS::m_in)
                                  .Out (&VFlangerS::m_out)
                                  .In (&VFlangerS::m_ctl)
                                  .Out (&VFlangerS::m_timeOut);
    return table;
}

void VFlangerS::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const float fs = info->m_internalSampleRate;
    m_halfRange = TF::Max (2.0f, 0.01f * fs);
    const std::int32_t n = TF::Floor (2.0f * m_halfRange + 4.0f);
    // The smallest power of two above n.
    const std::int32_t size = n <= 0 ? 1 : TF::Pow2AtLeast (static_cast<std::int64_t> (n) + 1);
    for (auto& l : m_line)
        if (l.m_size != size || ! l.IsAllocated())
            l.SetSize (size);
    m_dcCoeff = TF::Min (1.0f, 251.32741f * info->m_inverseInternalSampleRate);
}

void VFlangerS::Voice::Reset()
{
    m_writeIndex = 0;
    m_phase = 0.0f;
    m_delay[0] = m_delay[1] = 0.0f;
    m_dc[0] = m_dc[1] = 0.0f;
    m_line[0].Clear();
    m_line[1].Clear();
}

void VFlangerS::Voice::ProcessBuffer (const SongInfo* info)
{
    VFlangerS& node = *m_node;
    float* out[2] = { node.m_out[0].m_buffer, node.m_out[1].m_buffer };
    if (info == nullptr || out[0] == nullptr || out[1] == nullptr || ! m_line[0].IsAllocated() || ! m_line[1].IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const float fs = info->m_internalSampleRate, T = info->m_inverseInternalSampleRate;
    const float freq = TF::Clamp (c[kFreq], 0.0f, 5.0f);
    const float inc = TF::Clamp (freq * T, 0.0f, 1.0f);
    const float J = TF::Min (1.0f, 8.0f * inc);
    const float D = m_halfRange;
    const float P = TF::Clamp (TF::Max (0.0f, c[kPos]) * fs, 0.0f, D);
    const float R = TF::Clamp (c[kDepth], 0.0f, 1.0f) * D;
    const float fb = TF::Clamp (c[kFeedback], 0.0f, 1.0f);
    const float Kfb = TF::FastRoot (fb);
    const float Kin = TF::FastRoot (1.0f - 0.95f * std::sqrt (fb));
    const float sign = modeSign (c[kMode]);
    const float W = TF::Clamp (c[kWetMix], 0.0f, 1.0f);
    const float S = TF::Clamp (0.5f - 0.5f * c[kSpread], 0.0f, 1.0f);
    const float ph = TF::Clamp (c[kPhase], 0.0f, 1.0f);
    const float e = m_antiDenormal;
    m_antiDenormal = -e;
    for (int ch = 0; ch < 2; ++ch)
    {
        m_delay[ch] -= e;
        m_dc[ch] -= e;
    }

    const float* in[2] = { TF::InputOrSilence (node.m_in[0], info), TF::InputOrSilence (node.m_in[1], info) };
    const int stride = TF::Stride (node);
    const int N = TF::BlockSamples (info);
    const std::int32_t mask = m_line[0].m_mask;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        m_writeIndex = (m_writeIndex + 1) & mask;
        m_phase = std::fmod (m_phase + inc, 1.0f);
        if (! (m_phase > 0.0f && m_phase <= 1.0f))
            m_phase = 0.0f;
        float pR = std::fmod (ph + m_phase, 1.0f);
        if (! (pR > 0.0f && pR <= 1.0f))
            pR = 0.0f;
        const float targets[2] = { (lfo (m_phase) + 0.5f) * R + P, (lfo (pR) + 0.5f) * R + P };
        const float x[2] = { in[0][at], in[1][at] };
        float y[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            m_delay[ch] += (targets[ch] - m_delay[ch]) * J;
            y[ch] = sign * TF::LagrangeRead (m_line[ch].m_data, mask, static_cast<float> (m_writeIndex) - m_delay[ch] - 2.0f);
        }
        const float fixedL = m_line[0].m_data[(m_writeIndex - 2) & mask];
        const float fixedR = m_line[1].m_data[(m_writeIndex - 2) & mask];
        out[0][at] = (1.0f - W) * x[0] + 0.5f * W * ((1.0f - S) * y[0] + S * y[1] + fixedL);
        out[1][at] = (1.0f - W) * x[1] + 0.5f * W * (S * y[0] + (1.0f - S) * y[1] + fixedR);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float a = clip (Kin * x[ch] + Kfb * y[ch]);
            m_line[ch].m_data[m_writeIndex] = a - m_dc[ch];
            m_dc[ch] += m_dcCoeff * (a - m_dc[ch]);
        }
    }
    if (node.ControlOutValueArray().Count() > v)
        node.ControlOutValues (0)[v] = 50.0f * m_delay[0] * T;
}
} // namespace VDSP
