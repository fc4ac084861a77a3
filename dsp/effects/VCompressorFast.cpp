#include "dsp/effects/VCompressorFast.h"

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
            to.m_side[c] = from.m_side[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < FastCompCommon::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
        to.m_meter = from.m_meter;
    }

    template <class X>
    void processVoice (X& node, FastCompCommon::State& st, int v, const SongInfo* info)
    {
        using F = FastCompCommon;
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        st.inGain = std::pow (10.0f, ctl[F::kInGain].GetVoiceValue (v) / 20.0f);
        st.outGain = std::pow (10.0f, ctl[F::kOutGain].GetVoiceValue (v) / 20.0f);
        st.mix = ctl[F::kWetMix].GetVoiceValue (v);
        const float T = ctl[F::kThreshold].GetVoiceValue (v);
        st.threshold = std::pow (10.0f, T / 20.0f);
        st.ratio = ctl[F::kRatio].GetVoiceValue (v) + 1.0f;
        const double rate = info->m_internalSampleRate;
        const double ta = EM::Pow2 (ctl[F::kAttack].GetVoiceValue (v) - 1.0f);
        const double tr = EM::Pow2 (ctl[F::kRelease].GetVoiceValue (v) - 1.0f);
        const float ca = static_cast<float> (std::exp (-0.6931471805599453 / (ta * rate)));
        const float cr = static_cast<float> (std::exp (-0.6931471805599453 / (tr * rate)));

        const bool side = EM::IsOn (ctl[F::kSidechain].GetVoiceValue (v));
        const float* dry[C];
        const float* det[C];
        float* out[C];
        for (int c = 0; c < C; ++c)
        {
            dry[c] = EM::InputOrSilence (node.m_in[c], info);
            // A side-chain without a buffer is read as silence.
            det[c] = side ? EM::InputOrSilence (node.m_side[c], info) : dry[c];
            out[c] = node.m_out[c].m_buffer;
            if (dry[c] == nullptr || det[c] == nullptr || out[c] == nullptr)
                return;
        }

        const int n = EM::BlockSamples (info);
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        const float t = st.threshold, r = st.ratio, gi = st.inGain, go = st.outGain, mix = st.mix;
        float e = st.envelope, g = st.gain, H = 0.0f;
        for (int s = 0; s < n; ++s)
        {
            const size_t at = s * stride + v;
            float x = std::fabs (gi * det[0][at]);
            if constexpr (C == 2)
                x = std::fmax (x, std::fabs (gi * det[1][at]));
            x = x > t ? x : t; // a NaN detector sample reads as the threshold
            e += (x - e) * (1.0f - (e < x ? ca : cr));
            if (! (e > t)) // at the threshold the reduction is 0: exactly unity
                g = 1.0f;
            else
            {
                const float E = 20.0f * std::log10 (e);
                const float R = E - ((E - T) / r + T);
                g = std::pow (10.0f, -0.05f * R);
                H = R > H ? R : H;
            }
            for (int c = 0; c < C; ++c)
                out[c][at] = go * dry[c][at] * g * mix + (1.0f - mix) * dry[c][at];
        }
        st.envelope = e;
        st.gain = g;
        const float meter = 1.0f - H / 60.0f;
        st.meter = meter > 0.0f ? meter : 0.0f;
        if (v < node.AllocatedVoiceCount())
            node.ControlOutValues (0)[v] = st.meter;
    }
} // namespace

void FastCompCommon::Init (SPortControlIn* ctl)
{
    ctl[kAttack] = SPortControlIn ("Attack", "1ms", "0.1ms", "100ms", ConvertHelpers::sc_time_log);
    ctl[kRelease] = SPortControlIn ("Release", "100ms", "10ms", "2s", ConvertHelpers::sc_time_log);
    ctl[kThreshold] = SPortControlIn ("Threshold", "-20dB", "-60dB", "0dB", ConvertHelpers::sc_decibel);
    ctl[kInGain] = SPortControlIn ("InGain", "0.0dB", "-24dB", "24dB", ConvertHelpers::sc_decibel);
    ctl[kOutGain] = SPortControlIn ("OutGain", "0.0dB", "-24dB", "48dB", ConvertHelpers::sc_decibel);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
    ctl[kRatio] = SPortControlIn ("Ratio", "4", "1", "50", ConvertHelpers::sc_double_log);
    ctl[kSidechain] = SPortControlIn ("Sidechain", "Off", "Off", "On", ConvertHelpers::sc_switch);
}

void FastCompCommon::State::Reset()
{
    envelope = 0.25f;
    gain = 1.0f;
    threshold = 0.25f;
    inGain = 1.0f;
    outGain = 1.0f;
    mix = 1.0f;
    ratio = 2.0f;
}

//==============================================================================
V_IMPLEMENT_CLASS (VCompressorFast, VDSPNode)

VCompressorFast::VCompressorFast() : VDSPNodeTmpl (TheClass()) { FastCompCommon::Init (m_ctl); }

VCompressorFast& VCompressorFast::operator= (const VCompressorFast& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VCompressorFast>& VCompressorFast::GetPortTable()
{
    static const auto table = VDSPPortTable<VCompressorFast>()
                                  .In (&VCompressorFast::m_in)
                                  .In (&VCompressorFast::m_side)
                                  .Out (&VCompressorFast::m_out)
                                  .In (&VCompressorFast::m_ctl)
                                  .Out (&VCompressorFast::m_meter);
    return table;
}

void VCompressorFast::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, state, m_voiceIndex, info); }

//==============================================================================
V_IMPLEMENT_CLASS (VCompressorFastS, VDSPNode)

VCompressorFastS::VCompressorFastS() : VDSPNodeTmpl (TheClass()) { FastCompCommon::Init (m_ctl); }

VCompressorFastS& VCompressorFastS::operator= (const VCompressorFastS& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VCompressorFastS>& VCompressorFastS::GetPortTable()
{
    static const auto table = VDSPPortTable<VCompressorFastS>()
                                  .In (&VCompressorFastS::m_in)
                                  .In (&VCompressorFastS::m_side)
                                  .Out (&VCompressorFastS::m_out)
                                  .In (&VCompressorFastS::m_ctl)
                                  .Out (&VCompressorFastS::m_meter);
    return table;
}

void VCompressorFastS::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, state, m_voiceIndex, info); }

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kFastCompClasses[] = {
        &VCompressorFast::TheClass,
        &VCompressorFastS::TheClass,
    };

    int registerFastComp()
    {
        return RegisterClassList (kFastCompClasses, static_cast<int> (sizeof (kFastCompClasses) / sizeof (kFastCompClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerFastComp);
} // namespace

int RegisterFastCompressorClasses() { return registerFastComp(); }
} // namespace VDSP
