#include "dsp/effects/VPatternDelay.h"

#include "dsp/effects/TimeFxMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

void TimeFx::PairBiquad::Clear()
{
    b0 = b1 = b2 = a1 = a2 = 0.0;
    x1L = x2L = x1R = x2R = y1L = y2L = y1R = y2R = 0.0;
    m_freq = m_q = m_gain = 0.0f;
    m_level = 1.0f;
    m_type = kNone;
}

void TimeFx::PairBiquad::Update (int type, float freq, float q, float gain)
{
    const bool typeChanged = type != m_type;
    if (typeChanged)
        Clear();
    if (! typeChanged && freq == m_freq && q == m_q && gain == m_gain)
        return;
    m_type = type;
    m_freq = freq;
    m_q = q;
    m_gain = gain;
    const double w0 = 2.0 * M_PI * static_cast<double> (TF::Clamp (freq, 1e-5f, 0.45f));
    const double Q = static_cast<double> (TF::Clamp (q, 0.5f, 1000.0f));
    const double alpha = std::sin (w0) / (2.0 * Q);
    const double m = 1.0 / (1.0 + alpha);
    const double cs = std::cos (w0);
    if (type == kHighPass)
    {
        b0 = b2 = 0.5 * m * (1.0 + cs);
        b1 = -m * (1.0 + cs);
    }
    else
    {
        b0 = b2 = 0.5 * m * (1.0 - cs);
        b1 = m * (1.0 - cs);
    }
    a1 = -2.0 * m * cs;
    a2 = m * (1.0 - alpha);
}

void TimeFx::PairBiquad::Process (double& l, double& r)
{
    const double g = static_cast<double> (m_guard);
    const double yl = b0 * l + b1 * x1L + b2 * x2L - a1 * y1L - a2 * y2L;
    x2L = x1L;
    x1L = l - g;
    y2L = y1L;
    y1L = yl;
    const double yr = b0 * r + b1 * x1R + b2 * x2R - a1 * y1R - a2 * y2R;
    x2R = x1R;
    x1R = r - g;
    y2R = y1R;
    y1R = yr;
    m_guard = -m_guard;
    l = yl;
    r = yr;
}

//==============================================================================
const float VPatternDelay::step_lengths[10] = { 0.0104167191f, 0.015625f,    0.0208334383f, 0.03125f, 0.0416668765f,
                                                0.0625f,       0.0833337530f, 0.125f,        0.166667506f, 0.25f };

V_IMPLEMENT_CLASS_RECORD (VPatternDelay::ConvertStepLength, VConvertEnum, "VPatternDelay::ConvertStepLength")
VPatternDelay::ConvertStepLength* VPatternDelay::ConvertStepLength::New() { return new ConvertStepLength(); }
void VPatternDelay::ConvertStepLength::InitializeClass() {}
void VPatternDelay::ConvertStepLength::UninitializeClass() {}
std::atomic<VObject*> VPatternDelay::ConvertStepLength::s_ConvertStepLength { nullptr };
VPatternDelay::ConvertStepLength::ConvertStepLength() : VConvertEnum (TheClass())
{
    for (const char* name : { "1/64T", "1/64", "1/32T", "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4" })
        AppendItem (name);
}
VPatternDelay::ConvertStepLength* VPatternDelay::ConvertStepLength::GetConvertor()
{
    return GetSharedConverter<ConvertStepLength> (s_ConvertStepLength);
}

V_IMPLEMENT_CLASS_RECORD (VPatternDelay::ConvertStepCount, VConvertEnum, "VPatternDelay::ConvertStepCount")
VPatternDelay::ConvertStepCount* VPatternDelay::ConvertStepCount::New() { return new ConvertStepCount(); }
void VPatternDelay::ConvertStepCount::InitializeClass() {}
void VPatternDelay::ConvertStepCount::UninitializeClass() {}
std::atomic<VObject*> VPatternDelay::ConvertStepCount::s_ConvertStepCount { nullptr };
VPatternDelay::ConvertStepCount::ConvertStepCount() : VConvertEnum (TheClass())
{
    for (int i = 1; i <= 16; ++i)
    {
        char text[8];
        std::snprintf (text, sizeof (text), "%d", i);
        AppendItem (text);
    }
}
VPatternDelay::ConvertStepCount* VPatternDelay::ConvertStepCount::GetConvertor()
{
    return GetSharedConverter<ConvertStepCount> (s_ConvertStepCount);
}

//==============================================================================
V_IMPLEMENT_CLASS (VPatternDelay, VDSPNode)

VPatternDelay::VPatternDelay() : VDSPNodeTmpl (TheClass())
{
    VDSPPortConvert* steps = ConvertStepCount::GetConvertor();
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kStepLength] = SPortControlIn ("StepLength", 5, ConvertStepLength::GetConvertor());
    m_ctl[kRepeatIn] = SPortControlIn ("Repeat-In", "On", "Off", "On", sc_switch);
    m_ctl[kRepeatSteps] = SPortControlIn ("Repeat-Steps", 15, steps);
    m_ctl[kRepeatRegen] = SPortControlIn ("Repeat-Regen", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kRepeatMix] = SPortControlIn ("Repeat-Mix", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kRepeatDrive] = SPortControlIn ("Repeat-Drive", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kHPFFreq] = SPortControlIn ("HPF-Freq", "80Hz", "20Hz", "800Hz", sc_frequency_log);
    m_ctl[kLPFFreq] = SPortControlIn ("LPF-Freq", "8000Hz", "1200Hz", "15000Hz", sc_frequency_log);
    for (int t = 0; t < 4; ++t)
    {
        SPortControlIn* c = m_ctl + kTapBase + 7 * t;
        char name[16];
        auto named = [&] (const char* suffix) {
            std::snprintf (name, sizeof (name), "%d-%s", t + 1, suffix);
            return name;
        };
        c[kTapIn] = SPortControlIn (named ("In"), "On", "Off", "On", sc_switch);
        c[kTapSteps] = SPortControlIn (named ("Steps"), 15, steps);
        c[kTapLevel] = SPortControlIn (named ("Level"), "-6dB", "-oodB", "0dB", sc_amp_log);
        c[kTapPan] = SPortControlIn (named ("Pan"), 0.5f, 0.0f, 1.0f, sc_percentage);
        c[kTapCutoff] = SPortControlIn (named ("Cutoff"), 0.0f, -6.0f, 6.0f, sc_pitch_relative);
        c[kTapRes] = SPortControlIn (named ("Res"), 0.5f, 0.0f, 1.0f, sc_percentage);
        c[kTapBlend] = SPortControlIn (named ("Blend"), 0.5f, 0.0f, 1.0f, sc_percentage);
    }
}

VPatternDelay& VPatternDelay::operator= (const VPatternDelay& other)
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

const VDSPPortTable<VPatternDelay>& VPatternDelay::GetPortTable()
{
    static const auto table
        = VDSPPortTable<VPatternDelay>().In (&VPatternDelay::m_in).Out (&VPatternDelay::m_out).In (&VPatternDelay::m_ctl);
    return table;
}

//==============================================================================
VPatternDelay::Voice::Voice()
{
    m_highPass.Clear();
    m_lowPass.Clear();
}

void VPatternDelay::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const int n = TF::Trunc (6.0f * info->m_internalSampleRate);
    m_repeat.SetMaxDelayTime (n);
    for (auto& l : m_tapLines)
        l.SetMaxDelayTime (n);
}

void VPatternDelay::Voice::Reset()
{
    m_highPass.Clear();
    m_lowPass.Clear();
    m_repeat.ClearDelay();
    for (auto& l : m_tapLines)
        l.ClearDelay();
    std::memset (&m_taps, 0, sizeof (m_taps));
}

namespace
{
    inline float satTap (float x)
    {
        const float q = TF::Clamp (x * 0.25f, -0.66f, 0.66f);
        return 4.0f * (q - q * q * q);
    }
    /** floor(clamp(x, 0, 16) + 0.5): a step-count index. */
    inline float stepIndex (float x) { return static_cast<float> (TF::Floor (TF::Clamp (x, 0.0f, 16.0f) + 0.5f)); }
} // namespace

void VPatternDelay::Voice::ProcessBuffer (const SongInfo* info)
{
    VPatternDelay& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_repeat.m_buffer1.IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const float rate = info->m_internalSampleRate, invRate = info->m_inverseInternalSampleRate;

    const float wet = TF::Clamp01 (c[kWetMix]);
    const int idx = TF::Trunc (TF::Clamp (c[kStepLength], 0.0f, 9.0f));
    float step = info->m_inverseTempo * 240.0f * step_lengths[idx] * rate;
    // A tempo of 0 (or none) gives no finite step: the step is held within
    // 1 .. 2^24 samples, so every read position stays a valid number.
    if (! (step >= 1.0f))
        step = step > 16777216.0f ? 16777216.0f : 1.0f;
    else if (step > 16777216.0f)
        step = 16777216.0f;
    m_repeat.Initialize ((stepIndex (c[kRepeatSteps]) + 1.0f) * step);
    m_highPass.Update (TF::PairBiquad::kHighPass, TF::Pow2 (c[kHPFFreq] + 1.0f) * invRate, 0.7f, 1.0f);
    m_lowPass.Update (TF::PairBiquad::kLowPass, TF::Pow2 (c[kLPFFreq] + 1.0f) * invRate, 0.7f, 1.0f);
    const float fb = c[kRepeatIn] * c[kRepeatRegen];
    const float gD = (1.0f - c[kRepeatMix]) * fb;
    const float gM = c[kRepeatMix] * fb;
    const float dry = 1.0f - wet, wetGain = 2.0f * wet;

    TapState& ts = m_taps;
    const float F0 = info->m_referenceFrequency;
    for (int t = 0; t < 4; ++t)
    {
        const float* tc = c + kTapBase + 7 * t;
        const float level = TF::Max (0.0f, TF::Pow2 (TF::Clamp (tc[kTapLevel], -10.0f, 10.0f)) - 0.016367754f) * tc[kTapIn];
        const float p = tc[kTapPan];
        m_tapLines[t].Initialize ((stepIndex (tc[kTapSteps]) + 1.0f) * step);
        const float B = 4.0f * tc[kTapBlend];
        for (int j = 0; j < 5; ++j)
            ts.w[j][t] = TF::Clamp (1.0f - std::fabs (B - static_cast<float> (j)), 0.0f, 1.0f);
        ts.F[t] = TF::Pow2Quartic (TF::Clamp (tc[kTapCutoff], -6.0f, 6.0f)) * F0;
        ts.r[t] = TF::Clamp (2.2f * tc[kTapRes], 0.2f, 2.2f);
        float x = TF::Clamp (1.41f * ts.F[t] * invRate, 0.0f, 0.46f);
        if (x > 0.5f)
            x -= 1.0f;
        if (x > 0.25f)
            x = 0.5f - x;
        if (x < -0.25f)
            x = -0.5f - x;
        const float s = 2.32f * x;
        const float y = 4.0f * 2.6f * (s - s * s * s);
        const float d = 2.0f - 2.0f * std::sqrt (ts.r[t]);
        ts.k[t] = d - d * y * y / 8.0f;
        ts.g[t] = TF::Clamp (y - d * y * y / 8.0f, 0.001f, 0.999f);
        ts.left[t] = level * (1.0f - p);
        ts.right[t] = level * p;
    }

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    const int N = TF::BlockSamples (info);
    DelayLine& rep = m_repeat;
    const std::int32_t rmask = rep.m_buffer1.m_mask;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        const float inL = in1[at], inR = in2[at];
        const float pos = static_cast<float> (rep.m_writeIndex) - rep.m_currentDelay;
        const float repL = TF::LinearRead (rep.m_buffer1.m_data, rmask, pos);
        const float repR = TF::LinearRead (rep.m_buffer2.m_data, rmask, pos);
        float dly[4];
        for (int t = 0; t < 4; ++t)
        {
            DelayLine& l = m_tapLines[t];
            l.m_currentDelay = l.m_targetDelay;
            l.m_writeIndex = (l.m_writeIndex + 1) & l.m_buffer1.m_mask;
            l.m_buffer1.m_data[l.m_writeIndex] = (t & 1) == 0 ? inL + repL : inR + repR;
            dly[t] = TF::LinearRead (l.m_buffer1.m_data, l.m_buffer1.m_mask, static_cast<float> (l.m_writeIndex) - l.m_currentDelay);
        }
        float tapsL = 0.0f, tapsR = 0.0f;
        for (int t = 0; t < 4; ++t)
        {
            const float u = 0.5f * dly[t];
            const float b = satTap (ts.bp[t]);
            ts.lp[t] += ts.g[t] * b;
            ts.hp[t] = satTap (satTap (u) - ts.lp[t] - ts.k[t] * b - satTap (b));
            ts.bp[t] = b + ts.g[t] * ts.hp[t];
            ts.u[t] = u;
            const float mix = ts.w[0][t] * u + ts.w[1][t] * ts.lp[t] + ts.w[2][t] * ts.bp[t] + ts.w[3][t] * ts.hp[t]
                              + ts.w[4][t] * (u - ts.bp[t]);
            const float y = satTap (mix);
            tapsL += ts.left[t] * y;
            tapsR += ts.right[t] * y;
        }
        double fL = static_cast<double> (gD * (inL + repL) + gM * tapsL);
        double fR = static_cast<double> (gD * (inR + repR) + gM * tapsR);
        m_highPass.Process (fL, fR);
        fL = static_cast<double> (static_cast<float> (fL));
        fR = static_cast<double> (static_cast<float> (fR));
        m_lowPass.Process (fL, fR);
        rep.m_currentDelay = rep.m_targetDelay;
        rep.m_writeIndex = (rep.m_writeIndex + 1) & rmask;
        rep.m_buffer1.m_data[rep.m_writeIndex] = static_cast<float> (fL);
        rep.m_buffer2.m_data[rep.m_writeIndex] = static_cast<float> (fR);
        out1[at] = inL * dry + tapsL * wetGain;
        out2[at] = inR * dry + tapsR * wetGain;
    }
}
} // namespace VDSP
