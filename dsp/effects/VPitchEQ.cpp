#include "dsp/effects/VPitchEQ.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"

#include <cmath>
#include <cstdio>

using namespace VFoundation;

namespace VDSP
{
namespace EM = EffectMath;

V_IMPLEMENT_CLASS (VPitchEQ, VDSPNode)

VPitchEQ::VPitchEQ() : VDSPNodeTmpl (TheClass())
{
    VDSPPortConvert* q = VConvertSSLQ::GetConvertor();
    VDSPPortConvert* db = VConvertSSLDecibel::GetConvertor();
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kPitch] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_ctl[kLOBell] = SPortControlIn ("LO-Bell", "Off", "Off", "On", sc_switch);
    m_ctl[kHIBell] = SPortControlIn ("HI-Bell", "Off", "Off", "On", sc_switch);
    struct Band
    {
        const char* name;
        const char* pitch;
        const char* lo;
        const char* hi;
    };
    // Each pitch default lies 24 semitones below its range, as stored presets expect.
    static const Band kBandsInfo[kBands] = {
        { "LO", "-48 st", "-24 st", "+0 st" },
        { "MID", "-24 st", "+0 st", "+24 st" },
        { "HI", "+0 st", "+24 st", "+48 st" },
    };
    char name[32];
    for (int b = 0; b < kBands; ++b)
    {
        const Band& info = kBandsInfo[b];
        const int p = kFirstBand + 4 * b;
        std::snprintf (name, sizeof (name), "%s-Q", info.name);
        m_ctl[p] = SPortControlIn (name, "2.0", "12.0", "0.25", q);
        std::snprintf (name, sizeof (name), "%s-Pitch", info.name);
        m_ctl[p + 1] = SPortControlIn (name, info.pitch, info.lo, info.hi, sc_pitch_relative);
        std::snprintf (name, sizeof (name), "%s-Gain", info.name);
        m_ctl[p + 2] = SPortControlIn (name, "0dB", "-24dB", "24dB", db);
        std::snprintf (name, sizeof (name), "%s-In", info.name);
        m_ctl[p + 3] = SPortControlIn (name, "Off", "Off", "On", sc_switch);
    }
}

VPitchEQ& VPitchEQ::operator= (const VPitchEQ& other)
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

const VDSPPortTable<VPitchEQ>& VPitchEQ::GetPortTable()
{
    static const auto table = VDSPPortTable<VPitchEQ>().In (&VPitchEQ::m_in).Out (&VPitchEQ::m_out).In (&VPitchEQ::m_ctl);
    return table;
}

void VPitchEQ::Voice::Reset()
{
    for (auto& s : sections)
        s.Reset();
}

void VPitchEQ::Voice::UpdateCoeffs (const SongInfo* info)
{
    EM::ScopedRoundNearest nearest;
    const SPortControlIn* ctl = m_node->m_ctl;
    const int v = m_voiceIndex;
    const double rate = info->m_internalSampleRate;
    const float P = ctl[kPitch].GetVoiceValue (v);
    const bool lowBell = EM::IsOn (ctl[kLOBell].GetVoiceValue (v));
    const bool highBell = EM::IsOn (ctl[kHIBell].GetVoiceValue (v));
    for (int b = 0; b < kBands; ++b)
    {
        const int p = kFirstBand + 4 * b;
        Settings& s = settings[b];
        s.q = ctl[p].GetVoiceValue (v);
        s.frequency = static_cast<float> (std::exp2 (static_cast<double> (ctl[p + 1].GetVoiceValue (v) + P))
                                          * info->m_referenceFrequency);
        // The gain reaches +-20 dB: the value is held to -1..1 before the law.
        const float g = ctl[p + 2].GetVoiceValue (v);
        s.gain = g > -1.0f ? (g < 1.0f ? g : 1.0f) : (g == g ? -1.0f : 0.0f);
        s.in = EM::IsOn (ctl[p + 3].GetVoiceValue (v));
        const double db = VSSLEqCommon::GainDbFromValue (s.gain);
        double bc[3], ac[3];
        if (b == 0 && ! lowBell)
            VSSLEqCommon::SSLlowshelf (s.frequency, db, rate, bc, ac);
        else if (b == kBands - 1 && ! highBell)
            VSSLEqCommon::SSLhighshelf (s.frequency, db, rate, bc, ac);
        else
            VSSLEqCommon::SSLpeak (s.frequency, std::exp (-static_cast<double> (s.q)), db, rate, bc, ac);
        sections[b].SetCoeffs (bc, ac);
    }
}

void VPitchEQ::Voice::ProcessBuffer (const SongInfo* info)
{
    UpdateCoeffs (info);
    VPitchEQ& node = *m_node;
    const int v = m_voiceIndex;
    float W = node.m_ctl[kWetMix].GetVoiceValue (v);
    W = W > 0.0f ? (W < 1.0f ? W : 1.0f) : 0.0f;
    const float* in1 = EM::InputOrSilence (node.m_in[0], info);
    const float* in2 = EM::InputOrSilence (node.m_in[1], info);
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (in1 == nullptr || in2 == nullptr || out1 == nullptr || out2 == nullptr)
        return;
    const int n = EM::BlockSamples (info);
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    for (int i = 0; i < n; ++i)
    {
        const size_t at = i * stride + v;
        double u0 = in1[at], u1 = in2[at];
        for (int b = 0; b < kBands; ++b)
            if (settings[b].in)
            {
                u0 = sections[b].TickD (0, u0);
                u1 = sections[b].TickD (1, u1);
                sections[b].FlipOffset();
            }
        out1[at] = in1[at] * (1.0f - W) + static_cast<float> (u0) * W;
        out2[at] = in2[at] * (1.0f - W) + static_cast<float> (u1) * W;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kPitchEQClasses[] = { &VPitchEQ::TheClass };

    int registerPitchEQ()
    {
        VConvertSSLDecibel::GetConvertor();
        VConvertSSLQ::GetConvertor();
        return RegisterClassList (kPitchEQClasses, 1);
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerPitchEQ);
} // namespace

int RegisterPitchEQClasses() { return registerPitchEQ(); }
} // namespace VDSP
