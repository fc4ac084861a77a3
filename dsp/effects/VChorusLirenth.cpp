#include "dsp/effects/VChorusLirenth.h"

#include "dsp/effects/TimeFxMath.h"
#include "foundation/VCrypto.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    /** Node voltage of the diode-clipped triangle driver for source v. */
    float diodeNode (float v)
    {
        float u = v, next = v;
        for (int it = 0; it < 10; ++it)
        {
            const float a = TF::Min (0.48616883f, u);
            const float b = TF::Min (0.49163488f, -u);
            const float i1 = 2.22e-7f * std::exp (a / 0.04125f);
            const float g1 = i1 / 0.04125f;
            const float i0 = 2.27e-7f * std::exp (b / 0.04175f);
            const float g0 = i0 / 0.04175f;
            next = ((i0 - 2.27e-7f - b * g0) - (i1 - 2.22e-7f - a * g1) + v / 3900.0f) / (g1 + g0 + 1.0f / 3900.0f + 0.001f);
            const bool done = std::fabs (u - next) <= std::fabs (0.001f * next);
            u = next;
            if (done)
                break;
        }
        return next;
    }

    void buildTable (float* t, int shape)
    {
        for (int k = 0; k < 1024; ++k)
        {
            const float x = static_cast<float> (k) / 1024.0f;
            const float tri = x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
            switch (shape)
            {
                case 0: t[k] = diodeNode (8.2f * tri - 4.31f); break;
                case 1: t[k] = std::sin (6.2831855f * x); break;
                case 2: t[k] = tri; break;
                default: t[k] = 0.5f + 0.5f * std::sin (6.2831855f * (x + 1.0f)); break;
            }
        }
        float mn = t[0], mx = t[0];
        for (int k = 1; k < 1024; ++k)
        {
            mn = TF::Min (mn, t[k]);
            mx = TF::Max (mx, t[k]);
        }
        // The rescale adds the minimum: the shapes keep the offsets the delay
        // constants of each mode were set for.
        for (int k = 0; k < 1024; ++k)
            t[k] = (t[k] + mn) / (mx - mn);
        t[1024] = t[0];
        t[1025] = 0.0f;
        t[1026] = 1.0f;
        t[1027] = 1.0f;
        t[1028] = 1.0f;
    }

    inline float frac (float x) { return x - std::floor (x); }

    struct ModeRow
    {
        int taps;
        float s[3];
        float ct1, ct2;
        float A[3], B[3];
        float gain, feedback;
    };

    const ModeRow kRows[VChorusLirenth::kModes] = {
        { 3, { 370.07962f, 147.02654f, 370.07962f }, 9424.778f, 0.0f, { 0.00241f, 0.00479f, 0.00272f }, { 0.00091f, 0.00057f, 0.00099f }, 0.9f, 0.0f },
        { 3, { 370.07962f, 147.02654f, 370.07962f }, 9424.778f, 0.0f, { 0.00241f, 0.00479f, 0.00272f }, { 0.00091f, 0.00057f, 0.00099f }, 0.9f, 0.2f },
        { 3, { 150.16814f, 150.16814f, 150.16814f }, 18849.557f, 0.0f, { 0.00281f, 0.00279f, 0.00272f }, { 10.001f, 10.0f, 10.002f }, 0.8f, 0.0f },
        { 2, { 150.16814f, 150.16814f, 0.0f }, 31415.928f, 62203.535f, { 0.00181954f, 0.00146959f, 0.0f }, { 0.0036749f, 0.0036395302f, 0.0f }, 0.577f, 0.0f },
        { 3, { 370.07962f, 147.02654f, 370.07962f }, 9424.778f, 0.0f, { 0.000281f, 0.000281f, 0.000281f }, { 10.0f, 10.0f, 10.0f }, 0.8f, 0.15f },
        { 3, { 370.07962f, 147.02654f, 370.07962f }, 9424.778f, 0.0f, { 0.000281f, 0.000281f, 0.000281f }, { 10.0f, 10.0f, 10.0f }, 0.8f, 0.3f },
    };

    inline float onePole (float x, float T) { return 1.0f - std::exp (-x * T); }
} // namespace

V_IMPLEMENT_CLASS_RECORD (VChorusLirenth::ConvertChorusMode, VConvertEnum, "VChorusLirenth::ConvertChorusMode")
VChorusLirenth::ConvertChorusMode* VChorusLirenth::ConvertChorusMode::New() { return new ConvertChorusMode(); }
void VChorusLirenth::ConvertChorusMode::InitializeClass() {}
void VChorusLirenth::ConvertChorusMode::UninitializeClass() {}
std::atomic<VObject*> VChorusLirenth::ConvertChorusMode::s_ConvertChorusMode { nullptr };
VChorusLirenth::ConvertChorusMode::ConvertChorusMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "1975", "1977", "1981", "1984", "1985", "1986" })
        AppendItem (name);
}
VChorusLirenth::ConvertChorusMode* VChorusLirenth::ConvertChorusMode::GetConvertor()
{
    return GetSharedConverter<ConvertChorusMode> (s_ConvertChorusMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VChorusLirenth, VDSPNode)

VChorusLirenth::VChorusLirenth() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kPower] = SPortControlIn ("Power", "On", "Off", "On", sc_switch);
    m_ctl[kMode] = SPortControlIn ("Mode", 0, ConvertChorusMode::GetConvertor());
    m_ctl[kSpeed] = SPortControlIn ("Speed", "100%", "0%", "100%", sc_percentage);
    m_ctl[kSpread] = SPortControlIn ("Spread", "0%", "0%", "100%", sc_percentage);
    m_ctl[kBright] = SPortControlIn ("Bright", "On", "Off", "On", sc_switch);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
    static const int kShapes[kModes] = { 0, 0, 1, 2, 3, 3 };
    for (int m = 0; m < kModes; ++m)
        buildTable (m_tables[m], kShapes[m]);
}

VChorusLirenth& VChorusLirenth::operator= (const VChorusLirenth& other)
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
        std::memcpy (m_tables, other.m_tables, sizeof (m_tables));
    }
    return *this;
}

const VDSPPortTable<VChorusLirenth>& VChorusLirenth::GetPortTable()
{
    static const auto table
        = VDSPPortTable<VChorusLirenth>().In (&VChorusLirenth::m_in).Out (&VChorusLirenth::m_out).In (&VChorusLirenth::m_ctl);
    return table;
}

float VChorusLirenth::Lookup (int mode, float p) const
{
    const float* t = m_tables[mode];
    // Phases lie in 0..1; anything else (never expected) reads the table's ends.
    const float pos = TF::Clamp ((p - t[1025]) * 1024.0f / (t[1026] - t[1025]), 0.0f, 1024.0f);
    const std::int32_t i = TF::Trunc (pos);
    const float f = pos - static_cast<float> (i);
    return t[i] + (t[i + 1] - t[i]) * f;
}

//==============================================================================
VChorusLirenth::Voice::Voice()
{
    for (auto& r : m_rand)
        VRand::seed (r);
}

void VChorusLirenth::Voice::Reset()
{
    m_power = false;
    m_mode = -1;
    m_line.Clear();
    m_writeIndex = 0;
    for (auto& p : m_p)
        p = 0.0f;
    for (int j = 0; j < 3; ++j)
        m_D[j] = m_z[j] = m_t1[j] = m_t2[j] = m_bp[j] = m_lp[j] = 0.0f;
}

void VChorusLirenth::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const std::int32_t n = TF::Floor (TF::Max (2.0f, 0.015f * info->m_maxSampleRate));
    if (m_line.m_size != TF::Pow2AtLeast (n) || ! m_line.IsAllocated())
        m_line.SetSizeAtLeast (n);
    else
        m_line.Clear();
    for (auto& b : m_noise)
        b.init (info->m_blockLengthMax, 0.0f);
}

float VChorusLirenth::Voice::Target (int j) const
{
    const VChorusLirenth& node = *m_node;
    const int m = m_mode;
    const float L = node.Lookup (m, frac (m_p[j]));
    if (m == 2)
    {
        const float L2 = node.Lookup (m, frac (m_p[3 + j]));
        const float x = 0.050896354f * L + 0.0045833117f * L2 + 0.075858004f;
        return x * x * x * m_B[j] + m_A[j];
    }
    if (m >= 4)
    {
        const float L2 = node.Lookup (m, frac (m_p[3 + j]));
        return (0.0004f * L + 0.00015f * L2) * m_B[j] + m_A[j];
    }
    return m_A[j] + m_B[j] * L;
}

void VChorusLirenth::Voice::SetMode (int m, const SongInfo* info)
{
    if (m == m_mode || m < 0 || m >= kModes || info == nullptr)
        return;
    m_mode = m;
    const float T = info->m_inverseInternalSampleRate, K = info->m_internalSampleRate;
    m_cdc = onePole (30.159292f, T);
    const float x = 1024.0f * TF::Min (9000.0f * T, 0.25f);
    const std::int32_t i = TF::Trunc (x);
    const float* st = VTrig::ms_sin_tab;
    const float S = 2.0f * (st[1024 + i] + (st[1025 + i] - st[1024 + i]) * (x - static_cast<float> (i)));
    m_F = S - 1.41421f * S * S / 6.0f;
    m_Q = 1.41421f - 1.41421f * S * S / 6.0f;
    const ModeRow& r = kRows[m];
    for (int j = 0; j < 3; ++j)
    {
        m_s[j] = j < r.taps ? onePole (r.s[j], T) : 0.0f;
        m_A[j] = K * r.A[j];
        m_B[j] = K * r.B[j];
    }
    m_ct1 = onePole (r.ct1, T);
    m_ct2 = r.ct2 > 0.0f ? onePole (r.ct2, T) : 0.0f;
    for (int j = 0; j < r.taps; ++j)
        m_D[j] = Target (j);
}

void VChorusLirenth::Voice::ProcessBuffer (const SongInfo* info)
{
    VChorusLirenth& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_line.IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const float* in1 = TF::InputOrSilence (node.m_in[0], info);
    const float* in2 = TF::IsConnected (node.m_in[1], info) ? node.m_in[1].m_input : in1;
    const int stride = TF::Stride (node);
    const int N = TF::BlockSamples (info);

    if (! (c[kPower] >= 0.5f))
    {
        if (m_power)
            m_line.Clear();
        m_power = false;
        for (int i = 0; i < N; ++i)
        {
            const int at = i * stride + v;
            if (out1 != in1)
                out1[at] = in1[at];
            if (out2 != in2)
                out2[at] = in2[at];
        }
        return;
    }
    m_power = true;
    SetMode (TF::Choice (c[kMode], kModes), info);
    if (m_mode < 0 || m_noise[0].Count() < N)
        return;
    const float fs = info->m_internalSampleRate, T = info->m_inverseInternalSampleRate;
    const float speed = TF::Clamp (c[kSpeed], 0.0f, 2.0f) * T;
    const float spread = TF::Clamp01 (c[kSpread]);
    const bool bright = c[kBright] >= 0.5f;
    const float wet = c[kWetMix];

    const float a = info->m_rateScale;
    const float* g = info->m_analogNoise1.Data();
    const float h = v < info->m_analogNoiseAmount.Count() ? info->m_analogNoiseAmount[v] : 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        float* out = m_noise[k].Data();
        std::uint32_t x = m_rand[k];
        for (int i = 0; i < N; ++i)
        {
            float u = 0.0f;
            for (int d = 0; d < 4; ++d)
                u += TF::Draw (x);
            out[i] = TF::Clamp ((u * 0.05f * a + g[i]) * h, -1.0f, 1.0f);
        }
        m_rand[k] = x;
    }

    const float e = m_antiDenormal;
    m_antiDenormal = -e;
    for (int j = 0; j < 3; ++j)
    {
        m_D[j] -= e;
        m_z[j] -= e;
        m_t1[j] -= e;
        m_t2[j] -= e;
        m_bp[j] -= e;
        m_lp[j] -= e;
    }

    const int mode = m_mode;
    const ModeRow& row = kRows[mode];
    const int taps = row.taps;
    const float J = 0.025f * 44100.0f / fs;
    float P[3];
    if (mode <= 1)
    {
        P[0] = 0.5f - spread * 0.5f;
        P[1] = 0.5f + spread * 0.5f;
        P[2] = 0.5f;
    }
    else if (mode == 3)
    {
        P[0] = 0.5f - spread * 0.5f;
        P[1] = 0.5f + spread * 0.5f;
        P[2] = 0.5f;
    }
    else
    {
        P[0] = 0.5f - spread * 0.5f;
        P[1] = 0.5f;
        P[2] = 0.5f + spread * 0.5f;
    }
    const float* n0 = m_noise[0].Data();
    const float* n1 = m_noise[1].Data();
    const float* n2 = m_noise[2].Data();
    float* line = m_line.m_data;
    const std::int32_t mask = m_line.m_mask;
    for (int i = 0; i < N; ++i)
    {
        const int at = i * stride + v;
        m_writeIndex = (m_writeIndex + 1) & mask;
        float* p = m_p;
        switch (mode)
        {
            case 0:
            case 1:
                p[0] = frac (p[0] + 4.78f * speed + n0[i] * J);
                p[1] = frac (p[1] + 5.99f * speed + n0[i] * J);
                p[2] = frac (p[2] + 1.214f * speed + n0[i] * J);
                break;
            case 2:
                p[0] += n0[i] * J + 0.25f * speed;
                p[1] = p[0] + 1.0f / 3.0f;
                p[2] = p[0] + 0.68333334f;
                p[3] += n1[i] * J + 5.7f * speed;
                p[4] = p[3] + 1.0f / 3.0f;
                p[5] = p[3] + 0.69f;
                break;
            case 3:
                p[0] += n0[i] * J + 0.9547f * speed;
                p[1] = p[0] + 0.5f;
                break;
            default:
                p[0] += 0.6f * speed;
                p[1] = p[0] + 0.32333335f;
                p[2] = p[0] + 0.66f;
                p[3] += 4.0f * speed;
                p[4] = p[3] + 0.33f;
                p[5] = p[3] + 0.65333337f;
                break;
        }
        for (auto& ph : m_p)
            ph = frac (ph);
        float L = 0.0f, R = 0.0f;
        for (int j = 0; j < taps; ++j)
        {
            m_D[j] += m_s[j] * (Target (j) - m_D[j]);
            const float x = TF::LagrangeRead (line, mask, static_cast<float> (m_writeIndex) - m_D[j]);
            const float hh = x - m_z[j];
            m_z[j] += m_cdc * hh;
            m_t1[j] += m_ct1 * (hh - m_t1[j]);
            float vv = m_t1[j];
            if (mode == 3)
            {
                m_t2[j] += m_ct2 * (m_t1[j] - m_t2[j]);
                vv = m_t2[j];
            }
            m_lp[j] += m_F * m_bp[j];
            const float hp = (bright ? hh : vv) - m_lp[j] - m_Q * m_bp[j];
            m_bp[j] += m_F * hp;
            L += P[j] * m_lp[j];
            R += (1.0f - P[j]) * m_lp[j];
        }
        const float x1 = in1[at], x2 = in2[at];
        out1[at] = x1 * (1.0f - wet) + wet * L;
        out2[at] = x2 * (1.0f - wet) + wet * R;
        line[m_writeIndex] = 0.5f * n2[i] + row.gain * (x1 + x2) * 0.5f + row.feedback * (L + R);
    }
}
} // namespace VDSP
