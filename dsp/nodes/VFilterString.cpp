#include "dsp/nodes/VFilterString.h"

#include "dsp/nodes/ResonatorLibrary.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeArray.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "dsp/support/VAnalog.h"
#include "foundation/VCrypto.h"

#include <cfenv>
#include <cmath>
#include <complex>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    float clampf (float x, float lo, float hi) { return x > hi ? hi : (x >= lo ? x : lo); } // NaN gives lo

    /** 2^x: n = floor(x - 0.5), f = x - n in [0.5, 1.5), the cubic in f
        scaled by 2^n through the exponent field. x must lie in -126..126. */
    float pow2 (float x)
    {
        const float n = std::floor (x - 0.5f);
        const float f = x - n;
        const float p = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &p, sizeof (bits));
        bits += static_cast<std::uint32_t> (static_cast<std::int32_t> (n)) << 23;
        float r;
        std::memcpy (&r, &bits, sizeof (r));
        return r;
    }

    /** x + x^3 (|x| / 432 - 1/36): +-3 at +-6 with slope 0 there. */
    float shape (float x) { return x + x * x * x * (0.0023148148f * std::fabs (x) - 0.027777778f); }

    /** The diode-limiter curve at b, interpolated between table entries. */
    float diodeLimit (float b)
    {
        const float x = 32.0f * b;
        // floor of the clamped value by truncation (exact within +-1022, and
        // the same under every rounding mode), no library call per sample
        const float c = clampf (x, -1022.0f, 1022.0f);
        int k = static_cast<int> (c);
        k -= static_cast<float> (k) > c ? 1 : 0;
        const float m = static_cast<float> (k);
        const int i = k + 1024;
        const float t0 = VAnalog::ms_diodelim_tab[i];
        const float t1 = VAnalog::ms_diodelim_tab[i + 1];
        return t0 + (t1 - t0) * (x - m);
    }
} // namespace

//==============================================================================
void StringFilterVars::Clear()
{
    std::memset (lp, 0, sizeof (lp));
    std::memset (hp, 0, sizeof (hp));
    std::memset (b, 0, sizeof (b));
    std::memset (g, 0, sizeof (g));
    std::memset (q, 0, sizeof (q));
    std::memset (gains, 0, sizeof (gains));
    std::memset (ePrev, 0, sizeof (ePrev));
    std::memset (y, 0, sizeof (y));
    carry = 0.0f;
    notch = 0;
}

void StringFilterVars::Set (const float* freqs, const float* res, const float* amps, float period, float, bool notchMode)
{
    float gk[4], sg[4], sq[4];
    for (int k = 0; k < 4; ++k)
    {
        const float w = clampf (freqs[k] * period, 0.0f, 0.22f);
        gk[k] = 6.2831855f * w - 10.335425f * (w * w * w);
        const float d = clampf (2.0f - 2.04f * res[k], -1.0f, 2.0f);
        const float u = (d > 0.0f ? d : 0.0f) * (gk[k] * gk[k]) / 6.0f;
        sg[k] = gk[k] - u;
        sq[k] = d - u;
    }
    notch = notchMode ? 1 : 0;
    if (notchMode)
    {
        for (int j = 0; j < kSections; ++j)
        {
            g[j] = sg[j / 2];
            q[j] = sq[j / 2];
        }
        for (float& gain : gains)
            gain = 1.0f;
        return;
    }
    // Lanes: lead, 1, 1, 2, 2, 3, 3, 4. The lead runs at resonator 1's
    // frequency with damping 1.
    static const int kResonatorOfLane[kSections] = { -1, 0, 0, 1, 1, 2, 2, 3 };
    const float lead = gk[0] * gk[0] / 6.0f;
    g[0] = gk[0] - lead;
    q[0] = 1.0f - lead;
    for (int j = 1; j < kSections; ++j)
    {
        g[j] = sg[kResonatorOfLane[j]];
        q[j] = sq[kResonatorOfLane[j]];
    }
    for (int k = 0; k < 4; ++k)
    {
        float m = 1.0f - 0.6666667f * res[k];
        m = m > 0.0f ? m : 0.0f;
        gains[k] = 2.0f * (m * m) * amps[k];
    }
}

void StringFilterVars::step (const float* input, const float* noise4)
{
    for (int j = 0; j < kSections; ++j)
    {
        const float nz = noise4[j & 3];
        lp[j] += g[j] * shape (clampf (b[j] + nz, -6.0f, 6.0f));
        hp[j] = ((input[j] - (b[j] - diodeLimit (b[j]))) - q[j] * b[j]) - lp[j];
        b[j] += g[j] * shape (clampf (nz + hp[j], -6.0f, 6.0f));
    }
}

void StringFilterVars::ProcessBlockNotch (float* out, const float* in, float, int count, const float* const noise[4],
                                          float wet, float dry, int stride)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i * stride];
        float input[kSections];
        input[0] = x * 0.5f;
        for (int j = 1; j < kSections; ++j)
            input[j] = y[j - 1];
        const float noise4[4] = { noise[0][i], noise[1][i], noise[2][i], noise[3][i] };
        step (input, noise4);
        for (int j = 0; j < kSections; ++j)
        {
            const float e = lp[j] + hp[j];
            y[j] = e + 0.25f * g[j] * (ePrev[j] - e);
            ePrev[j] = e;
        }
        out[i * stride] = dry * x + 2.0f * wet * y[7];
    }
}

void StringFilterVars::ProcessBlockFormant (float* out, const float* in, float, int count, const float* const noise[4],
                                            float wet, float dry, int stride)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i * stride];
        // Each section is fed from the previous sample's outputs.
        const float input[kSections] = { x * 0.5f, y[0], y[1], y[0], y[3], y[0], y[5], carry };
        const float noise4[4] = { noise[0][i], noise[1][i], noise[2][i], noise[3][i] };
        step (input, noise4);
        for (int j = 0; j < kSections; ++j)
        {
            const float e = j == 0 ? hp[0] : b[j];
            y[j] = e + 0.25f * g[j] * (ePrev[j] - e);
            ePrev[j] = e;
        }
        carry = -hp[0];
        const float sum = gains[0] * y[2] + gains[1] * y[4] + gains[2] * y[6] + gains[3] * y[7];
        out[i * stride] = dry * x + 2.0f * wet * sum;
    }
}

void StringFilterVars::Hz (float omega, float period, float& real, float& imag) const
{
    using C = std::complex<double>;
    double theta = static_cast<double> (omega) * static_cast<double> (period);
    theta = theta < 0.5 ? theta : 0.5;
    const C z = std::polar (1.0, -theta);
    const C oneMinusZ = 1.0 - z;
    auto denominator = [&z] (int j, const float* gg, const float* qq) {
        const double gj = gg[j], qj = qq[j];
        return 1.0 + (gj * gj + gj * qj - 2.0) * z + (1.0 - gj * qj) * z * z;
    };
    C h;
    if (notch != 0)
    {
        h = 1.0;
        for (int j = 0; j < kSections; ++j)
            h *= (oneMinusZ * oneMinusZ + static_cast<double> (g[j]) * g[j]) / denominator (j, g, q);
    }
    else
    {
        const C leadHigh = oneMinusZ * oneMinusZ / denominator (0, g, q);
        auto band = [&] (int j) { return static_cast<double> (g[j]) * oneMinusZ / denominator (j, g, q); };
        h = static_cast<double> (gains[0]) * leadHigh * band (1) * band (2)
            + static_cast<double> (gains[1]) * leadHigh * band (3) * band (4)
            + static_cast<double> (gains[2]) * leadHigh * band (5) * band (6)
            - static_cast<double> (gains[3]) * leadHigh * band (7);
    }
    real = static_cast<float> (h.real());
    imag = static_cast<float> (h.imag());
}

//==============================================================================
V_IMPLEMENT_CLASS (VFilterString, VDSPNode)

VFilterString::VFilterString() : VDSPNodeTmpl (TheClass())
{
    m_power = SPortControlIn ("Power", "On", "Off", "On", sc_switch);
    m_notch = SPortControlIn ("Notch", "On", "Off", "On", sc_switch);
    m_freqScale = SPortControlIn ("FreqScale", "0st", "-24st", "24st", sc_pitch_relative);
    const char* const freqNames[4] = { "Freq1", "Freq2", "Freq3", "Freq4" };
    const char* const freqDefaults[4] = { "120", "220", "2000", "1500" };
    for (int k = 0; k < 4; ++k)
        m_freq[k] = SPortControlIn (freqNames[k], freqDefaults[k], "50", "5000", sc_frequency_log);
    m_res = SPortControlIn ("Res", "95%", "0%", "97%", sc_percentage);
    const char* const gainNames[4] = { "Gain1", "Gain2", "Gain3", "Gain4" };
    const char* const gainDefaults[4] = { "0 dB", "-3 dB", "-6 dB", "-12 dB" };
    for (int k = 0; k < 4; ++k)
        m_gain[k] = SPortControlIn (gainNames[k], gainDefaults[k], "-oo dB", "6 dB", sc_amp_log);
    m_wetMix = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
}

VFilterString& VFilterString::operator= (const VFilterString& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_in = other.m_in;
    m_out = other.m_out;
    m_power = other.m_power;
    m_notch = other.m_notch;
    m_freqScale = other.m_freqScale;
    for (int k = 0; k < 4; ++k)
    {
        m_freq[k] = other.m_freq[k];
        m_gain[k] = other.m_gain[k];
    }
    m_res = other.m_res;
    m_wetMix = other.m_wetMix;
    m_display = other.m_display;
    return *this;
}

const VDSPPortTable<VFilterString>& VFilterString::GetPortTable()
{
    static const auto table = VDSPPortTable<VFilterString>()
                                  .In (&VFilterString::m_in)
                                  .Out (&VFilterString::m_out)
                                  .In (&VFilterString::m_power)
                                  .In (&VFilterString::m_notch)
                                  .In (&VFilterString::m_freqScale)
                                  .In (&VFilterString::m_freq)
                                  .In (&VFilterString::m_res)
                                  .In (&VFilterString::m_gain)
                                  .In (&VFilterString::m_wetMix);
    return table;
}

void VFilterString::VoiceParams (int v, Params& p) const
{
    p.power = m_power.GetVoiceValue (v) >= 0.5f;
    p.notch = m_notch.GetVoiceValue (v) >= 0.5f;
    const float scale = pow2 (clampf (m_freqScale.GetVoiceValue (v), -16.0f, 16.0f));
    const float r = m_res.GetVoiceValue (v);
    for (int k = 0; k < 4; ++k)
    {
        p.freq[k] = scale * pow2 (clampf (m_freq[k].GetVoiceValue (v) + 1.0f, -126.0f, 126.0f));
        p.res[k] = r;
        p.amp[k] = clampf (pow2 (clampf (m_gain[k].GetVoiceValue (v), -10.0f, 10.0f)) - 0.016367754f, 0.0f, 4.0f);
    }
    p.wet = m_wetMix.GetVoiceValue (v);
}

bool VFilterString::GetDisplayVisualisation (VArray2<float>& points, int)
{
    const int columns = points.m_columns;
    if (points.m_rows < 2 || columns <= 0 || points.m_data == nullptr)
        return true;

    std::fenv_t saved;
    std::fegetenv (&saved);
    std::fesetround (FE_DOWNWARD);

    int voice = m_songInfo != nullptr ? m_songInfo->m_newestVoice : 0;
    if (voice < 0 || voice >= AllocatedVoiceCount())
        voice = 0;
    Params p;
    VoiceParams (voice, p);
    m_display.Set (p.freq, p.res, p.amp, 2e-6f, 0.0f, p.notch);
    float* x = points.Row (0);
    float* level = points.Row (1);
    for (int j = 0; j < columns; ++j)
    {
        x[j] = static_cast<float> (j) / static_cast<float> (columns);
        if (! p.power)
        {
            level[j] = 0.6666667f;
            continue;
        }
        float re, im;
        m_display.Hz (125.66371f * std::pow (10.0f, 3.0f * x[j]), 2e-6f, re, im);
        const float power = re * re + im * im;
        const float m = clampf (20.0f * std::log10 (power), -100.0f, 60.0f); // log10(0) gives -100
        level[j] = (m + 80.0f) / 120.0f;
    }

    std::fesetenv (&saved);
    return true;
}

//==============================================================================
VFilterString::Voice::Voice()
{
    for (std::uint32_t& r : m_rand)
        VRand::seed (r);
}

void VFilterString::Voice::PrepareStream (const SongInfo* info)
{
    const int n = info != nullptr && info->m_blockLengthMax > 0 ? info->m_blockLengthMax : 0;
    for (auto& noise : m_noise)
        noise.init (n, 0.0f);
}

void VFilterString::Voice::ProcessBuffer (const SongInfo* info)
{
    const VFilterString& node = *m_node;
    const int v = m_voiceIndex;
    const int samples = info->m_blockLength;
    const int stride = node.m_poly && node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1;
    float* out = node.m_out.m_buffer;
    const float* in = node.m_in.m_input != nullptr ? node.m_in.m_input : info->m_silentBuffer.Data();
    if (samples <= 0 || out == nullptr || in == nullptr || samples > info->m_blockLengthMax)
        return;
    if (node.m_in.m_input == nullptr && info->m_silentBuffer.Count() < samples * stride)
        return;
    in += v;
    out += v;

    Params p;
    node.VoiceParams (v, p);
    if (! p.power)
    {
        if (out != in)
            for (int i = 0; i < samples; ++i)
                out[i * stride] = in[i * stride];
        return;
    }
    for (const auto& noise : m_noise)
        if (noise.Count() < samples)
            return;
    if (info->m_analogNoise1.Count() < samples || v >= info->m_analogNoiseAmount.Count())
        return;

    const float c = info->m_rateScale;
    const float amount = info->m_analogNoiseAmount[v];
    const float* a = info->m_analogNoise1.Data();
    for (int k = 0; k < 4; ++k)
    {
        std::uint32_t state = m_rand[k];
        float* noise = m_noise[k].Data();
        for (int i = 0; i < samples; ++i)
        {
            float sum = 0.0f;
            for (int d = 0; d < 4; ++d)
            {
                const std::uint32_t bits = (state >> 9) | 0x40000000u;
                state = state * VRand::kMul + VRand::kAdd;
                float r;
                std::memcpy (&r, &bits, sizeof (r));
                sum += r - 3.0f;
            }
            noise[i] = clampf ((sum * 0.05f * c + a[i]) * 0.25f * amount, -1.0f, 1.0f);
        }
        m_rand[k] = state;
    }

    m_vars.Set (p.freq, p.res, p.amp, info->m_inverseInternalSampleRate, 0.0f, p.notch);
    const float* const noise[4] = { m_noise[0].Data(), m_noise[1].Data(), m_noise[2].Data(), m_noise[3].Data() };
    const float wet = p.wet;
    const float dry = 1.0f - wet;
    if (p.notch)
        m_vars.ProcessBlockNotch (out, in, 0.0f, samples, noise, wet, dry, stride);
    else
        m_vars.ProcessBlockFormant (out, in, 0.0f, samples, noise, wet, dry, stride);
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kResonatorClasses[] = {
        &VFilterString::TheClass,
    };

    VDSPNode* makeStereoPair() { return new VDSPNodeArray<VFilterString, 2>(); }

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterResonatorClasses);
} // namespace

int RegisterResonatorClasses()
{
    VDSPSlotNodeTypes::NodeState::SetStereoArrayMaker ("VFilterString", &makeStereoPair);
    return RegisterClassList (kResonatorClasses, static_cast<int> (sizeof (kResonatorClasses) / sizeof (kResonatorClasses[0])));
}

void AddResonatorClasses() { AddLibraryClassProvider (&RegisterResonatorClasses); }
} // namespace VDSP
