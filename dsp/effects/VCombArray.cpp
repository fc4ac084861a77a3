#include "dsp/effects/VCombArray.h"

#include "dsp/effects/TimeFxMath.h"

#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace VFoundation;

namespace VDSP
{
namespace TF = TimeFx;

namespace
{
    /** Flush-to-zero and denormals-are-zero for a scope, restored after. */
    class ScopedFlushDenormals
    {
    public:
#if defined(__SSE__)
        ScopedFlushDenormals() : m_csr (_mm_getcsr()) { _mm_setcsr (m_csr | 0x8040u); }
        ~ScopedFlushDenormals() { _mm_setcsr (m_csr); }

    private:
        unsigned m_csr;
#endif
    };

    inline float shape (float x)
    {
        x = TF::Clamp (x, -2.281f, 2.281f);
        float c = 0.4f * x;
        x -= c * c * c;
        c = 0.4f * x;
        x -= c * c * c;
        return x;
    }

    /** The shortest loop the four-point read allows: its newest point must
        be a sample already written (the ring is written after the read). */
    constexpr float kMinDelay = 1.5f;
} // namespace

void CombVoiceBuffered::ProcessBuffer_CombVars (const SongInfo* info, const float* in, float* out, const float* extra,
                                                float outputGain, float, int, VBufferPow2& ring, float dry, float wet, int stride)
{
    (void) extra;
    const int n = TF::BlockSamples (info);
    const float V = 1.0f / TF::Max (m_delay, 1e-5f);
    const float cD = TF::Min (32.0f * V, 0.7f), cL = TF::Min (16.0f * V, 0.7f), cH = TF::Min (4.0f * V, 0.7f),
                cZ = TF::Min (0.25f * V, 0.7f);
    const float noiseLevel = info->m_analogNoiseAmount.Count() > 0 ? 2.0f * info->m_analogNoiseAmount[0] : 0.0f;
    const float* A = info->m_analogNoise1.Data();
    const float* B = info->m_analogNoise2.Data();
    float* r = ring.m_data;
    const std::int32_t mask = ring.m_mask;
    // The longest loop the ring holds: the oldest point lies two samples behind.
    const float maxDelay = static_cast<float> (ring.m_size) - 3.0f;
    for (int i = 0; i < n; ++i)
    {
        m_w += m_dw;
        m_v += m_dv;
        m_gain += m_gainStep;
        m_delay += m_delayStep;
        const float x = in[i * stride];
        const float a = shape (m_inputGain * x);
        m_writeIndex = (m_writeIndex + 1) & mask;
        const float t = TF::Clamp (m_delay, kMinDelay, maxDelay);
        const std::int32_t k = TF::Floor (t + 0.5f);
        const float fx = static_cast<float> (k) - t + 1.0f;
        const std::int32_t idx = m_writeIndex;
        const float y = TF::Lagrange (r[(idx - k - 2) & mask], r[(idx - k - 1) & mask], r[(idx - k) & mask], r[(idx - k + 1) & mask], fx);
        const float e = y - m_dc;
        m_dc += cZ * e;
        m_h1 = cD * e + (1.0f - cD) * m_h1;
        m_h2 = cD * m_h1 + (1.0f - cD) * m_h2;
        const float c = (1.0f - m_damp) * e + m_damp * m_h2;
        m_j1 += (m_w * c + m_v * m_last[2] - m_j1) * cL;
        m_j2 += (m_j1 - m_j2) * cL;
        const float g = (1.0f - m_lowPass) * c + m_lowPass * m_j2;
        m_k1 += (g - m_k1) * cH;
        m_k2 += ((g - m_k1) - m_k2) * cH;
        const float o = m_highPass * (g - m_k1 - m_k2) + (1.0f - m_highPass) * g;
        out[i * stride] = x * dry + o * outputGain * wet;
        const float N = shape (a + A[i] * noiseLevel + (m_gain + B[i] * noiseLevel) * c);
        r[idx] = N;
        m_last[2] = m_last[1];
        m_last[1] = m_last[0];
        m_last[0] = N;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VCombArray::ConvertCombMode, VConvertEnum, "VCombArray::ConvertCombMode")
VCombArray::ConvertCombMode* VCombArray::ConvertCombMode::New() { return new ConvertCombMode(); }
void VCombArray::ConvertCombMode::InitializeClass() {}
void VCombArray::ConvertCombMode::UninitializeClass() {}
std::atomic<VObject*> VCombArray::ConvertCombMode::s_ConvertCombMode { nullptr };
VCombArray::ConvertCombMode::ConvertCombMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "+Ve", "+VeD", "+VeL", "+VeH", "-Ve", "-VeD", "-VeL", "-VeH" })
        AppendItem (name);
}
VCombArray::ConvertCombMode* VCombArray::ConvertCombMode::GetConvertor()
{
    return GetSharedConverter<ConvertCombMode> (s_ConvertCombMode);
}

V_IMPLEMENT_CLASS (VCombArray, VDSPNode)

VCombArray::VCombArray() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kMode] = SPortControlIn ("Mode", 0.0f, 0.0f, 8.0f, ConvertCombMode::GetConvertor());
    m_ctl[kPitch] = SPortControlIn ("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative);
    m_ctl[kRes] = SPortControlIn ("Res", 0.5f, 0.0f, 1.2f, sc_double);
    m_ctl[kFineTuneMode] = SPortControlIn ("FineTuneMode", 0, VConvertCentsFreq::ConvertMode::GetConvertor());
    m_ctl[kFineTune] = SPortControlIn ("FineTune", "0 Hz", "-100 Hz", "100 Hz", &m_fineTuneConvert);
}

VCombArray& VCombArray::operator= (const VCombArray& other)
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
        m_ctl[kFineTune].SetConvert (&m_fineTuneConvert);
    }
    return *this;
}

const VDSPPortTable<VCombArray>& VCombArray::GetPortTable()
{
    static const auto table = VDSPPortTable<VCombArray>().In (&VCombArray::m_in).Out (&VCombArray::m_out).In (&VCombArray::m_ctl);
    return table;
}

void VCombArray::Voice::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    // The loop frequency is at least 1 Hz: a second of samples plus the
    // read's reach; never less than the classic 4096.
    const std::int64_t need = static_cast<std::int64_t> (info->m_internalSampleRate) + 4;
    const std::int32_t size = TF::Pow2AtLeast (need < 4096 ? 4096 : need);
    for (auto& r : m_ring)
        if (r.m_size != size || ! r.IsAllocated())
            r.SetSize (size);
}

void VCombArray::Voice::ProcessBuffer (const SongInfo* info)
{
    ScopedFlushDenormals flush;
    VCombArray& node = *m_node;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (info == nullptr || out1 == nullptr || out2 == nullptr || ! m_ring[0].IsAllocated() || ! m_ring[1].IsAllocated())
        return;
    const int v = m_voiceIndex;
    float c[kControls];
    for (int i = 0; i < kControls; ++i)
        c[i] = TF::Value (node.m_ctl[i], v);
    const int m = TF::Choice (c[kMode], 8);
    const float f = static_cast<float> (std::exp2 (static_cast<double> (TF::Clamp (c[kPitch], -126.0f, 126.0f))))
                    * info->m_referenceFrequency;
    float L = TF::Max (1.0f, f);
    if ((m & 1) != 0)
        L *= 1.05f;
    if (m > 3)
        L *= 2.0f;
    const float D = (m & 1) != 0 ? 1.0f : 0.0f;
    const float H = (m == 3 || m == 7) ? 1.0f : 0.0f;
    const float Lp = (m == 2 || m == 6) ? 1.0f : 0.0f;
    const float s = m <= 3 ? 1.0f : -1.0f;
    const float res = TF::Min (1.2f, c[kRes]);
    const float X = 1.025f * res * res;
    const float Y = 1.0f / (1.0f + X);
    const float T = info->m_internalSampleRate / L;
    const float U = s * X;
    const float vT = 0.5f * Y * Y, wT = 0.5f * s * Y;
    const float rho = info->m_inverseWholeBlockLength;
    for (auto& cb : m_comb)
    {
        cb.m_frequency = L;
        cb.m_res = c[kRes];
        cb.m_damp = D;
        cb.m_highPass = H;
        cb.m_lowPass = Lp;
        cb.m_sign = s;
        cb.m_inputGain = 1.0f;
        cb.m_extraCoeff = 0.0f;
        if (! cb.m_initialised)
        {
            cb.m_initialised = true;
            cb.m_marker = 1;
            cb.m_delay = T;
            cb.m_gain = U;
        }
        cb.m_delayStep = (T - cb.m_delay) * rho * 0.5f;
        cb.m_gainStep = (U - cb.m_gain) * rho;
        cb.m_dv = (vT - cb.m_v) * rho;
        cb.m_dw = (wT - cb.m_w) * rho;
    }
    const float wet = c[kWetMix];
    const int stride = TF::Stride (node);
    const float* zero = info->m_zeroValues.Data();
    m_comb[0].ProcessBuffer_CombVars (info, TF::InputOrSilence (node.m_in[0], info) + v, out1 + v, zero, 1.0f, 0.0f, 0, m_ring[0],
                                      1.0f - wet, wet, stride);
    m_comb[1].ProcessBuffer_CombVars (info, TF::InputOrSilence (node.m_in[1], info) + v, out2 + v, zero, 1.0f, 0.0f, 0, m_ring[1],
                                      1.0f - wet, wet, stride);
}
} // namespace VDSP
