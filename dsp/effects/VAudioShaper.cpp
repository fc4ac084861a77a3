#include "dsp/effects/VAudioShaper.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/support/VAnalog.h"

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
        for (int k = 0; k < ShaperCommon::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
    }

    template <class X>
    void initVoices (X& node, int count)
    {
        auto* voices = node.Voices();
        for (int i = 0; voices != nullptr && i < count; ++i)
            voices[i].state.offset = 1e-8f;
    }

    struct Pole
    {
        float a, g;
    };
    Pole pole (float v, float T)
    {
        float e = v + 1.0f;
        e = e > -126.0f ? (e < 126.0f ? e : 126.0f) : -126.0f;
        float f = EM::Pow2 (e);
        f = f > 0.0f ? f : 0.0f;
        const float a = std::exp (-6.2831855f * f * T);
        return { a, 1.0f - a };
    }

    template <class X>
    void processVoice (X& node, ShaperCommon::State& st, int v, const SongInfo* info)
    {
        using S = ShaperCommon;
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        st.dcCoeff = info->m_smoothing[0];
        const int mode = EM::EnumIndex (ctl[S::kMode].GetVoiceValue (v), 4);
        const float T = info->m_inverseInternalSampleRate;
        const Pole lpP = pole (ctl[S::kLPFreq].GetVoiceValue (v), T);
        const Pole hpP = pole (ctl[S::kHPFreq].GetVoiceValue (v), T);
        const Pole toneP = pole (ctl[S::kTone].GetVoiceValue (v), T);
        auto cube = [] (float x) {
            const float y = x * x * x;
            return y > 0.0f ? y : 0.0f;
        };
        const float tDrive = cube (ctl[S::kDrive].GetVoiceValue (v));
        const float tDirty = cube (ctl[S::kDirty].GetVoiceValue (v));
        const float tClean = cube (ctl[S::kClean].GetVoiceValue (v));
        float tWet = ctl[S::kWetMix].GetVoiceValue (v);
        tWet = tWet > 0.0f ? (tWet < 1.0f ? tWet : 1.0f) : 0.0f;
        const float r = info->m_inverseBlockLength;
        const float dDrive = (tDrive - st.drive) * r, dDirty = (tDirty - st.dirty) * r;
        const float dClean = (tClean - st.clean) * r, dWet = (tWet - st.wet) * r;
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
            const float d = st.offset;
            st.offset = -d;
            for (int c = 0; c < C; ++c)
            {
                st.lp[c] -= d;
                st.hs[c] -= d;
                st.dc[c] -= d;
                st.tone[c] -= d;
            }
            st.drive += dDrive;
            st.dirty += dDirty;
            st.clean += dClean;
            st.wet += dWet;
            const size_t at = i * stride + v;
            for (int c = 0; c < C; ++c)
            {
                // A bad sample becomes silence before it reaches a state; it is
                // also the dry signal.
                const float x = EM::Finite (in[c][at]);
                const float lp1 = st.lp[c] + lpP.g * (x - st.lp[c]);
                const float hs1 = st.hs[c] + hpP.g * (lp1 - st.hs[c]);
                const float band = hpP.a * (lp1 - st.hs[c]);
                const float rest = lpP.a * (x - st.lp[c]) + hs1;
                st.lp[c] = lp1;
                st.hs[c] = hs1;
                const float shaped = ShaperCommon::Curve (mode, st.drive * band);
                st.tone[c] = st.tone[c] + toneP.g * (shaped - st.tone[c]);
                const float mix = st.dirty * st.tone[c] + st.clean * rest;
                const float y = mix - st.dc[c];
                st.dc[c] = st.dc[c] + st.dcCoeff * y;
                out[c][at] = st.wet * y + (1.0f - st.wet) * x;
            }
        }
    }
} // namespace

//==============================================================================
void ShaperCommon::Init (SPortControlIn* ctl, VDSPPortConvert* mode)
{
    ctl[kMode] = SPortControlIn ("Mode", 0, mode);
    ctl[kDrive] = SPortControlIn ("Drive", "0db", "0db", "50db", ConvertHelpers::sc_amp);
    ctl[kLPFreq] = SPortControlIn ("LPFreq", "30KHz", "3Hz", "30KHz", ConvertHelpers::sc_frequency_log);
    ctl[kHPFreq] = SPortControlIn ("HPFreq", "3Hz", "3Hz", "30KHz", ConvertHelpers::sc_frequency_log);
    ctl[kDirty] = SPortControlIn ("Dirty", "0db", "-oodb", "0db", ConvertHelpers::sc_amp);
    ctl[kClean] = SPortControlIn ("Clean", "0db", "-oodb", "0db", ConvertHelpers::sc_amp);
    ctl[kTone] = SPortControlIn ("Tone", "100KHz", "10Hz", "100KHz", ConvertHelpers::sc_frequency_log);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
}

void ShaperCommon::FillModes (VConvertEnum& e)
{
    for (const char* item : { "Diode", "Ota", "OpAmp", "HalfRect" })
        e.AppendItem (item);
}

float ShaperCommon::Knee (float t)
{
    // t limited to [-2, 2] by comparison: the difference form loses its
    // precision for large arguments.
    const float c = t > -2.0f ? (t < 2.0f ? t : 2.0f) : (t == t ? -2.0f : 0.0f);
    return c * (1.0f + c * c * (std::fabs (c) / 16.0f - 0.25f));
}

float ShaperCommon::TableLookup (const float* table, float s)
{
    float u = 32.0f * s;
    u = u > -1022.0f ? (u < 1022.0f ? u : 1022.0f) : (u == u ? -1022.0f : 0.0f);
    const int k = static_cast<int> (u); // toward zero in every rounding mode
    const float phi = u - static_cast<float> (k);
    return table[1024 + k] + (table[1025 + k] - table[1024 + k]) * phi;
}

float ShaperCommon::Curve (int mode, float s)
{
    switch (mode)
    {
        case 0:
            return TableLookup (VAnalog::ms_diodelim_tab, s);
        case 1:
            return TableLookup (VAnalog::ms_otalim1_tab, s);
        case 2:
        case 3:
        {
            const float w = 20.1f * s;
            const float lo = mode == 2 ? -19.0f : -1.0f;
            if (w > 19.0f)
                return (19.0f + Knee (w - 19.0f)) / 20.1f;
            if (w < lo)
                return (lo + Knee (w - lo)) / 20.1f;
            return s;
        }
        default:
            return s;
    }
}

void ShaperCommon::State::Reset()
{
    for (int c = 0; c < 2; ++c)
        lp[c] = hs[c] = dc[c] = tone[c] = 0.0f;
    drive = 0.0f;
    dirty = clean = wet = 1.0f;
}

//==============================================================================
#define KAVI_SHAPER_NODE_IMPL(Node)                                                                                     \
    V_IMPLEMENT_CLASS_RECORD (Node::ConvertMode, VConvertEnum, #Node "::ConvertMode")                                   \
    Node::ConvertMode* Node::ConvertMode::New() { return new ConvertMode(); }                                           \
    void Node::ConvertMode::InitializeClass() {}                                                                        \
    void Node::ConvertMode::UninitializeClass() {}                                                                      \
    std::atomic<VObject*> Node::ConvertMode::s_ConvertMode { nullptr };                                                 \
    Node::ConvertMode::ConvertMode() : VConvertEnum (TheClass()) { ShaperCommon::FillModes (*this); }                   \
    Node::ConvertMode* Node::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }    \
    V_IMPLEMENT_CLASS (Node, VDSPNode)                                                                                  \
    Node::Node() : VDSPNodeTmpl (TheClass()) { ShaperCommon::Init (m_ctl, ConvertMode::GetConvertor()); }               \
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
    void Node::InitVoices (int count)                                                                                   \
    {                                                                                                                   \
        VDSPNodeTmpl::InitVoices (count);                                                                               \
        initVoices (*this, count);                                                                                      \
    }                                                                                                                   \
    void Node::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, state, m_voiceIndex, info); }

KAVI_SHAPER_NODE_IMPL (VAudioShaper)
KAVI_SHAPER_NODE_IMPL (VAudioShaperS)

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kShaperClasses[] = {
        &VAudioShaper::ConvertMode::TheClass,
        &VAudioShaper::TheClass,
        &VAudioShaperS::ConvertMode::TheClass,
        &VAudioShaperS::TheClass,
    };

    int registerShapers()
    {
        VAudioShaper::ConvertMode::GetConvertor();
        VAudioShaperS::ConvertMode::GetConvertor();
        return RegisterClassList (kShaperClasses, static_cast<int> (sizeof (kShaperClasses) / sizeof (kShaperClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerShapers);
} // namespace

int RegisterBandShaperClasses() { return registerShapers(); }
} // namespace VDSP
