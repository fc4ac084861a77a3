#include "dsp/effects/VRingModAnalogS.h"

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

    float clampf (float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

    float branches (float a, float b) { return 2.0f * (a - a * a) + 2.0f * (b * b + b); }
} // namespace

V_IMPLEMENT_CLASS_RECORD (VRingModAnalogS::ConvertMode, VConvertEnum, "VRingModAnalogS::ConvertMode")
VRingModAnalogS::ConvertMode* VRingModAnalogS::ConvertMode::New() { return new ConvertMode(); }
void VRingModAnalogS::ConvertMode::InitializeClass() {}
void VRingModAnalogS::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VRingModAnalogS::ConvertMode::s_ConvertMode { nullptr };
VRingModAnalogS::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* item : { "Sin", "Tri", "Sin3", "Sin9" })
        AppendItem (item);
}
VRingModAnalogS::ConvertMode* VRingModAnalogS::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS (VRingModAnalogS, VDSPNode)

VRingModAnalogS::VRingModAnalogS() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kDrive] = SPortControlIn ("Drive", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kMode] = SPortControlIn ("Mode", 0, ConvertMode::GetConvertor());
    m_ctl[kPitch] = SPortControlIn ("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative);
    m_ctl[kTone] = SPortControlIn ("Tone", 0.5f, -1.0f, 1.0f, sc_percentage);
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage);
}

VRingModAnalogS& VRingModAnalogS::operator= (const VRingModAnalogS& other)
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

const VDSPPortTable<VRingModAnalogS>& VRingModAnalogS::GetPortTable()
{
    static const auto table
        = VDSPPortTable<VRingModAnalogS>().In (&VRingModAnalogS::m_in).Out (&VRingModAnalogS::m_out).In (&VRingModAnalogS::m_ctl);
    return table;
}

void VRingModAnalogS::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
    {
        voices[i].shelf.type = -1;
        voices[i].shelf.comp = 1.0f;
    }
}

float VRingModAnalogS::Response (float c, float s)
{
    const float a = clampf (c + 1.0f + 0.5f * (s > 0.0f ? s : 0.0f), 0.0f, 1.0f) / 2.0f;
    const float b = clampf (c - 1.0f + 0.5f * (s < 0.0f ? s : 0.0f), -1.0f, 0.0f) / 2.0f;
    return branches (a, b);
}

float VRingModAnalogS::Shape (int mode, float S)
{
    const float q = 0.58f * S;
    const float U = 2.6f * (q - q * q * q);
    const float V = 2.0f * U - U * U * U;
    // Weights rather than branches in the sample loop's spirit: one shape is 1.
    const float w[4] = { mode == 0 ? 1.0f : 0.0f, mode == 1 ? 1.0f : 0.0f, mode == 2 ? 1.0f : 0.0f, mode == 3 ? 1.0f : 0.0f };
    return w[0] * U + w[1] * S + w[2] * V + w[3] * V * V * V;
}

void VRingModAnalogS::Voice::Reset()
{
    phase = 0.0f;
    increment = 0.0f;
    restart = true;
    shelf.x1L = shelf.x2L = shelf.x1R = shelf.x2R = shelf.y1L = shelf.y2L = shelf.y1R = shelf.y2R = 0.0f;
}

void VRingModAnalogS::Voice::ProcessBuffer (const SongInfo* info)
{
    VRingModAnalogS& node = *m_node;
    const int v = m_voiceIndex;
    const SPortControlIn* ctl = node.m_ctl;
    const int m = EM::EnumIndex (ctl[kMode].GetVoiceValue (v), 4);
    float p = ctl[kPitch].GetVoiceValue (v);
    p = clampf (p, -126.0f, 126.0f);
    const float carrier = EM::Pow2 (p) * info->m_referenceFrequency * info->m_inverseInternalSampleRate;
    const float target = clampf (carrier, 0.0f, 0.5f);
    const float step = (target - increment) * info->m_inverseWholeBlockLength;
    if (restart)
    {
        phase = 0.0f;
        restart = false;
    }
    shelf.SetCoeffs (VFilterEQCommonSingle::kHighShelf, 3.0f * carrier, 0.75f, ctl[kTone].GetVoiceValue (v) * 24.0f);
    const float F0 = increment > 1e-8f ? increment : 1e-8f;
    const float G = 4.0f * F0;
    const float d = ctl[kDrive].GetVoiceValue (v);
    const float A = (d * d * d + 0.025f) / 2.0f;
    const float N = 16.0f / A;
    const float K = clampf (ctl[kWetMix].GetVoiceValue (v), 0.0f, 1.0f);

    const int n = EM::BlockSamples (info);
    const float* in[2] = { EM::InputOrSilence (node.m_in[0], info), EM::InputOrSilence (node.m_in[1], info) };
    float* out[2] = { node.m_out[0].m_buffer, node.m_out[1].m_buffer };
    if (in[0] == nullptr || in[1] == nullptr || out[0] == nullptr || out[1] == nullptr)
        return;
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    float F = F0, ph = phase;
    for (int i = 0; i < n; ++i)
    {
        const size_t at = i * stride + v;
        const float t = ph <= 0.5f ? ph : 1.0f - ph;
        const float R = 4.0f * (t - 0.25f);
        const float hi = R - 1.0f + G > 0.0f ? R - 1.0f + G : 0.0f;
        const float lo = R + 1.0f - G < 0.0f ? R + 1.0f - G : 0.0f;
        const float S = R - hi * hi / G + lo * lo / G;
        const float c = A * Shape (m, S);
        const float g0 = branches (clampf (c + 1.0f, 0.0f, 1.0f) / 2.0f, clampf (c - 1.0f, -1.0f, 0.0f) / 2.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float xin = in[ch][at];
            const float x = (Response (c, 0.25f * EM::Finite (xin)) - g0) * N; // a bad sample never reaches the shelf
            float& x1 = ch == 0 ? shelf.x1L : shelf.x1R;
            float& x2 = ch == 0 ? shelf.x2L : shelf.x2R;
            float& y1 = ch == 0 ? shelf.y1L : shelf.y1R;
            float& y2 = ch == 0 ? shelf.y2L : shelf.y2R;
            const float y = shelf.b0 * x + shelf.b1 * x1 + shelf.b2 * x2 - shelf.a1 * y1 - shelf.a2 * y2;
            x2 = x1;
            x1 = x - guard;
            y2 = y1;
            y1 = y;
            out[ch][at] = K * shelf.comp * y + (1.0f - K) * xin;
        }
        guard = -guard;
        ph += F;
        if (ph > 1.0f || ph < 0.0f)
            ph -= std::floor (ph);
        F += step;
    }
    phase = ph;
    increment = F;
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kAnalogRingClasses[] = { &VRingModAnalogS::ConvertMode::TheClass, &VRingModAnalogS::TheClass };

    int registerAnalogRing()
    {
        VRingModAnalogS::ConvertMode::GetConvertor();
        return RegisterClassList (kAnalogRingClasses, 2);
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerAnalogRing);
} // namespace

int RegisterNonlinearRingModulatorClasses() { return registerAnalogRing(); }
} // namespace VDSP
