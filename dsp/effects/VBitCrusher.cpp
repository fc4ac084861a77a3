#include "dsp/effects/VBitCrusher.h"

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
        for (int k = 0; k < BitCrusherCommon::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
    }

    float pow2Clamped (float e)
    {
        e = e > -126.0f ? (e < 126.0f ? e : 126.0f) : -126.0f;
        return EM::Pow2 (e);
    }

    template <class X>
    void processVoice (X& node, BitCrusherCommon::State& st, int v, const SongInfo* info)
    {
        using B = BitCrusherCommon;
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        const float T = info->m_inverseInternalSampleRate;
        st.dcCoeff = 1.0f - std::exp (-4.0f * 3.14159265f * T);
        auto pole = [T] (float value) {
            float f = pow2Clamped (value + 1.0f);
            f = f > 0.0f ? f : 0.0f;
            return std::exp (-6.2831855f * f * T);
        };
        const float aLP = pole (ctl[B::kLPFreq].GetVoiceValue (v)), gLP = 1.0f - aLP;
        const float aHP = pole (ctl[B::kHPFreq].GetVoiceValue (v)), gHP = 1.0f - aHP;
        const float aTone = pole (ctl[B::kTone].GetVoiceValue (v)), gTone = 1.0f - aTone;
        float step = 2.0f * pow2Clamped (ctl[B::kFreq].GetVoiceValue (v) + 1.0f) * T;
        step = step > 0.0f ? (step < 1.0f ? step : 1.0f) : 0.0f;
        const float L = pow2Clamped (ctl[B::kBits].GetVoiceValue (v));
        auto cube = [] (float x) {
            const float y = x * x * x;
            return y > 0.0f ? y : 0.0f;
        };
        float tWet = ctl[B::kWetMix].GetVoiceValue (v);
        tWet = tWet > 0.0f ? (tWet < 1.0f ? tWet : 1.0f) : 0.0f;
        const float r = info->m_inverseBlockLength;
        const float dDrive = (cube (ctl[B::kDrive].GetVoiceValue (v)) - st.drive) * r;
        const float dDirty = (cube (ctl[B::kDirty].GetVoiceValue (v)) - st.dirty) * r;
        const float dClean = (cube (ctl[B::kClean].GetVoiceValue (v)) - st.clean) * r;
        const float dWet = (tWet - st.wet) * r;
        const int n = EM::BlockSamples (info);
        if (n < 1)
            return;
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
            st.drive += dDrive;
            st.dirty += dDirty;
            st.clean += dClean;
            st.wet += dWet;
            const size_t at = i * stride + v;
            float x[C], band[C], rest[C];
            for (int c = 0; c < C; ++c)
            {
                x[c] = EM::Finite (in[c][at]); // a bad sample never reaches a state
                const float lp1 = st.lp[c] + gLP * (x[c] - st.lp[c]);
                const float hs1 = st.hs[c] + gHP * (lp1 - st.hs[c]);
                band[c] = aHP * (lp1 - st.hs[c]);
                rest[c] = aLP * (x[c] - st.lp[c]) + hs1;
                st.lp[c] = lp1;
                st.hs[c] = hs1;
            }
            st.phase += step;
            if (st.phase >= 1.0f)
            {
                st.phase -= std::floor (st.phase);
                for (int c = 0; c < C; ++c)
                    st.held[c] = BitCrusherCommon::Quantise (st.drive * band[c], L);
            }
            for (int c = 0; c < C; ++c)
            {
                st.tone[c] = st.tone[c] + gTone * (st.held[c] - st.tone[c]);
                const float mix = st.dirty * st.tone[c] + st.clean * rest[c];
                const float y = mix - st.dc[c];
                st.dc[c] = st.dc[c] + st.dcCoeff * y;
                out[c][at] = st.wet * y + (1.0f - st.wet) * x[c];
            }
        }
    }
} // namespace

void BitCrusherCommon::Init (SPortControlIn* ctl)
{
    ctl[kDrive] = SPortControlIn ("Drive", "0db", "-oodb", "50db", ConvertHelpers::sc_amp);
    ctl[kFreq] = SPortControlIn ("Freq", "100KHz", "1Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kBits] = SPortControlIn ("Bits", 16.0f, 16.0f, 1.0f, ConvertHelpers::sc_double);
    ctl[kLPFreq] = SPortControlIn ("LPFreq", "100KHz", "1Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kHPFreq] = SPortControlIn ("HPFreq", "1Hz", "1Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kDirty] = SPortControlIn ("Dirty", "0db", "-oodb", "0db", ConvertHelpers::sc_amp);
    ctl[kClean] = SPortControlIn ("Clean", "0db", "-oodb", "0db", ConvertHelpers::sc_amp);
    ctl[kTone] = SPortControlIn ("Tone", "100KHz", "10Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
}

float BitCrusherCommon::Quantise (float s, float levels)
{
    // s limited to [-2, 2] by comparison: the difference form loses its
    // precision for large arguments.
    const float c = s > -2.0f ? (s < 2.0f ? s : 2.0f) : (s == s ? -2.0f : 0.0f);
    const float k = c * (1.0f + c * c * (std::fabs (c) / 16.0f - 0.25f));
    // floor in floating point: exact in every rounding mode and at any level count.
    return std::floor (k * levels + 0.5f) / levels;
}

void BitCrusherCommon::State::Reset()
{
    phase = 1.0f;
    for (int c = 0; c < 2; ++c)
        held[c] = lp[c] = hs[c] = dc[c] = tone[c] = 0.0f;
    drive = 0.0f;
    dirty = clean = wet = 1.0f;
}

//==============================================================================
#define KAVI_CRUSHER_NODE_IMPL(Node)                                                                                    \
    V_IMPLEMENT_CLASS (Node, VDSPNode)                                                                                  \
    Node::Node() : VDSPNodeTmpl (TheClass()) { BitCrusherCommon::Init (m_ctl); }                                        \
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
    void Node::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, state, m_voiceIndex, info); }

KAVI_CRUSHER_NODE_IMPL (VBitCrusher)
KAVI_CRUSHER_NODE_IMPL (VBitCrusherS)

namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kCrusherClasses[] = {
        &VBitCrusher::TheClass,
        &VBitCrusherS::TheClass,
    };

    int registerCrushers()
    {
        return RegisterClassList (kCrusherClasses, static_cast<int> (sizeof (kCrusherClasses) / sizeof (kCrusherClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerCrushers);
} // namespace

int RegisterBitCrusherClasses() { return registerCrushers(); }
} // namespace VDSP
