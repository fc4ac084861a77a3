#include "dsp/effects/VEnhancer.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;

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
} // namespace

V_IMPLEMENT_CLASS_RECORD (VEnhancer::ConvertMode, VConvertEnum, "VEnhancer::ConvertMode")
VEnhancer::ConvertMode* VEnhancer::ConvertMode::New() { return new ConvertMode(); }
void VEnhancer::ConvertMode::InitializeClass() {}
void VEnhancer::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VEnhancer::ConvertMode::s_ConvertMode { nullptr };
VEnhancer::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* item : { "I", "II", "III", "IV" })
        AppendItem (item);
}
VEnhancer::ConvertMode* VEnhancer::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS (VEnhancer, VDSPNode)

VEnhancer::VEnhancer() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kFrequency] = SPortControlIn ("Frequency", "5000 Hz", "1000 Hz", "10000 Hz", sc_frequency);
    m_ctl[kMode] = SPortControlIn ("Mode", 0, ConvertMode::GetConvertor());
    m_ctl[kAmount] = SPortControlIn ("Amount", "0dB", "-24dB", "24dB", sc_amp_log);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
}

VEnhancer& VEnhancer::operator= (const VEnhancer& other)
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

const VDSPPortTable<VEnhancer>& VEnhancer::GetPortTable()
{
    static const auto table = VDSPPortTable<VEnhancer>().In (&VEnhancer::m_in).Out (&VEnhancer::m_out).In (&VEnhancer::m_ctl);
    return table;
}

void VEnhancer::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
        for (auto& s : voices[i].stages)
        {
            s.type = -1;
            s.comp = 1.0f;
            s.denorm = 1e-8f;
        }
}

void VEnhancer::Voice::Reset()
{
    for (auto& s : stages)
        s.x1L = s.x2L = s.x1R = s.x2R = s.y1L = s.y2L = s.y1R = s.y2R = 0.0f;
}

void VEnhancer::Voice::ProcessBuffer (const SongInfo* info)
{
    VEnhancer& node = *m_node;
    const int v = m_voiceIndex;
    const SPortControlIn* ctl = node.m_ctl;
    const float T = info->m_inverseInternalSampleRate;
    const float F = ctl[kFrequency].GetVoiceValue (v);
    stages[kLevelLowPass].SetCoeffs (VFilterEQCommonSingle::kLowPass, 80.0f * T, 0.707f, 0.0f);
    stages[kBandHighPass].SetCoeffs (VFilterEQCommonSingle::kHighPass, F * T, 0.707f, 0.0f);
    stages[kOutputHighPass].SetCoeffs (VFilterEQCommonSingle::kHighPass, F * T, 0.707f, 0.0f);
    const float u = 16.0f * (1.0f - ctl[kMode].GetVoiceValue (v)) - 4.0f;
    const float gv = EM::Pow2 (ctl[kAmount].GetVoiceValue (v)) - 0.016367754f;
    const float G = gv > 0.0f ? gv : 0.0f;
    float o = ctl[kWetMix].GetVoiceValue (v);
    o = o > 0.0f ? (o < 1.0f ? o : 1.0f) : 0.0f;

    const int n = EM::BlockSamples (info);
    if (n < 1)
        return;
    const float* in[2] = { EM::InputOrSilence (node.m_in[0], info), EM::InputOrSilence (node.m_in[1], info) };
    float* out[2] = { node.m_out[0].m_buffer, node.m_out[1].m_buffer };
    if (in[0] == nullptr || in[1] == nullptr || out[0] == nullptr || out[1] == nullptr)
        return;
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    for (int i = 0; i < n; ++i)
    {
        const size_t at = i * stride + v;
        for (int c = 0; c < 2; ++c)
        {
            const float x = in[c][at];
            const float b = runStage (stages[kBandHighPass], c, EM::Finite (x)); // a bad sample never reaches a stage
            const float e = runStage (stages[kLevelLowPass], c, std::fabs (b));
            const float over = b - u * e;
            const float g = b - 2.0f * (over > 0.0f ? over : 0.0f);
            const float h = runStage (stages[kOutputHighPass], c, g);
            out[c][at] = o * (x + G * h) + (1.0f - o) * x;
        }
        for (auto& s : stages)
            s.denorm = -s.denorm;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kEnhancerClasses[] = {
        &VEnhancer::ConvertMode::TheClass,
        &VEnhancer::TheClass,
    };

    int registerEnhancer()
    {
        VEnhancer::ConvertMode::GetConvertor();
        return RegisterClassList (kEnhancerClasses, 2);
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerEnhancer);
} // namespace

int RegisterEnhancerClasses() { return registerEnhancer(); }
} // namespace VDSP
