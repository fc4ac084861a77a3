#include "dsp/effects/VDelayTempo.h"

#include "dsp/effects/TimeFxMath.h"
#include "foundation/VCrypto.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

void TimeFx::Follower::Initialize (float attack, float release, float rate)
{
    m_rate = rate;
    m_inverseRate = 1.0f / rate;
    const float ta = TF::Pow2 (TF::Clamp (12.0f * attack - 9.0f, -126.0f, 126.0f));
    const float tr = TF::Pow2 (TF::Clamp (12.0f * release - 9.0f, -126.0f, 126.0f));
    m_attack = static_cast<float> (std::pow (0.01, 1.0 / (static_cast<double> (ta) * rate)));
    m_release = static_cast<float> (std::pow (0.01, 1.0 / (static_cast<double> (tr) * rate)));
}

void TempoDelayPorts::Init (SPortControlIn* c, int count, VConvertTimeBeat* timeConvert)
{
    using CH = ConvertHelpers;
    c[kTime] = SPortControlIn ("Time", "1/64 note", "1/64 note", "2 note", timeConvert, &c[kSync]);
    c[kSync] = SPortControlIn ("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor());
    c[kFeedback] = SPortControlIn ("Feedback", 0.5f, 0.0f, 1.5f, CH::sc_percentage);
    c[kSwing] = SPortControlIn ("Swing", 1.0f, -1.0f, 1.0f, CH::sc_percentage);
    c[kSumInput] = SPortControlIn ("SumInput", "Off", "Off", "On", CH::sc_switch);
    c[kLowCut] = SPortControlIn ("LowCut", "400Hz", "1Hz", "100KHz", CH::sc_frequency_log);
    c[kHighCut] = SPortControlIn ("HighCut", "4KHz", "1Hz", "100KHz", CH::sc_frequency_log);
    c[kWetMix] = SPortControlIn ("WetMix", 0.3f, 0.0f, 1.0f, CH::sc_percentage);
    if (count > kWidth)
        c[kWidth] = SPortControlIn ("Width", 1.0f, -1.0f, 1.0f, CH::sc_percentage);
    if (count > kAntiAlias)
    {
        c[kBaseTime] = SPortControlIn ("BaseTime", "1/64 note", "1/64 note", "2 note", timeConvert);
        c[kBits] = SPortControlIn ("Bits", 8.0f, 2.0f, 16.0f, CH::sc_double);
        c[kAntiAlias] = SPortControlIn ("AntiAlias", 0.5f, 0.0f, 1.0f, CH::sc_percentage);
    }
    // Time's text follows Sync even before the value is parsed again.
    c[kTime].SetModePtr (&c[kSync]);
}

namespace
{
    using P = TempoDelayPorts;

    /** What every delay derives from its ports once per block. */
    struct BlockLaw
    {
        float seconds;
        float cHi, cLo, gLo;
        float wetTarget, dryTarget;
        float swingA, swingB;
    };

    BlockLaw blockLaw (const float* c, float rate, float secondsPerBeat)
    {
        BlockLaw b;
        b.seconds = VConvertTimeBeat::ConvertToUnits (c[P::kTime], c[P::kSync], secondsPerBeat);
        const float fLo = TF::Max (0.0f, TF::Pow2 (c[P::kLowCut] + 1.0f));
        const float fHi = TF::Max (0.0f, TF::Pow2 (c[P::kHighCut] + 1.0f));
        b.cHi = 1.0f - std::exp (-6.2831855f * fHi / rate);
        b.cLo = 1.0f - std::exp (-6.2831855f * fLo / rate);
        b.gLo = std::exp (-6.2831855f * fLo / rate);
        const float w = c[P::kWetMix];
        b.dryTarget = TF::Clamp (2.0f - 2.0f * w, 0.0f, 1.0f);
        b.wetTarget = TF::Clamp (2.0f * w, 0.0f, 1.0f);
        const float s = c[P::kSwing];
        b.swingA = TF::Clamp (1.0f + s * 0.5f, 0.5f, 1.0f);
        b.swingB = TF::Clamp (1.0f - s * 0.5f, 0.5f, 1.0f);
        return b;
    }

    /** Delay target in samples, held within [2, max]; a new target restarts the glide. */
    void aimDelay (float seconds, float rate, float maxDelay, float& current, float& target, float& step)
    {
        const float t = TF::Clamp (seconds * rate, 2.0f, TF::Max (2.0f, maxDelay));
        if (t != target)
        {
            step = 1.0f - current / t;
            target = t;
        }
    }

    void glide (float& current, float target, float& step)
    {
        if (std::fabs (current - target) <= std::fabs (step))
        {
            current = target;
            step = 0.0f;
        }
        else
            current += step;
    }

    /** Copies the left ring into the right one and zeroes the rest of it. */
    void copyLeftToRight (VBufferPow2* b)
    {
        const std::int32_t n = b[0].m_size < b[1].m_size ? b[0].m_size : b[1].m_size;
        if (b[0].m_data == nullptr || b[1].m_data == nullptr)
            return;
        std::memcpy (b[1].m_data, b[0].m_data, sizeof (float) * static_cast<size_t> (n));
        if (b[1].m_size > n)
            std::memset (b[1].m_data + n, 0, sizeof (float) * static_cast<size_t> (b[1].m_size - n));
    }

    template <class Node>
    void readControls (const Node& node, int v, float* c)
    {
        for (int i = 0; i < Node::kControls; ++i)
            c[i] = TF::Value (node.m_ctl[i], v);
    }

    /** One biquad section on a channel pair; the input history carries the
        section's offset, whose sign flips every sample. */
    inline void section (VFilterEQCommonSingle& f, float& l, float& r)
    {
        const float yl = f.b0 * l + f.b1 * f.x1L + f.b2 * f.x2L - f.a1 * f.y1L - f.a2 * f.y2L;
        const float yr = f.b0 * r + f.b1 * f.x1R + f.b2 * f.x2R - f.a1 * f.y1R - f.a2 * f.y2R;
        f.x2L = f.x1L;
        f.y2L = f.y1L;
        f.x1L = l - f.denorm;
        f.y1L = yl;
        f.x2R = f.x1R;
        f.y2R = f.y1R;
        f.x1R = r - f.denorm;
        f.y1R = yr;
        f.denorm = -f.denorm;
        l = yl;
        r = yr;
    }

    void clearSection (VFilterEQCommonSingle& f)
    {
        f.x1L = f.x2L = f.x1R = f.x2R = 0.0f;
        f.y1L = f.y2L = f.y1R = f.y2R = 0.0f;
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS (VDelayStereo, VDSPNode)

VDelayStereo::VDelayStereo() : VDSPNodeTmpl (TheClass()) { TempoDelayPorts::Init (m_ctl, kControls, &m_timeConvert); }

VDelayStereo& VDelayStereo::operator= (const VDelayStereo& other)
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
        m_ctl[P::kTime].SetConvert (&m_timeConvert);
    }
    return *this;
}

const VDSPPortTable<VDelayStereo>& VDelayStereo::GetPortTable()
{
    static const auto table
        = VDSPPortTable<VDelayStereo>().In (&VDelayStereo::m_in).Out (&VDelayStereo::m_out).In (&VDelayStereo::m_ctl);
    return table;
}

void VDelayStereo::Voice::SetMaxDelay (float m)
{
    m_maxDelay = m;
    const std::int64_t n = static_cast<std::int64_t> (std::floor (static_cast<double> (m) + 1.0));
    for (auto& b : m_buffer)
        if (b.m_size != TF::Pow2AtLeast (n) || ! b.IsAllocated())
            b.SetSizeAtLeast (n);
    Reset();
}

void VDelayStereo::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    SetMaxDelay (8.0f * info->m_maxSampleRate);
    m_swingCoeff = 1.0f - std::exp (-12.566371f * info->m_inverseInternalSampleRate);
}

void VDelayStereo::Voice::Reset()
{
    for (auto& b : m_buffer)
        b.Clear();
    m_currentDelay = m_targetDelay = 5.0f;
    m_glideStep = 0.0f;
    m_highCut[0] = m_highCut[1] = m_lowCut[0] = m_lowCut[1] = 0.0f;
    m_wetGain = m_dryGain = 1.0f;
    m_feedbackGain = 0.0f;
    m_writeIndex = 0;
    m_swingA = m_swingB = 1.0f;
    m_sumWasOn = true;
}

void VDelayStereo::Voice::ProcessBuffer (const SongInfo* info)
{
    VDelayStereo& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_buffer[0].IsAllocated() || ! m_buffer[1].IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    readControls (node, v, c);
    const int N = TF::BlockSamples (info);
    const float xN = info->m_inverseBlockLength;
    const float rate = info->m_internalSampleRate;

    const float fbStep = (c[P::kFeedback] - m_feedbackGain) * xN;
    const BlockLaw b = blockLaw (c, rate, info->m_secondsPerQuarterNote);
    aimDelay (b.seconds, rate, m_maxDelay, m_currentDelay, m_targetDelay, m_glideStep);
    const float wetStep = (b.wetTarget - m_wetGain) * xN;
    const float dryStep = (b.dryTarget - m_dryGain) * xN;
    const float k = c[P::kWidth] * 0.5f + 0.5f;
    const bool sum = c[P::kSumInput] >= 0.5f;
    if (! sum && m_sumWasOn)
        copyLeftToRight (m_buffer);
    m_sumWasOn = sum;

    const bool moving = m_glideStep != 0.0f || std::fabs (m_swingA - b.swingA) > 0.01f || std::fabs (m_swingB - b.swingB) > 0.01f;
    const float g = m_antiDenormal;
    m_highCut[0] -= g;
    m_lowCut[0] -= g;
    if (! sum)
    {
        m_highCut[1] -= g;
        m_lowCut[1] -= g;
    }
    if (moving)
    {
        m_swingA -= g;
        m_swingB -= g;
    }
    m_antiDenormal = -g;

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    float* bl = m_buffer[0].m_data;
    float* br = m_buffer[1].m_data;
    const std::int32_t mask = m_buffer[0].m_mask;
    const float* tapBBuf = sum ? bl : br;

    const std::int32_t D = TF::Floor (m_currentDelay + 0.5f);
    const std::int32_t DA = TF::Floor (m_swingA * m_currentDelay + 0.5f);
    const std::int32_t DB = TF::Floor (m_swingB * m_currentDelay + 0.5f);
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        const float xL = in1[at], xR = in2[at];
        m_dryGain += dryStep;
        m_wetGain += wetStep;
        m_feedbackGain += fbStep;
        float yL, yR, tapA, tapB;
        if (moving)
        {
            glide (m_currentDelay, m_targetDelay, m_glideStep);
            m_swingA += (b.swingA - m_swingA) * m_swingCoeff;
            m_swingB += (b.swingB - m_swingB) * m_swingCoeff;
        }
        m_writeIndex = (m_writeIndex + 1) & mask;
        const float wf = static_cast<float> (m_writeIndex);
        const float d = m_currentDelay;
        if (moving)
        {
            yL = TF::LagrangeRead (bl, mask, wf - d);
            yR = sum ? 0.0f : TF::LagrangeRead (br, mask, wf - d);
        }
        else
        {
            yL = bl[(m_writeIndex - D) & mask];
            yR = sum ? 0.0f : br[(m_writeIndex - D) & mask];
        }
        if (sum)
        {
            const float x = m_feedbackGain * TF::Saturate (yL) + (xL + xR) * 0.5f;
            m_highCut[0] += (x - m_highCut[0]) * b.cHi;
            const float h = m_highCut[0] - m_lowCut[0];
            m_lowCut[0] += b.cLo * h;
            bl[m_writeIndex] = h * b.gLo;
        }
        else
        {
            const float ys[2] = { yL, yR };
            const float xs[2] = { xL, xR };
            float* bufs[2] = { bl, br };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = m_feedbackGain * TF::Saturate (ys[ch]) + xs[ch];
                m_highCut[ch] += (x - m_highCut[ch]) * b.cHi;
                const float h = m_highCut[ch] - m_lowCut[ch];
                m_lowCut[ch] += b.cLo * h;
                bufs[ch][m_writeIndex] = h * b.gLo;
            }
        }
        if (moving)
        {
            tapA = TF::LagrangeRead (bl, mask, wf - m_swingA * d);
            tapB = TF::LagrangeRead (tapBBuf, mask, wf - m_swingB * d);
        }
        else
        {
            tapA = bl[(m_writeIndex - DA) & mask];
            tapB = tapBBuf[(m_writeIndex - DB) & mask];
        }
        tapA *= m_wetGain;
        tapB *= m_wetGain;
        out1[at] = k * tapA + (1.0f - k) * tapB + m_dryGain * xL;
        out2[at] = (1.0f - k) * tapA + k * tapB + m_dryGain * xR;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VDelayMono, VDSPNode)

VDelayMono::VDelayMono() : VDSPNodeTmpl (TheClass()) { TempoDelayPorts::Init (m_ctl, kControls, &m_timeConvert); }

VDelayMono& VDelayMono::operator= (const VDelayMono& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in[0] = other.m_in[0];
        m_out[0] = other.m_out[0];
        for (int i = 0; i < kControls; ++i)
            m_ctl[i] = other.m_ctl[i];
        m_ctl[P::kTime].SetConvert (&m_timeConvert);
    }
    return *this;
}

const VDSPPortTable<VDelayMono>& VDelayMono::GetPortTable()
{
    static const auto table = VDSPPortTable<VDelayMono>().In (&VDelayMono::m_in).Out (&VDelayMono::m_out).In (&VDelayMono::m_ctl);
    return table;
}

void VDelayMono::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    m_maxDelay = 8.0f * info->m_maxSampleRate;
    const std::int64_t n = static_cast<std::int64_t> (std::floor (static_cast<double> (m_maxDelay) + 0.5));
    if (m_buffer.m_size != TF::Pow2AtLeast (n) || ! m_buffer.IsAllocated())
        m_buffer.SetSizeAtLeast (n);
    m_swingCoeff = 1.0f - std::exp (-12.566371f * info->m_inverseInternalSampleRate);
}

void VDelayMono::Voice::Reset()
{
    m_buffer.Clear();
    m_currentDelay = m_targetDelay = 5.0f;
    m_glideStep = 0.0f;
    m_highCut = m_lowCut = 0.0f;
    m_wetGain = m_dryGain = 1.0f;
    m_feedbackGain = 0.0f;
    m_writeIndex = 0;
    m_swing = 1.0f;
}

void VDelayMono::Voice::ProcessBuffer (const SongInfo* info)
{
    VDelayMono& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    if (info == nullptr || out1 == nullptr || ! m_buffer.IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    readControls (node, v, c);
    const int N = TF::BlockSamples (info);
    const float xN = info->m_inverseBlockLength;
    const float rate = info->m_internalSampleRate;

    const float fbStep = (c[P::kFeedback] - m_feedbackGain) * xN;
    const BlockLaw b = blockLaw (c, rate, info->m_secondsPerQuarterNote);
    aimDelay (b.seconds, rate, m_maxDelay, m_currentDelay, m_targetDelay, m_glideStep);
    const float wetStep = (b.wetTarget - m_wetGain) * xN;
    const float dryStep = (b.dryTarget - m_dryGain) * xN;
    const float swing = TF::Clamp (1.0f - std::fabs (c[P::kSwing]) * 0.5f, 0.5f, 1.0f);

    const bool moving = m_glideStep != 0.0f || std::fabs (m_swing - swing) > 0.01f;
    const float g = m_antiDenormal;
    m_highCut -= g;
    m_lowCut -= g;
    if (moving)
        m_swing -= g;
    m_antiDenormal = -g;

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const int stride = TF::Stride (node);
    float* buf = m_buffer.m_data;
    const std::int32_t mask = m_buffer.m_mask;
    const std::int32_t D = TF::Floor (m_currentDelay + 0.5f);
    const std::int32_t DA = TF::Floor (m_swing * m_currentDelay + 0.5f);
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        const float x0 = in1[at];
        m_dryGain += dryStep;
        m_wetGain += wetStep;
        m_feedbackGain += fbStep;
        if (moving)
        {
            glide (m_currentDelay, m_targetDelay, m_glideStep);
            m_swing += (swing - m_swing) * m_swingCoeff;
        }
        m_writeIndex = (m_writeIndex + 1) & mask;
        const float wf = static_cast<float> (m_writeIndex);
        const float d = m_currentDelay;
        const float y = moving ? TF::LagrangeRead (buf, mask, wf - d) : buf[(m_writeIndex - D) & mask];
        const float x = m_feedbackGain * TF::Saturate (y) + x0;
        m_highCut += (x - m_highCut) * b.cHi;
        const float h = m_highCut - m_lowCut;
        m_lowCut += b.cLo * h;
        buf[m_writeIndex] = h * b.gLo;
        const float tap = moving ? TF::LagrangeRead (buf, mask, wf - m_swing * d) : buf[(m_writeIndex - DA) & mask];
        out1[at] = tap * m_wetGain + m_dryGain * x0;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VDelayStereoDirty, VDSPNode)

VDelayStereoDirty::VDelayStereoDirty() : VDSPNodeTmpl (TheClass()) { TempoDelayPorts::Init (m_ctl, kControls, &m_timeConvert); }

VDelayStereoDirty& VDelayStereoDirty::operator= (const VDelayStereoDirty& other)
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
        m_ctl[P::kTime].SetConvert (&m_timeConvert);
        m_ctl[P::kBaseTime].SetConvert (&m_timeConvert);
    }
    return *this;
}

const VDSPPortTable<VDelayStereoDirty>& VDelayStereoDirty::GetPortTable()
{
    static const auto table = VDSPPortTable<VDelayStereoDirty>()
                                  .In (&VDelayStereoDirty::m_in)
                                  .Out (&VDelayStereoDirty::m_out)
                                  .In (&VDelayStereoDirty::m_ctl);
    return table;
}

VDelayStereoDirty::Voice::Voice()
{
    for (int s = 0; s < 5; ++s)
        for (VFilterEQCommonSingle* f : { &m_loopChain[s], &m_tapChain[s] })
        {
            f->type = -1;
            f->comp = 1.0f;
            f->denorm = 1e-8f;
        }
    VRand::seed (m_noise);
}

void VDelayStereoDirty::Voice::SetMaxDelay (float m)
{
    m_maxDelay = m;
    const std::int64_t n = static_cast<std::int64_t> (std::floor (static_cast<double> (m) + 1.0));
    for (auto& b : m_buffer)
        if (b.m_size != TF::Pow2AtLeast (n) || ! b.IsAllocated())
            b.SetSizeAtLeast (n);
    Reset();
}

void VDelayStereoDirty::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    SetMaxDelay (8.0f * info->m_maxSampleRate);
    m_swingCoeff = 1.0f - std::exp (-12.566371f * info->m_inverseInternalSampleRate);
}

void VDelayStereoDirty::Voice::Reset()
{
    for (auto& b : m_buffer)
        b.Clear();
    m_currentDelay = m_targetDelay = 5.0f;
    m_glideStep = 0.0f;
    m_highCut[0] = m_highCut[1] = m_lowCut[0] = m_lowCut[1] = 0.0f;
    m_wetGain = m_dryGain = 1.0f;
    m_feedbackGain = 0.0f;
    m_writeIndex = 0;
    m_swingA = m_swingB = 1.0f;
    m_sumWasOn = true;
    for (int s = 0; s < 5; ++s)
    {
        for (VFilterEQCommonSingle* f : { &m_loopChain[s], &m_tapChain[s] })
        {
            clearSection (*f);
        }
    }
    m_loopFollower.m_level = m_tapFollower.m_level = 0.0f;
    m_clockPhase = 0.0f;
    m_clockIncrement = 0.0001f;
    VRand::seed (m_noise);
}

namespace
{
    /** Smooth quantiser: a staircase of L levels with a ripple and noise. */
    inline float quantise (float x, float e, float r, float L, float invL)
    {
        const float u = L * x;
        float f = u - std::floor (u);
        if (f > 0.5f)
            f -= 1.0f;
        if (f > 0.25f)
            f = 0.5f - f;
        if (f < -0.25f)
            f = -0.5f - f;
        const float t = 2.32f * f;
        const float s = (t - t * t * t) * 2.6f * 0.25f;
        return (1.0f - invL) * x + invL * (4.0f * e * r + s);
    }

    inline float unitDraw (std::uint32_t& s) { return TF::Draw (s) * 0.5f + 0.5f; }
} // namespace

void VDelayStereoDirty::Voice::ProcessBuffer (const SongInfo* info)
{
    VDelayStereoDirty& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_buffer[0].IsAllocated() || ! m_buffer[1].IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    readControls (node, v, c);
    const int N = TF::BlockSamples (info);
    const float xN = info->m_inverseBlockLength;
    const float rate = info->m_internalSampleRate;
    const float invRate = info->m_inverseInternalSampleRate;

    const float fbStep = (c[P::kFeedback] - m_feedbackGain) * xN;
    const BlockLaw b = blockLaw (c, rate, info->m_secondsPerQuarterNote);
    aimDelay (b.seconds, rate, m_maxDelay, m_currentDelay, m_targetDelay, m_glideStep);
    const float wetStep = (b.wetTarget - m_wetGain) * xN;
    const float dryStep = (b.dryTarget - m_dryGain) * xN;
    const bool sum = c[P::kSumInput] >= 0.5f;
    if (! sum && m_sumWasOn)
        copyLeftToRight (m_buffer);
    m_sumWasOn = sum;

    const float Tb = VConvertTimeBeat::ConvertToUnits (c[P::kBaseTime], c[P::kSync], info->m_secondsPerQuarterNote);
    const float Rd = TF::Clamp (8000.0f * Tb / b.seconds, 0.0f, 20000.0f);
    const float a = 1.3f - c[P::kAntiAlias];
    const float L = static_cast<float> (std::exp2 (static_cast<double> (TF::Clamp (c[P::kBits], -126.0f, 126.0f))));
    const float invL = 1.0f / L;
    for (int s = 0; s < 5; ++s)
    {
        const int type = s < 2 ? 3 : 6;
        const float f = (s < 2 ? a : 0.85f) * Rd * invRate;
        m_loopChain[s].SetCoeffs (type, f, 0.707f, 0.0f);
        m_tapChain[s].SetCoeffs (type, f, 0.707f, 0.0f);
    }
    m_loopFollower.Initialize (0.3f, 0.4f, rate);
    m_tapFollower.Initialize (0.3f, 0.4f, rate);

    const float i0 = TF::Max (1e-8f, m_clockIncrement);
    const float incStep = (Rd * invRate - m_clockIncrement) * info->m_inverseWholeBlockLength;
    const float W = 4.0f * i0, Pc = 1.0f / W, K = 1.0f - Pc;
    const float k = c[P::kWidth] * 0.5f + 0.5f;

    const float g = m_antiDenormal;
    for (int ch = 0; ch < 2; ++ch)
    {
        m_highCut[ch] -= g;
        m_lowCut[ch] -= g;
    }
    m_swingA -= g;
    m_swingB -= g;
    m_antiDenormal = -g;

    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    float* bufs[2] = { m_buffer[0].m_data, m_buffer[1].m_data };
    const std::int32_t mask = m_buffer[0].m_mask;
    std::uint32_t noise = m_noise;
    float phase = m_clockPhase, inc = m_clockIncrement;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        const float xs[2] = { in1[at], in2[at] };
        m_dryGain += dryStep;
        m_wetGain += wetStep;
        m_feedbackGain += fbStep;
        glide (m_currentDelay, m_targetDelay, m_glideStep);
        m_swingA += (b.swingA - m_swingA) * m_swingCoeff;
        m_swingB += (b.swingB - m_swingB) * m_swingCoeff;
        m_writeIndex = (m_writeIndex + 1) & mask;
        const float wf = static_cast<float> (m_writeIndex);
        const float d = m_currentDelay;

        float sL = TF::Saturate (TF::LagrangeRead (bufs[0], mask, wf - d));
        float sR = TF::Saturate (TF::LagrangeRead (bufs[1], mask, wf - d));

        const float tri = phase <= 0.5f ? phase : 1.0f - phase;
        const float tr = 4.0f * (tri - 0.25f);
        const float cu = TF::Max (0.0f, Pc * tr + K);
        const float cd = TF::Min (0.0f, Pc * tr - K);
        const float ck = 4.0f * (tr - W * cu * cu + W * cd * cd);
        phase += inc;
        if (phase > 1.0f)
            phase -= 1.0f;

        const float eLoop = m_loopFollower.Step (std::fabs (sL) + std::fabs (sR));
        inc += incStep;
        const float r1 = unitDraw (noise), r2 = unitDraw (noise);
        float pL = quantise (sL, eLoop, r1, L, invL), pR = quantise (sR, eLoop, r2, L, invL);
        section (m_loopChain[0], pL, pR);
        section (m_loopChain[1], pL, pR);
        float hL = pL, hR = pR;
        for (int s = 2; s < 5; ++s)
            section (m_loopChain[s], hL, hR);
        const float z[2] = { pL + ck * hL, pR + ck * hR };

        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = m_feedbackGain * z[ch] + xs[ch];
            m_highCut[ch] += (x - m_highCut[ch]) * b.cHi;
            const float h = m_highCut[ch] - m_lowCut[ch];
            m_lowCut[ch] += b.cLo * h;
            bufs[ch][m_writeIndex] = h * b.gLo;
        }
        const float tapA = TF::LagrangeRead (bufs[0], mask, wf - m_swingA * d);
        const float tapB = TF::LagrangeRead (bufs[1], mask, wf - m_swingB * d);
        const float eTap = m_tapFollower.Step (std::fabs (tapA) + std::fabs (tapB));
        const float r3 = unitDraw (noise), r4 = unitDraw (noise);
        float qA = quantise (tapA, eTap, r3, L, invL), qB = quantise (tapB, eTap, r4, L, invL);
        section (m_tapChain[0], qA, qB);
        section (m_tapChain[1], qA, qB);
        float hA = qA, hB = qB;
        for (int s = 2; s < 5; ++s)
            section (m_tapChain[s], hA, hB);
        const float zA = (qA + ck * hA) * m_wetGain;
        const float zB = (qB + ck * hB) * m_wetGain;
        out1[at] = k * zA + (1.0f - k) * zB + m_dryGain * xs[0];
        out2[at] = (1.0f - k) * zA + k * zB + m_dryGain * xs[1];
    }
    m_noise = noise;
    m_clockPhase = phase;
    m_clockIncrement = inc;
}
} // namespace VDSP
