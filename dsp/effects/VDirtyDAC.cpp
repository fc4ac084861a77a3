#include "dsp/effects/VDirtyDAC.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;

    /** One stage on channel c (0 left, 1 right); the offset flips once per sample elsewhere. */
    float runStage (VFilterEQCommonSingle& s, int c, float x)
    {
        float& x1 = c == 0 ? s.x1L : s.x1R;
        float& x2 = c == 0 ? s.x2L : s.x2R;
        float& y1 = c == 0 ? s.y1L : s.y1R;
        float& y2 = c == 0 ? s.y2L : s.y2R;
        const float y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1;
        x1 = x - s.denorm;
        y2 = y1;
        y1 = y;
        return y;
    }

    float noiseValue (std::uint32_t q)
    {
        const std::uint32_t bits = (q >> 9) | 0x40000000u;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return (f - 3.0f) * 0.5f + 0.5f;
    }
} // namespace

V_IMPLEMENT_CLASS (VDirtyDAC, VDSPNode)

VDirtyDAC::VDirtyDAC() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kFrequency] = SPortControlIn ("Frequency", "5000 Hz", "1000 Hz", "10000 Hz", sc_frequency);
    m_ctl[kAntiAlias] = SPortControlIn ("AntiAlias", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kBits] = SPortControlIn ("Bits", 8.0f, 6.0f, 16.0f, sc_double);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage);
}

VDirtyDAC& VDirtyDAC::operator= (const VDirtyDAC& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int c = 0; c < 2; ++c)
        {
            m_in[c] = other.m_in[c];
            m_out[c] = other.m_out[c];
        }
        for (int k = 0; k < kControls; ++k)
            m_ctl[k] = other.m_ctl[k];
    }
    return *this;
}

const VDSPPortTable<VDirtyDAC>& VDirtyDAC::GetPortTable()
{
    static const auto table = VDSPPortTable<VDirtyDAC>().In (&VDirtyDAC::m_in).Out (&VDirtyDAC::m_out).In (&VDirtyDAC::m_ctl);
    return table;
}

void VDirtyDAC::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
    {
        voices[i].noise = kSeed;
        for (auto& s : voices[i].stages)
        {
            s.type = -1; // no design yet: the first block designs every stage
            s.comp = 1.0f;
            s.denorm = 1e-8f;
        }
    }
}

void VDirtyDAC::Voice::Reset()
{
    for (auto& s : stages)
        s.x1L = s.x2L = s.x1R = s.x2R = s.y1L = s.y2L = s.y1R = s.y2R = 0.0f;
    level.m_state = 0.0f;
    noise = kSeed;
    phase = 0.0f;
    step = 1e-4f;
}

void VDirtyDAC::Voice::ProcessBuffer (const SongInfo* info)
{
    VDirtyDAC& node = *m_node;
    const int v = m_voiceIndex;
    const SPortControlIn* ctl = node.m_ctl;
    const float T = info->m_inverseInternalSampleRate;
    const float rate = info->m_internalSampleRate;
    const float F = ctl[kFrequency].GetVoiceValue (v);
    const float a = ctl[kAntiAlias].GetVoiceValue (v);
    const float b = ctl[kBits].GetVoiceValue (v);
    float u = ctl[kWetMix].GetVoiceValue (v);
    u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
    const float H = std::exp2 (b);
    const float B = 1.0f / H;

    const float lowPass = (1.5f - a) * F * T;
    const float highPass = 0.7f * F * T;
    stages[0].SetCoeffs (VFilterEQCommonSingle::kLowPass, lowPass, 0.707f, 0.0f);
    stages[1].SetCoeffs (VFilterEQCommonSingle::kLowPass, lowPass, 0.707f, 0.0f);
    for (int k = 2; k < 5; ++k)
        stages[k].SetCoeffs (VFilterEQCommonSingle::kHighPass, highPass, 0.707f, 0.0f);

    const float delta = (F * T - step) * info->m_inverseWholeBlockLength;
    float running = step > 1e-8f ? step : 1e-8f;
    const float W = 4.0f * running;
    const float A = (W - 1.0f) / W;
    level.Initialize (0.3f, 0.4f, rate);

    const int n = EM::BlockSamples (info);
    if (n < 1)
        return;
    const float* in[2] = { EM::InputOrSilence (node.m_in[0], info), EM::InputOrSilence (node.m_in[1], info) };
    float* out[2] = { node.m_out[0].m_buffer, node.m_out[1].m_buffer };
    if (in[0] == nullptr || in[1] == nullptr || out[0] == nullptr || out[1] == nullptr)
        return;
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    float p = phase, lev = level.m_state;
    std::uint32_t q = noise;
    for (int i = 0; i < n; ++i)
    {
        const size_t at = i * stride + v;
        const float r = p <= 0.5f ? p : 1.0f - p;
        const float t = 4.0f * (r - 0.25f);
        const float k = t / W;
        const float hi = A + k > 0.0f ? A + k : 0.0f;
        const float lo = k - A < 0.0f ? k - A : 0.0f;
        const float tri = t - W * hi * hi + W * lo * lo;

        float vv[2];
        for (int c = 0; c < 2; ++c)
        {
            const float x = EM::Finite (in[c][at]); // a bad sample never reaches a stage
            const float j = runStage (stages[1], c, runStage (stages[0], c, x));
            const float h = runStage (stages[4], c, runStage (stages[3], c, runStage (stages[2], c, j)));
            vv[c] = j + 4.0f * tri * h;
        }
        for (auto& s : stages)
            s.denorm = -s.denorm;

        const float e = std::fabs (vv[0]) + std::fabs (vv[1]);
        const float g = lev < e ? level.m_attackCoeff : (lev > e ? level.m_releaseCoeff : 0.0f);
        lev = e + g * (lev - e);

        p += running;
        if (p > 1.0f || p < 0.0f)
            p -= std::floor (p); // a negative (modulated) frequency wraps as well
        running += delta;

        float nu[2];
        for (int c = 0; c < 2; ++c)
        {
            nu[c] = noiseValue (q);
            q = 196314163u * q + 907633515u;
        }
        for (int c = 0; c < 2; ++c)
        {
            const float hv = H * vv[c];
            float phi = hv - std::floor (hv);
            if (phi > 0.5f)
                phi -= 1.0f;
            if (phi > 0.25f)
                phi -= 2.0f * (phi - 0.25f);
            if (phi < -0.25f)
                phi -= 2.0f * (phi + 0.25f);
            const float z = 2.32f * phi;
            const float ripple = (z - z * z * z) * 2.6f * 0.25f;
            const float wet = (nu[c] * 4.0f * lev + ripple) * B + (1.0f - B) * vv[c];
            out[c][at] = u * wet + (1.0f - u) * in[c][at];
        }
    }
    phase = p;
    step = running;
    level.m_state = lev;
    noise = q;
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kDirtyDACClasses[] = { &VDirtyDAC::TheClass };

    int registerDirtyDAC() { return RegisterClassList (kDirtyDACClasses, 1); }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerDirtyDAC);
} // namespace

int RegisterDirtyDACClasses() { return registerDirtyDAC(); }
} // namespace VDSP
