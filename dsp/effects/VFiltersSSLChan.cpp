#include "dsp/effects/VFiltersSSLChan.h"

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

    template <class X>
    void assignNode (X& to, const X& from)
    {
        for (int c = 0; c < X::kChannels; ++c)
        {
            to.m_in[c] = from.m_in[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < SSLChanFilters::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
    }

    template <class X, class V>
    void processVoice (X& node, V& voice, const SongInfo* info)
    {
        constexpr int C = X::kChannels;
        const int v = voice.m_voiceIndex;
        voice.filters.UpdateCoeffs (node.m_ctl, v, info, C == 2);
        const float* in[C];
        float* out[C];
        for (int c = 0; c < C; ++c)
        {
            in[c] = EM::InputOrSilence (node.m_in[c], info);
            out[c] = node.m_out[c].m_buffer;
            if (in[c] == nullptr || out[c] == nullptr)
                return;
        }
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        voice.filters.template Process<C> (node.m_ctl, v, in, out, EM::BlockSamples (info), stride);
    }
} // namespace

void SSLChanFilters::InitPorts (SPortControlIn* ctl)
{
    ctl[kHPIn] = SPortControlIn ("HPIn", "Off", "Off", "On", ConvertHelpers::sc_switch);
    ctl[kHPFreq] = SPortControlIn ("HPFreq", "20hz", "20hz", "500hz", ConvertHelpers::sc_frequency_log);
    ctl[kLPIn] = SPortControlIn ("LPIn", "Off", "Off", "On", ConvertHelpers::sc_switch);
    ctl[kLPFreq] = SPortControlIn ("LPFreq", "18Khz", "500hz", "18Khz", ConvertHelpers::sc_frequency_log);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
}

void SSLChanFilters::Reset (bool lowPassToo)
{
    pending = true;
    hpOn = lpOn = false;
    hpFreq = lpFreq = 0.0f;
    a = f = 0.0f;
    for (int c = 0; c < 2; ++c)
        s[c] = low[c] = band[c] = lastD[c] = lastHigh[c] = 0.0f;
    if (lowPassToo)
        lowPass.Reset();
}

void SSLChanFilters::UpdateCoeffs (const SPortControlIn* ctl, int v, const SongInfo* info, bool nearest)
{
    // The stereo class designs under round-to-nearest; the mono class under
    // the caller's mode.
    std::fenv_t saved;
    if (nearest)
    {
        std::fegetenv (&saved);
        std::fesetround (FE_TONEAREST);
    }
    // A new processing rate redesigns both filters as a changed frequency would.
    const bool rateChanged = designRate != info->m_internalSampleRate;
    designRate = info->m_internalSampleRate;
    const float inv = info->m_inverseInternalSampleRate;

    hpOn = EM::IsOn (ctl[kHPIn].GetVoiceValue (v));
    const float hpv = ctl[kHPFreq].GetVoiceValue (v);
    if (pending || rateChanged || hpv != hpFreq)
    {
        hpFreq = hpv;
        const float fn = EM::Pow2 (hpv + 1.0f) * inv;
        a = 1.0f - std::exp (-2.0f * 3.14159265f * fn);
        const float fc = fn < 0.125f ? fn : 0.125f;
        f = nearest ? static_cast<float> (2.0 * std::sin (3.141592653589793 * static_cast<double> (fc)))
                    : 2.0f * std::sin (3.14159265f * fc);
    }
    lpOn = EM::IsOn (ctl[kLPIn].GetVoiceValue (v));
    const float lpv = ctl[kLPFreq].GetVoiceValue (v);
    if (pending || rateChanged || lpv != lpFreq)
    {
        lpFreq = lpv;
        const float fn = EM::Pow2 (lpv + 1.0f) * inv;
        if (rateChanged)
            lowPass.m_freq = -1.0f; // the cached design was for another rate
        lowPass.DesignPass (VFilterEQCommon::kTypeLowPass, fn, 0.70710677f, 0.0f);
    }
    pending = false;
    if (nearest)
        std::fesetenv (&saved);
}

template <int C>
void SSLChanFilters::Process (const SPortControlIn* ctl, int v, const float* const* in, float* const* out, int n, size_t stride)
{
    float mix = ctl[kWetMix].GetVoiceValue (v);
    mix = mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f;
    const float e = blockOffset;
    blockOffset = -e;
    for (int c = 0; c < C; ++c)
    {
        s[c] -= e;
        low[c] -= e;
        band[c] -= e;
    }
    for (int i = 0; i < n; ++i)
    {
        const size_t at = i * stride + v;
        for (int c = 0; c < C; ++c)
        {
            const float x = in[c][at];
            float u = x;
            if (hpOn)
            {
                const float d = x - s[c];
                s[c] = s[c] + a * d;
                low[c] = low[c] + f * band[c];
                const float high = d - low[c] - band[c];
                band[c] = band[c] + f * high;
                lastD[c] = d;
                lastHigh[c] = high;
                u = high;
            }
            if (lpOn)
                u = static_cast<float> (lowPass.Tick (c, u));
            out[c][at] = x * (1.0f - mix) + u * mix;
        }
        if (lpOn)
            lowPass.FlipOffset();
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VFiltersSSLChan, VDSPNode)

VFiltersSSLChan::VFiltersSSLChan() : VDSPNodeTmpl (TheClass()) { SSLChanFilters::InitPorts (m_ctl); }

VFiltersSSLChan& VFiltersSSLChan::operator= (const VFiltersSSLChan& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VFiltersSSLChan>& VFiltersSSLChan::GetPortTable()
{
    static const auto table = VDSPPortTable<VFiltersSSLChan>()
                                  .In (&VFiltersSSLChan::m_in)
                                  .Out (&VFiltersSSLChan::m_out)
                                  .In (&VFiltersSSLChan::m_ctl);
    return table;
}

void VFiltersSSLChan::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, *this, info); }

//==============================================================================
V_IMPLEMENT_CLASS (VFiltersSSLChanS, VDSPNode)

VFiltersSSLChanS::VFiltersSSLChanS() : VDSPNodeTmpl (TheClass()) { SSLChanFilters::InitPorts (m_ctl); }

VFiltersSSLChanS& VFiltersSSLChanS::operator= (const VFiltersSSLChanS& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VFiltersSSLChanS>& VFiltersSSLChanS::GetPortTable()
{
    static const auto table = VDSPPortTable<VFiltersSSLChanS>()
                                  .In (&VFiltersSSLChanS::m_in)
                                  .Out (&VFiltersSSLChanS::m_out)
                                  .In (&VFiltersSSLChanS::m_ctl);
    return table;
}

void VFiltersSSLChanS::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, *this, info); }

float VFiltersSSLChanS::ConvertToUnitsFromVal01X (float v) { return static_cast<float> (20.0 * std::pow (10.0, 3.0 * v)); }
float VFiltersSSLChanS::ConvertToUnitsFromVal01Y (float v) { return 40.0f * v - 20.0f; }
float VFiltersSSLChanS::ConvertToVal01FromUnitsX (float hz)
{
    const float v = static_cast<float> (std::log10 (hz / 20.0) / 3.0);
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
float VFiltersSSLChanS::ConvertToVal01FromUnitsY (float db)
{
    db = db > -20.0f ? (db < 20.0f ? db : 20.0f) : -20.0f;
    const float v = (db + 20.0f) / 40.0f;
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kChanFilterClasses[] = {
        &VFiltersSSLChan::TheClass,
        &VFiltersSSLChanS::TheClass,
    };

    int registerChanFilters()
    {
        return RegisterClassList (kChanFilterClasses, static_cast<int> (sizeof (kChanFilterClasses) / sizeof (kChanFilterClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerChanFilters);
} // namespace

int RegisterChannelFilterClasses() { return registerChanFilters(); }
} // namespace VDSP
