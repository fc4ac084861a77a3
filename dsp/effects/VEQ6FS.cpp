#include "dsp/effects/VEQ6FS.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"

#include <cmath>
#include <cstdio>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;

    /** clamp(v, 0, 1) + 0.5 as an integer, the same under every rounding mode. */
    bool onFromHalf (float v)
    {
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        return SourceMath::FloorToInt (v + 0.5f) != 0;
    }
} // namespace

V_IMPLEMENT_CLASS_RECORD (VEQ6FS::ConvertMode, VConvertEnum, "VEQ6FS::ConvertMode")
VEQ6FS::ConvertMode* VEQ6FS::ConvertMode::New() { return new ConvertMode(); }
void VEQ6FS::ConvertMode::InitializeClass() {}
void VEQ6FS::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VEQ6FS::ConvertMode::s_ConvertMode { nullptr };
VEQ6FS::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    AppendItem ("12dB");
    AppendItem ("24dB");
}
VEQ6FS::ConvertMode* VEQ6FS::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

//==============================================================================
V_IMPLEMENT_CLASS (VEQ6FS, VDSPNode)

VEQ6FS::VEQ6FS() : VDSPNodeTmpl (TheClass())
{
    VDSPPortConvert* sw = sc_switch;
    VDSPPortConvert* fr = sc_frequency_log;
    VDSPPortConvert* slope = ConvertMode::GetConvertor();
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kHPFIn] = SPortControlIn ("HPF-In", "Off", "Off", "On", sw);
    m_ctl[kHPFFreq] = SPortControlIn ("HPF-Freq", "80Hz", "20Hz", "300Hz", fr);
    m_ctl[kHPFSlope] = SPortControlIn ("HPF-Slope", 0, slope);
    m_ctl[kLPFIn] = SPortControlIn ("LPF-In", "Off", "Off", "On", sw);
    m_ctl[kLPFFreq] = SPortControlIn ("LPF-Freq", "3KHz", "1KHz", "15KHz", fr);
    m_ctl[kLPFSlope] = SPortControlIn ("LPF-Slope", 0, slope);
    m_ctl[kLOBell] = SPortControlIn ("LO-Bell", "Off", "Off", "On", sw);
    m_ctl[kHIBell] = SPortControlIn ("HI-Bell", "Off", "Off", "On", sw);
    static const char* const kBandNames[kBands] = { "LO", "1", "2", "3", "4", "HI" };
    static const char* const kDefaults[kBands] = { "80Hz", "160Hz", "320Hz", "640Hz", "1280Hz", "2560Hz" };
    char name[32];
    for (int b = 0; b < kBands; ++b)
    {
        const int p = kFirstBand + 4 * b;
        std::snprintf (name, sizeof (name), "%s-Q", kBandNames[b]);
        m_ctl[p] = SPortControlIn (name, "2.0", "12.0", "0.25", VConvertSSLQ::GetConvertor());
        std::snprintf (name, sizeof (name), "%s-Freq", kBandNames[b]);
        m_ctl[p + 1] = SPortControlIn (name, kDefaults[b], "20Hz", "20kHz", fr);
        std::snprintf (name, sizeof (name), "%s-Gain", kBandNames[b]);
        m_ctl[p + 2] = SPortControlIn (name, "0dB", "-24dB", "24dB", VConvertSSLDecibel::GetConvertor());
        std::snprintf (name, sizeof (name), "%s-In", kBandNames[b]);
        m_ctl[p + 3] = SPortControlIn (name, "Off", "Off", "On", sw);
    }
}

VEQ6FS& VEQ6FS::operator= (const VEQ6FS& other)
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

const VDSPPortTable<VEQ6FS>& VEQ6FS::GetPortTable()
{
    static const auto table = VDSPPortTable<VEQ6FS>().In (&VEQ6FS::m_in).Out (&VEQ6FS::m_out).In (&VEQ6FS::m_ctl);
    return table;
}

void VEQ6FS::Voice::Reset()
{
    for (auto& s : sections)
        s.Reset();
}

void VEQ6FS::Voice::UpdateCoeffs (const SongInfo* info)
{
    EM::ScopedRoundNearest nearest;
    const SPortControlIn* ctl = m_node->m_ctl;
    const int v = m_voiceIndex;
    const float rate = info->m_internalSampleRate;
    const float inv = info->m_inverseInternalSampleRate;

    const float hp = VSSLEqCommon::HertzFromValue (ctl[kHPFFreq].GetVoiceValue (v)) * inv;
    sections[kHP1].DesignPass (VFilterEQCommon::kTypeHighPass, hp, 0.7f, 1.0f);
    sections[kHP2].DesignPass (VFilterEQCommon::kTypeHighPass, hp, 0.7f, 1.0f);
    const float lp = VSSLEqCommon::HertzFromValue (ctl[kLPFFreq].GetVoiceValue (v)) * inv;
    sections[kLP1].DesignPass (VFilterEQCommon::kTypeLowPass, lp, 0.7f, 1.0f);
    sections[kLP2].DesignPass (VFilterEQCommon::kTypeLowPass, lp, 0.7f, 1.0f);

    for (int b = 0; b < kBands; ++b)
    {
        const int p = kFirstBand + 4 * b;
        const double q = VSSLEqCommon::QFromValue (ctl[p].GetVoiceValue (v));
        const double hz = VSSLEqCommon::HertzFromValue (ctl[p + 1].GetVoiceValue (v));
        const double db = VSSLEqCommon::GainDbFromValue (ctl[p + 2].GetVoiceValue (v));
        in[b] = EM::IsOn (ctl[p + 3].GetVoiceValue (v));
        double bc[3], ac[3];
        if (b == 0 && ! EM::IsOn (ctl[kLOBell].GetVoiceValue (v)))
            VSSLEqCommon::SSLlowshelf (hz, db, rate, bc, ac);
        else if (b == kBands - 1 && ! EM::IsOn (ctl[kHIBell].GetVoiceValue (v)))
            VSSLEqCommon::SSLhighshelf (hz, db, rate, bc, ac);
        else
            VSSLEqCommon::SSLpeak (hz, q, db, rate, bc, ac);
        sections[kFirstBandSection + b].SetCoeffs (bc, ac);
    }
}

void VEQ6FS::Voice::ProcessBuffer (const SongInfo* info)
{
    UpdateCoeffs (info);
    VEQ6FS& node = *m_node;
    const SPortControlIn* ctl = node.m_ctl;
    const int v = m_voiceIndex;
    float mix = ctl[kWetMix].GetVoiceValue (v);
    mix = mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f;
    const bool hpOn = onFromHalf (ctl[kHPFIn].GetVoiceValue (v));
    const bool hp24 = onFromHalf (ctl[kHPFSlope].GetVoiceValue (v));
    const bool lpOn = onFromHalf (ctl[kLPFIn].GetVoiceValue (v));
    const bool lp24 = onFromHalf (ctl[kLPFSlope].GetVoiceValue (v));

    const float* in1 = EM::InputOrSilence (node.m_in[0], info);
    const float* in2 = EM::InputOrSilence (node.m_in[1], info);
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (in1 == nullptr || in2 == nullptr || out1 == nullptr || out2 == nullptr)
        return;
    const int n = EM::BlockSamples (info);
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);

    // The sections in the order they run this block.
    int chain[kSections];
    int count = 0;
    if (hpOn)
    {
        chain[count++] = kHP1;
        if (hp24)
            chain[count++] = kHP2;
    }
    if (lpOn)
    {
        chain[count++] = kLP1;
        if (lp24)
            chain[count++] = kLP2;
    }
    for (int b = 0; b < kBands; ++b)
        if (in[b])
            chain[count++] = kFirstBandSection + b;

    for (int i = 0; i < n; ++i)
    {
        const size_t at = i * stride + v;
        double u0 = in1[at], u1 = in2[at];
        for (int k = 0; k < count; ++k)
        {
            VFilterEQCommon& s = sections[chain[k]];
            u0 = s.TickD (0, u0);
            u1 = s.TickD (1, u1);
            s.FlipOffset();
        }
        out1[at] = static_cast<float> (u0) * mix + in1[at] * (1.0f - mix);
        out2[at] = static_cast<float> (u1) * mix + in2[at] * (1.0f - mix);
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kEQ6Classes[] = {
        &VEQ6FS::ConvertMode::TheClass,
        &VEQ6FS::TheClass,
    };

    int registerEQ6()
    {
        VEQ6FS::ConvertMode::GetConvertor();
        VConvertSSLDecibel::GetConvertor();
        VConvertSSLQ::GetConvertor();
        return RegisterClassList (kEQ6Classes, static_cast<int> (sizeof (kEQ6Classes) / sizeof (kEQ6Classes[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerEQ6);
} // namespace

int RegisterSixBandEQClasses() { return registerEQ6(); }
} // namespace VDSP
