#include "dsp/effects/VFreqShifter.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/support/VTrig.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
const float VDownsampler2Flt::_coef_arr[7] = { 0.0457281f, 0.168088f, 0.332501f, 0.504486f, 0.663202f, 0.803781f, 0.933856f };

namespace
{
    namespace EM = EffectMath;

    template <class X>
    void assignNode (X& to, const X& from)
    {
        for (int c = 0; c < 2; ++c)
        {
            to.m_in[c] = from.m_in[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < FreqShifterCommon::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
    }

    template <class X, class V>
    void processVoice (X& node, V& voice, const SongInfo* info)
    {
        using F = FreqShifterCommon;
        constexpr int C = X::kChannels;
        const int v = voice.m_voiceIndex;
        const SPortControlIn* ctl = node.m_ctl;
        const float a = ctl[F::kAmp].GetVoiceValue (v);
        const float target = a * a * a > 0.0f ? a * a * a : 0.0f;
        const float dAmp = (target - voice.amp) * info->m_inverseBlockLength;
        float wet = ctl[F::kWetMix].GetVoiceValue (v);
        wet = wet > 0.0f ? (wet < 1.0f ? wet : 1.0f) : 0.0f;
        float p = ctl[F::kPitch].GetVoiceValue (v);
        p = p > -126.0f ? (p < 126.0f ? p : 126.0f) : -126.0f;
        float m = 0.5f + info->m_referenceFrequency * info->m_inverseInternalSampleRate * (EM::Pow2 (p) - 1.0f);
        m = m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
        const float h = m / 2.0f;
        if (C == 1)
        {
            voice.channel[0].downCos.FlushBranchA();
            voice.channel[0].downSin.FlushBranchA();
            voice.channel[0].upCos.m_first.FlushBranchA();
            voice.channel[0].upCos.m_second.FlushBranchA();
            voice.channel[0].upSin.m_first.FlushBranchA();
            voice.channel[0].upSin.m_second.FlushBranchA();
        }
        const int n = EM::BlockSamples (info);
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
        for (int i = 0; i < n; ++i)
        {
            const size_t at = i * stride + v;
            voice.sign = -voice.sign;
            voice.phase += m;
            if (voice.phase > 1.0f)
                voice.phase -= 1.0f;
            if (! (voice.phase >= 0.0f && voice.phase <= 1.0f))
                voice.phase = 0.0f;
            const float phi = voice.phase;
            float p2 = phi + h + 0.25f;
            if (p2 > 1.0f)
                p2 -= 1.0f;
            const float cosQ = F::Lookup (phi + 0.25f), cosP = F::Lookup (p2);
            const float sinQ = F::Lookup (phi), sinP = F::Lookup (phi + h);
            voice.amp += dAmp;
            const float g = voice.amp;
            for (int c = 0; c < C; ++c)
            {
                F::Channel& ch = voice.channel[c];
                const float x = in[c][at];
                const float w = voice.sign * EM::Finite (x); // a bad sample never reaches the filters
                float q1, p1, q2, p2s;
                ch.upCos.Run (w, q1, p1);
                ch.upSin.Run (w, q2, p2s);
                const float yc = ch.downCos.Run (p1 * cosP, q1 * cosQ);
                const float ys = ch.downSin.Run (p2s * sinP, q2 * sinQ);
                const float y = yc + ys;
                out[c][at] = C == 1 ? g * (1.0f - wet) * x + g * wet * y : (1.0f - wet) * x + g * wet * y;
            }
        }
    }
} // namespace

void FreqShifterCommon::Init (SPortControlIn* ctl)
{
    ctl[kPitch] = SPortControlIn ("Pitch", 0.0f, -3.0f, 3.0f, ConvertHelpers::sc_pitch_relative);
    ctl[kAmp] = SPortControlIn ("Amp", 0.75f, 0.0f, 2.0f, ConvertHelpers::sc_amp);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
}

float FreqShifterCommon::Lookup (float u)
{
    float x = 2048.0f * u;
    x = x > 0.0f ? (x < 4096.0f ? x : 4096.0f) : 0.0f;
    const int k = static_cast<int> (x); // toward zero in every rounding mode
    const float f = x - static_cast<float> (k);
    const float* T = VTrig::ms_sin_tab + 1024;
    return T[k] + f * (T[k + 1] - T[k]);
}

//==============================================================================
#define KAVI_FREQSHIFT_IMPL(Node)                                                                                       \
    V_IMPLEMENT_CLASS (Node, VDSPNode)                                                                                  \
    Node::Node() : VDSPNodeTmpl (TheClass()) { FreqShifterCommon::Init (m_ctl); }                                       \
    Node& Node::operator= (const Node& other)                                                                           \
    {                                                                                                                   \
        if (this != &other)                                                                                             \
        {                                                                                                               \
            VDSPNodeTmpl::operator= (other);                                                                            \
            assignNode (*this, other);                                                                                  \
        }                                                                                                               \
        return *this;                                                                                                   \
    }                                                                                                                   \
    const VDSPPortTable<Node>& Node::GetPortTable()                                                                     \
    {                                                                                                                   \
        static const auto table = VDSPPortTable<Node>().In (&Node::m_in).Out (&Node::m_out).In (&Node::m_ctl);          \
        return table;                                                                                                   \
    }                                                                                                                   \
    void Node::Voice::Reset()                                                                                           \
    {                                                                                                                   \
        sign = 1.0f;                                                                                                    \
        phase = 0.0f;                                                                                                   \
        amp = 0.0f;                                                                                                     \
        for (auto& ch : channel)                                                                                        \
            ch.Clear();                                                                                                 \
    }                                                                                                                   \
    void Node::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, *this, info); }

KAVI_FREQSHIFT_IMPL (VFreqShifter)
KAVI_FREQSHIFT_IMPL (VFreqShifterS)

namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kShifterClasses[] = { &VFreqShifter::TheClass, &VFreqShifterS::TheClass };

    int registerShifters() { return RegisterClassList (kShifterClasses, 2); }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerShifters);
} // namespace

int RegisterFrequencyShifterClasses() { return registerShifters(); }
} // namespace VDSP
