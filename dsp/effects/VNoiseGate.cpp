#include "dsp/effects/VNoiseGate.h"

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

    /** The counter never runs further below zero than this: only its sign
        matters there, and it must not wrap round on long silences. */
    constexpr std::int32_t kHoldFloor = -2;

    template <class X>
    void assignNode (X& to, const X& from)
    {
        for (int c = 0; c < X::kChannels; ++c)
        {
            to.m_in[c] = from.m_in[c];
            to.m_side[c] = from.m_side[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < NoiseGateCommon::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
        to.m_env = from.m_env;
    }

    template <class X>
    void initVoices (X& node, int count)
    {
        auto* voices = node.Voices();
        for (int i = 0; voices != nullptr && i < count; ++i)
            voices[i].state.offset = 1e-8f;
    }

    template <class X>
    void processVoice (X& node, NoiseGateCommon::State& st, int v, const SongInfo* info)
    {
        using G = NoiseGateCommon;
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        const float fs = info->m_internalSampleRate;
        const float T = info->m_inverseInternalSampleRate;
        const float twoPi = 6.2831855f;
        const float ta = EM::Pow2 (ctl[G::kAttack].GetVoiceValue (v) - 1.0f);
        const float ca = 1.0f - std::exp (-twoPi / (ta * fs));
        const float tr = EM::Pow2 (ctl[G::kRelease].GetVoiceValue (v) - 1.0f);
        const float r = std::exp (-twoPi / (tr * fs));
        float holdSamples = EM::Pow2 (ctl[G::kHold].GetVoiceValue (v) - 1.0f) * fs + 0.5f;
        holdSamples = holdSamples < 1e9f ? holdSamples : 1e9f;
        const std::int32_t H = SourceMath::FloorToInt (holdSamples);
        const float theta = std::pow (10.0f, 0.30103f * G::Log2 (ctl[G::kThreshold].GetVoiceValue (v)) * 20.0f / 20.0f);
        const float thetaH = theta * std::pow (10.0f, 0.30103f * G::Log2 (ctl[G::kHysteresis].GetVoiceValue (v)) * 20.0f / 20.0f);
        float fl = EM::Pow2 (ctl[G::kLPFreq].GetVoiceValue (v) + 1.0f);
        fl = fl > 0.0f ? fl : 0.0f;
        const float cl = 1.0f - std::exp (-twoPi * fl * T);
        float fh = EM::Pow2 (ctl[G::kHPFreq].GetVoiceValue (v) + 1.0f);
        fh = fh > 0.0f ? fh : 0.0f;
        const float Rh = std::exp (-twoPi * fh * T);
        float wet = ctl[G::kWetMix].GetVoiceValue (v);
        wet = wet > 0.0f ? (wet < 1.0f ? wet : 1.0f) : 0.0f;
        const bool side = EM::IsOn (ctl[G::kSidechain].GetVoiceValue (v));
        const bool preview = EM::IsOn (ctl[G::kPreview].GetVoiceValue (v));

        const float* x[C];
        const float* k[C];
        float* out[C];
        for (int c = 0; c < C; ++c)
        {
            x[c] = EM::InputOrSilence (node.m_in[c], info);
            // A side-chain without a buffer falls back to its main input.
            k[c] = side && node.m_side[c].m_input != nullptr ? node.m_side[c].m_input : x[c];
            out[c] = node.m_out[c].m_buffer;
            if (x[c] == nullptr || out[c] == nullptr)
                return;
        }

        const int n = EM::BlockSamples (info);
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        float g = st.gain, peak = st.peak, o = st.offset, envMax = st.gain;
        std::int32_t count = st.hold;
        for (int i = 0; i < n; ++i)
        {
            const size_t at = i * stride + v;
            float key[C];
            float a = 0.0f;
            for (int c = 0; c < C; ++c)
            {
                st.lp[c] -= o;
                st.hs[c] -= o;
                const float kin = EM::Finite (k[c][at]); // a bad key sample never reaches the filters
                st.lp[c] += (kin - st.lp[c]) * cl;
                const float d = st.lp[c] - st.hs[c];
                st.hs[c] += (1.0f - Rh) * d;
                key[c] = Rh * d;
                const float ak = std::fabs (key[c]);
                a = ak > a ? ak : a;
            }
            o = -o;
            const float decayed = peak * r;
            peak = a > decayed ? a : decayed;
            if (a > theta)
                count = H;
            else if (count > 1 && peak > thetaH)
                count = H;
            else
                count = count - 2 > kHoldFloor ? count - 2 : kHoldFloor;
            if (count < 0)
                g = g * r;
            else
            {
                g = g + (1.0f - g) * ca;
                envMax = g > envMax ? g : envMax;
            }
            for (int c = 0; c < C; ++c)
                out[c][at] = preview ? key[c] : (1.0f - wet) * x[c][at] + wet * g * x[c][at];
        }
        st.gain = g;
        st.peak = peak;
        st.offset = o;
        st.hold = count;
        if (v < node.AllocatedVoiceCount())
            node.ControlOutValues (0)[v] = envMax;
    }
} // namespace

void NoiseGateCommon::Init (SPortControlIn* ctl)
{
    ctl[kAttack] = SPortControlIn ("Attack", "1ms", "0.1ms", "1s", ConvertHelpers::sc_time_log);
    ctl[kHold] = SPortControlIn ("Hold", "10ms", "0.1ms", "1s", ConvertHelpers::sc_time_log);
    ctl[kRelease] = SPortControlIn ("Release", "100ms", "1ms", "10s", ConvertHelpers::sc_time_log);
    ctl[kThreshold] = SPortControlIn ("Threshold", "-40dB", "-96dB", "0dB", ConvertHelpers::sc_amp);
    ctl[kSidechain] = SPortControlIn ("Sidechain", "Off", "Off", "On", ConvertHelpers::sc_switch);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
    ctl[kHysteresis] = SPortControlIn ("Hysteresis", "-6dB", "-12dB", "0dB", ConvertHelpers::sc_amp);
    ctl[kLPFreq] = SPortControlIn ("LPFreq", "100KHz", "1Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kHPFreq] = SPortControlIn ("HPFreq", "1Hz", "1Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kPreview] = SPortControlIn ("Preview", "Off", "Off", "On", ConvertHelpers::sc_switch);
}

float NoiseGateCommon::Log2 (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    bits &= 0x7fffffffu;
    const int e = static_cast<int> (bits >> 23) - 127;
    const std::uint32_t mbits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &mbits, sizeof (m));
    const float c = m - 1.0f;
    return ((0.15468106f * c - 0.5747928f) * c + 1.4201158f) * c + static_cast<float> (e);
}

void NoiseGateCommon::State::Reset()
{
    hold = 0;
    gain = 0.0f;
    peak = 0.0f;
    lp[0] = lp[1] = hs[0] = hs[1] = 0.0f;
}

//==============================================================================
V_IMPLEMENT_CLASS (VNoiseGate, VDSPNode)

VNoiseGate::VNoiseGate() : VDSPNodeTmpl (TheClass()) { NoiseGateCommon::Init (m_ctl); }

VNoiseGate& VNoiseGate::operator= (const VNoiseGate& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VNoiseGate>& VNoiseGate::GetPortTable()
{
    static const auto table = VDSPPortTable<VNoiseGate>()
                                  .In (&VNoiseGate::m_in)
                                  .In (&VNoiseGate::m_side)
                                  .Out (&VNoiseGate::m_out)
                                  .In (&VNoiseGate::m_ctl)
                                  .Out (&VNoiseGate::m_env);
    return table;
}

void VNoiseGate::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    initVoices (*this, count);
}

void VNoiseGate::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, state, m_voiceIndex, info); }

//==============================================================================
V_IMPLEMENT_CLASS (VNoiseGateS, VDSPNode)

VNoiseGateS::VNoiseGateS() : VDSPNodeTmpl (TheClass()) { NoiseGateCommon::Init (m_ctl); }

VNoiseGateS& VNoiseGateS::operator= (const VNoiseGateS& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VNoiseGateS>& VNoiseGateS::GetPortTable()
{
    static const auto table = VDSPPortTable<VNoiseGateS>()
                                  .In (&VNoiseGateS::m_in)
                                  .In (&VNoiseGateS::m_side)
                                  .Out (&VNoiseGateS::m_out)
                                  .In (&VNoiseGateS::m_ctl)
                                  .Out (&VNoiseGateS::m_env);
    return table;
}

void VNoiseGateS::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    initVoices (*this, count);
}

void VNoiseGateS::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, state, m_voiceIndex, info); }

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kGateClasses[] = {
        &VNoiseGate::TheClass,
        &VNoiseGateS::TheClass,
    };

    int registerGates()
    {
        return RegisterClassList (kGateClasses, static_cast<int> (sizeof (kGateClasses) / sizeof (kGateClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerGates);
} // namespace

int RegisterNoiseGateClasses() { return registerGates(); }
} // namespace VDSP
