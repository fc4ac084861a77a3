#include "dsp/effects/VMorvantixReverb.h"

#include "dsp/effects/TimeFxMath.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    // Early tap times in seconds (sample counts at 44.1 kHz).
    const float kTapLeft[EarlyReflector::kTaps] = { 1000.0f / 44100.0f, 1580.0f / 44100.0f, 1750.0f / 44100.0f,
                                                    1930.0f / 44100.0f, 2000.0f / 44100.0f, 2180.0f / 44100.0f,
                                                    2150.0f / 44100.0f, 2280.0f / 44100.0f, 2240.0f / 44100.0f,
                                                    2340.0f / 44100.0f, 2275.0f / 44100.0f, 2380.0f / 44100.0f,
                                                    2320.0f / 44100.0f, 2415.0f / 44100.0f, 2345.0f / 44100.0f,
                                                    2432.0f / 44100.0f };
    const float kTapRight[EarlyReflector::kTaps] = { 1080.0f / 44100.0f, 1500.0f / 44100.0f, 1830.0f / 44100.0f,
                                                     1850.0f / 44100.0f, 2080.0f / 44100.0f, 2100.0f / 44100.0f,
                                                     2230.0f / 44100.0f, 2200.0f / 44100.0f, 2320.0f / 44100.0f,
                                                     2260.0f / 44100.0f, 2355.0f / 44100.0f, 2300.0f / 44100.0f,
                                                     2400.0f / 44100.0f, 2335.0f / 44100.0f, 2425.0f / 44100.0f,
                                                     2352.0f / 44100.0f };
    // Diffuser delays in samples (stage 1, stage 2), not scaled with the rate.
    const std::int32_t kDiffuserDelays[4][2] = { { 125, 188 }, { 247, 371 }, { 125, 188 }, { 247, 371 } };
    // Length factors of the four all-pass delays of the late core.
    const float kCoreFactors[4] = { 5.5f, 8.0f, 6.0f, 7.5f };
} // namespace

//==============================================================================
void EarlyReflector::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    SampleRateUser::SetSampleRate (sampleRate, secondRate, factor);
    SetMaxDelayTime (static_cast<int> (10.0f * sampleRate));
}

void EarlyReflector::SetMaxDelayTime (int samples)
{
    m_left.SetSizeAtLeast (samples);
    m_right.SetSizeAtLeast (samples);
    m_writeIndex = 0;
    m_lastLeft = m_lastRight = 0.0f;
}

void EarlyReflector::Process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, float x)
{
    float dL[kTaps], dR[kTaps], dG[kTaps];
    for (int j = 0; j < kTaps; ++j)
    {
        dL[j] = (m_targetDelayLeft[j] - m_delayLeft[j]) * x;
        dR[j] = (m_targetDelayRight[j] - m_delayRight[j]) * x;
        dG[j] = (m_targetGain[j] - m_gain[j]) * x;
    }
    const float dF = (m_targetFeedback - m_feedback) * x;
    const std::int32_t mL = m_left.m_mask, mR = m_right.m_mask;
    float* bl = m_left.m_data;
    float* br = m_right.m_data;
    for (unsigned i = 0; i < n; ++i)
    {
        m_feedback += dF;
        m_writeIndex = (m_writeIndex + 1) & mL;
        const std::int32_t w = m_writeIndex;
        bl[w] = m_feedback * m_lastLeft + inL[i];
        br[w & mR] = m_feedback * m_lastRight + inR[i];
        const float wf = static_cast<float> (w);
        float aL = 0.0f, aR = 0.0f;
        for (int j = 0; j < kTaps; ++j)
        {
            m_delayLeft[j] += dL[j];
            m_delayRight[j] += dR[j];
            m_gain[j] += dG[j];
            aR += m_gain[j] * br[TF::Trunc (wf - m_delayRight[j]) & mR];
            aL += m_gain[j] * bl[TF::Trunc (wf - m_delayLeft[j]) & mL];
        }
        outL[i] = 0.8f * aL + 0.2f * aR;
        outR[i] = 0.8f * aR + 0.2f * aL;
        m_lastLeft = outL[i];
        m_lastRight = outR[i];
    }
}

//==============================================================================
void DualAPFilter::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    SampleRateUser::SetSampleRate (sampleRate, secondRate, factor);
}

void DualAPFilter::SetMaxDelayTime (int n)
{
    m_buffer1.SetSizeAtLeast (n);
    m_buffer2.SetSizeAtLeast (static_cast<std::int64_t> (std::ceil (1.5 * static_cast<double> (n))));
    m_index1 = m_index2 = 0;
}

void DualAPFilter::Process (const float* in, float* out, unsigned n)
{
    const std::int32_t m1 = m_buffer1.m_mask, m2 = m_buffer2.m_mask;
    float* b1 = m_buffer1.m_data;
    float* b2 = m_buffer2.m_data;
    const float g = m_g;
    for (unsigned i = 0; i < n; ++i)
    {
        const float h = 0.5f * in[i];
        const float y1 = b1[(m_index1 - m_delay1) & m1] - g * h;
        b1[m_index1 & m1] = h + g * y1;
        const float y2 = b2[(m_index2 - m_delay2) & m2] - g * y1;
        b2[m_index2 & m2] = y1 + g * y2;
        out[i] = y2 + h;
        m_index1 = (m_index1 + 1) & m1;
        m_index2 = (m_index2 + 1) & m2;
    }
}

//==============================================================================
void TolverbCore::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    SampleRateUser::SetSampleRate (sampleRate, secondRate, factor);
    for (auto& a : m_apd)
        a.SetSampleRate (sampleRate, secondRate, factor);
    for (ShelvingFilter* s : { &m_lowShelfA, &m_lowShelfB, &m_highShelfA, &m_highShelfB })
        s->SetSampleRate (sampleRate, secondRate, factor);
    m_highShelfA.Initialize (1000.0f, -2.0f, true, true);
    m_highShelfB.Initialize (1000.0f, -2.0f, true, true);
    m_lowShelfA.Initialize (30.0f, -2.0f, false, true);
    m_lowShelfB.Initialize (30.0f, -2.0f, false, true);
    const int m = static_cast<int> (sampleRate);
    for (auto& a : m_apd)
        a.SetMaxDelayTime (m, m, m);
    m_sizeCache = 0.01f;
}

void TolverbCore::ClearTails()
{
    for (auto& a : m_apd)
    {
        a.m_stage1.m_buffer.Clear();
        a.m_stage2.m_buffer.Clear();
        a.m_stage1.m_writeIndex = a.m_stage2.m_writeIndex = 0;
        a.m_line.ClearDelay();
    }
    m_highShelfA.Initialize (1000.0f, -2.0f, true, true);
    m_highShelfB.Initialize (1000.0f, -2.0f, true, true);
    m_lowShelfA.Initialize (30.0f, -2.0f, false, true);
    m_lowShelfB.Initialize (30.0f, -2.0f, false, true);
    m_sizeCache = 0.01f;
}

void TolverbCore::Initialize (float size, float decay, float dampGain, float dampFreq, float g)
{
    m_targetDecay = decay;
    const float s = size * 270.0f + 30.0f;
    if (! (std::fabs (m_sizeCache - s) < 1e-6f && std::fabs (m_coefficientCache - g) < 1e-6f))
    {
        m_sizeCache = s;
        m_coefficientCache = g;
        const float r = m_sampleRate / 44100.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float f = kCoreFactors[k];
            const int l1 = TF::RoundHalfAway ((s * f) * r);
            const int l2 = TF::RoundHalfAway (((1.3f * s) * f) * r);
            const int l3 = TF::RoundHalfAway (((1.6f * s) * f) * r);
            m_apd[k].Initialize (l1, l2, l3, g);
        }
    }
    m_highShelfA.Initialize (dampFreq * dampFreq * 19500.0f + 500.0f, dampGain * 22.0f - 24.0f, true, false);
    m_highShelfB.Initialize (dampFreq * dampFreq * 19500.0f + 500.0f, dampGain * 22.0f - 24.0f, true, false);
    m_lowShelfA.Initialize (30.0f, -2.0f, false, true);
    m_lowShelfB.Initialize (30.0f, -2.0f, false, true);
}

void TolverbCore::Process (const float* inL, const float* inR, float* tap1, float* tap2, float* tap3, float* tap4, unsigned n,
                           float x)
{
    const float dDecay = (m_targetDecay - m_decay) * x;
    for (auto& a : m_apd)
        a.UpdateDelayTime (n, x);
    for (unsigned i = 0; i < n; ++i)
    {
        m_decay += dDecay;
        const float m = (inL[i] + inR[i]) * 0.5f;
        tap1[i] = m_apd[0].Process (m + m_feedbackSample);
        tap2[i] = m_apd[1].Process (tap1[i]);
        const float q = m_lowShelfA.Process (m_highShelfA.Process (tap2[i]));
        tap3[i] = m_apd[2].Process (m + m_decay * q);
        tap4[i] = m_apd[3].Process (tap3[i]);
        m_feedbackSample = m_decay * m_lowShelfB.Process (m_highShelfB.Process (tap4[i]));
    }
}

//==============================================================================
MorvantixReverb::MorvantixReverb()
{
    m_lateLevel.Reset (0.0f);
    m_earlyLevel.Reset (0.0f);
}

void MorvantixReverb::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    m_core.SetSampleRate (sampleRate, secondRate, factor);
    for (auto& d : m_diffuser)
        d.SetSampleRate (sampleRate, secondRate, factor);
    m_early.SetSampleRate (sampleRate, secondRate, factor);
    for (auto& d : m_diffuser)
        d.SetMaxDelayTime (static_cast<int> (sampleRate));
}

void MorvantixReverb::ClearTails()
{
    m_core.ClearTails();
    m_early.m_left.Clear();
    m_early.m_right.Clear();
    m_early.m_writeIndex = 0;
    m_early.m_lastLeft = m_early.m_lastRight = 0.0f;
    for (auto& d : m_diffuser)
    {
        d.m_buffer1.Clear();
        d.m_buffer2.Clear();
        d.m_index1 = d.m_index2 = 0;
    }
}

void MorvantixReverb::SetBlockSize (unsigned n)
{
    for (auto& a : m_core.m_apd)
        a.SetBlockSize (n);
    m_lateLevel.SetBlockSize (n);
    m_earlyLevel.SetBlockSize (n);
    for (auto& w : m_work)
        w.init_aligned (static_cast<int> (n), 0.0f);
    m_blockSize = n;
}

void MorvantixReverb::Initialize (float size, float decay, float density, float dampGain, float dampFreq, float inputGain,
                                  float outputGain, float predelay, float earlyGain, float lateGain)
{
    const float fs = m_early.m_sampleRate;
    m_g = density * 0.39999998f + 0.3f;
    const float gi = 1.5835f * inputGain, go = 1.5835f * outputGain;
    m_inputGain.m_target = 2.0f * gi * gi * gi;
    m_outputGain.m_target = 2.0f * go * go * go;
    m_core.Initialize (size, decay * decay, dampGain, dampFreq, m_g);
    m_early.m_targetFeedback = decay * 0.5f;
    const float P = (predelay * predelay * 119.9f + 0.1f) * 0.001f * fs;
    const float spread = size * 9.5f + 0.5f;
    for (int j = 0; j < EarlyReflector::kTaps; ++j)
    {
        m_early.m_targetDelayLeft[j] = (fs * kTapLeft[j]) * spread + P;
        m_early.m_targetDelayRight[j] = (fs * kTapRight[j]) * spread + P;
        m_early.m_targetGain[j] = TF::Clamp (0.5f * (1.0f - m_early.m_targetDelayLeft[j] / fs) + 0.5f * decay, 0.0f, 1.0f) * 0.0625f;
    }
    for (int k = 0; k < 4; ++k)
    {
        m_diffuser[k].m_delay1 = kDiffuserDelays[k][0];
        m_diffuser[k].m_delay2 = kDiffuserDelays[k][1];
        m_diffuser[k].m_g = m_g;
    }
    m_lateLevel.SetNextTargetValue (lateGain);
    m_earlyLevel.SetNextTargetValue (earlyGain);
}

void MorvantixReverb::Process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, float x)
{
    if (n > m_blockSize)
        n = m_blockSize;
    float* W[12];
    for (int k = 0; k < 12; ++k)
        W[k] = m_work[k].Data();
    m_inputGain.Apply (W[0], inL, W[1], inR, n);
    m_saturator.Process (W[0], W[1], W[0], W[1], n);
    m_early.Process (W[0], W[1], W[2], W[3], n, x);
    m_diffuser[0].Process (W[0], W[8], n);
    m_diffuser[1].Process (W[8], W[10], n);
    m_diffuser[2].Process (W[1], W[9], n);
    m_diffuser[3].Process (W[9], W[11], n);
    m_core.Process (W[10], W[11], W[4], W[5], W[6], W[7], n, x);
    const float* late = m_lateLevel.Process (n, x);
    const float* early = m_earlyLevel.Process (n, x);
    for (unsigned i = 0; i < n; ++i)
    {
        outL[i] = W[2][i] * early[i] + (W[4][i] + W[6][i] + W[5][i] + W[10][i]) * late[i];
        outR[i] = W[3][i] * early[i] + (W[4][i] + W[6][i] + W[7][i] + W[11][i]) * late[i];
    }
    m_outputGain.Apply (outL, outL, outR, outR, n);
    m_saturator.Process (outL, outR, outL, outR, n);
}

//==============================================================================
V_IMPLEMENT_CLASS (VDSPMorvantixReverb, VDSPNode)

VDSPMorvantixReverb::VDSPMorvantixReverb() : VDSPNodeTmpl (TheClass())
{
    static const char* const kNames[kControls] = { "WetMix",       "Room Size",   "Decay",    "Density",
                                                   "Damping Gain", "Damping Freq", "Input Gain", "Output Gain",
                                                   "Predelay",     "Early Gain",  "Late Gain" };
    for (int i = 0; i < kControls; ++i)
        m_ctl[i] = SPortControlIn (kNames[i], 0.5f, 0.0f, 1.0f, sc_percentage);
}

VDSPMorvantixReverb& VDSPMorvantixReverb::operator= (const VDSPMorvantixReverb& other)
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

const VDSPPortTable<VDSPMorvantixReverb>& VDSPMorvantixReverb::GetPortTable()
{
    static const auto table = VDSPPortTable<VDSPMorvantixReverb>()
                                  .In (&VDSPMorvantixReverb::m_in)
                                  .Out (&VDSPMorvantixReverb::m_out)
                                  .In (&VDSPMorvantixReverb::m_ctl);
    return table;
}

void VDSPMorvantixReverb::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const int n = info->m_blockLengthMax;
    m_engine.SetBlockSize (static_cast<unsigned> (n));
    m_engine.SetSampleRate (info->m_internalSampleRate, info->m_internalSampleRate, 1);
    // Two more block-length buffers hold a poly voice's gathered input.
    m_wetLeft.init (2 * n, 0.0f);
    m_wetRight.init (2 * n, 0.0f);
}

void VDSPMorvantixReverb::Voice::Reset()
{
    // The preparation's work at the same rate and block size: every tail is
    // cleared, nothing is allocated.
    m_engine.ClearTails();
    m_lastWetMix = 0.0f;
}

void VDSPMorvantixReverb::Voice::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr)
        return;
    VDSPMorvantixReverb& node = *m_node;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    // The engine's laws hold for 0..1; beyond that "Decay" would raise the
    // late loop gain above 1, so every engine control is held in range.
    float e[kControls];
    for (int i = 1; i < kControls; ++i)
        e[i] = TF::Clamp01 (c[i]);
    m_engine.Initialize (e[kRoomSize], e[kDecay], e[kDensity], e[kDampingGain], e[kDampingFreq], e[kInputGain],
                         e[kOutputGain], e[kPredelay], e[kEarlyGain], e[kLateGain]);
    const float W = c[kWetMix];
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    const int n = TF::BlockSamples (info);
    const int maxN = info->m_blockLengthMax;
    if (out1 == nullptr || out2 == nullptr || m_wetLeft.Count() < 2 * n || m_engine.m_blockSize < static_cast<unsigned> (n))
    {
        m_lastWetMix = W;
        return;
    }
    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::InputOrSilence (node.m_in[1], info);
    const int stride = TF::Stride (node);
    float* wetL = m_wetLeft.Data();
    float* wetR = m_wetRight.Data();
    const float* srcL = in1;
    const float* srcR = in2;
    if (stride != 1)
    {
        float* gL = wetL + maxN;
        float* gR = wetR + maxN;
        for (int i = 0; i < n; ++i)
        {
            gL[i] = in1[i * stride + v];
            gR[i] = in2[i * stride + v];
        }
        srcL = gL;
        srcR = gR;
    }
    m_engine.Process (srcL, srcR, wetL, wetR, static_cast<unsigned> (n), info->m_inverseBlockLength);
    for (int i = 0; i < n; ++i)
    {
        const int k = i * stride + v;
        const float l = in1[k], r = in2[k];
        out1[k] = l * (1.0f - W) + wetL[i] * W;
        out2[k] = r * (1.0f - W) + wetR[i] * W;
    }
    m_lastWetMix = W;
}
} // namespace VDSP
