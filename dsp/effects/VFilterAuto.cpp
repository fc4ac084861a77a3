#include "dsp/effects/VFilterAuto.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/support/VAnalog.h"
#include "dsp/support/VTrig.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;
    using FA = FilterAutoCommon;

    float clip (float v)
    {
        // Limited by comparison (the difference form loses precision for large values).
        const float k = 6.6666665f;
        return v > -k ? (v < k ? v : k) : (v == v ? -k : 0.0f);
    }

    float diodeLimit (float bp)
    {
        float t = 32.0f * bp;
        t = t > -1022.0f ? (t < 1022.0f ? t : 1022.0f) : (t == t ? -1022.0f : 0.0f);
        const int k = static_cast<int> (t); // toward zero in every rounding mode
        const float* tab = VAnalog::ms_diodelim_tab;
        return tab[1024 + k] + (tab[1025 + k] - tab[1024 + k]) * (t - static_cast<float> (k));
    }

    float sinLookup (float x)
    {
        const float u = 2048.0f * x;
        const int k = static_cast<int> (u);
        const float* T = VTrig::ms_sin_tab + 1024;
        return T[k] + (T[k + 1] - T[k]) * (u - static_cast<float> (k));
    }

    float sqrtOneStep (float r)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &r, sizeof (bits));
        const std::uint32_t eb = (0xBE6A3000u - bits) >> 1;
        float y;
        std::memcpy (&y, &eb, sizeof (y));
        y = y * (1.5f - 0.5f * r * y * y);
        return y * r;
    }

    /** Newton steps for the diode currents of C branches at drives vd. */
    template <int C>
    void solveCurrents (float* current, const float* vd)
    {
        bool any = false;
        for (int c = 0; c < C; ++c)
            any = any || vd[c] > 0.0f;
        if (! any)
        {
            for (int c = 0; c < C; ++c)
                current[c] = 0.0f;
            return;
        }
        float i[C];
        for (int c = 0; c < C; ++c)
            i[c] = current[c] > 0.0f ? current[c] : 0.0f;
        for (int step = 0; step < 3; ++step)
        {
            bool done = true;
            for (int c = 0; c < C; ++c)
            {
                const float f = 0.0475f * std::log (i[c] + 5.9e-9f) + 820.0f * i[c] + 0.90004486f - vd[c];
                const float fp = 0.0475f / (i[c] + 5.9e-9f) + 820.0f;
                float next = i[c] - f / fp;
                next = next > 0.0f ? next : 0.0f;
                done = done && 0.001f * next > std::fabs (next - i[c]);
                i[c] = next;
            }
            if (done)
                break;
        }
        for (int c = 0; c < C; ++c)
            current[c] = i[c];
    }

    template <class X>
    void assignNode (X& to, const X& from)
    {
        for (int c = 0; c < X::kChannels; ++c)
        {
            to.m_in[c] = from.m_in[c];
            to.m_side[c] = from.m_side[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < FA::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
        to.m_env = from.m_env;
    }

    template <class X>
    void setEnvOut (X& node, int v, float value)
    {
        if (v >= 0 && v < node.AllocatedVoiceCount() && node.ControlOutValueArray().Count() >= node.AllocatedVoiceCount())
            node.ControlOutValues (0)[v] = value;
    }

    template <class X, class V>
    void prepareVoice (X& node, V& voice, const SongInfo* info)
    {
        voice.envelope.init (info->m_blockLengthMax > 0 ? info->m_blockLengthMax : 0, 0.0f);
        const float T = info->m_inverseInternalSampleRate;
        voice.state.dcCoeff = 1.0f - std::exp (-62.831856f * T);
        voice.state.detCoeff = 1.0f - std::exp (-15.079646f * T);
        setEnvOut (node, voice.m_voiceIndex, -4.0f);
    }

    template <class X, class V>
    void processVoice (X& node, V& voice, const SongInfo* info)
    {
        constexpr int C = X::kChannels;
        FA::State& st = voice.state;
        const int v = voice.m_voiceIndex;
        const SPortControlIn* ctl = node.m_ctl;
        const float T = info->m_inverseInternalSampleRate;
        const int n = EM::BlockSamples (info) < voice.envelope.Count() ? EM::BlockSamples (info) : voice.envelope.Count();
        const float r = info->m_inverseBlockLength;

        const float drv = ctl[FA::kDrive].GetVoiceValue (v) > 0.0f ? ctl[FA::kDrive].GetVoiceValue (v) : 0.0f;
        const float outd = ctl[FA::kOutDrive].GetVoiceValue (v) > 0.0f ? ctl[FA::kOutDrive].GetVoiceValue (v) : 0.0f;
        float wetT = ctl[FA::kWetMix].GetVoiceValue (v);
        wetT = wetT > 0.0f ? (wetT < 1.0f ? wetT : 1.0f) : 0.0f;
        const float dDrive = (drv * drv * drv / 0.3f - st.drive) * r;
        const float dOut = (outd * outd * outd * 0.3f - st.outGain) * r;
        const float dWet = (wetT - st.wet) * r;
        const float dPitch = (ctl[FA::kPitch].GetVoiceValue (v) - st.pitch) * r;

        const float o = st.offset;
        for (int c = 0; c < C; ++c)
        {
            st.lp[c] -= o;
            st.bp[c] -= o;
            st.dc[c] -= o;
        }
        st.vc -= o;
        st.va -= o;
        st.offset = -o;

        auto p2 = [] (float e) { return EM::Pow2 (e < 126.0f ? e : 126.0f); };
        const float tauA = (p2 (ctl[FA::kAttack].GetVoiceValue (v) - 1.0f) / 0.001f) * 8200.0f * 4.7e-7f;
        const float X_ = std::exp (-T / tauA);
        const float Rr = (p2 (ctl[FA::kRelease].GetVoiceValue (v) - 1.0f) / 0.1f) * 180000.0f;

        const float* in[C];
        const float* src[C];
        float* out[C];
        const bool ext = EM::IsOn (ctl[FA::kExtSidechain].GetVoiceValue (v));
        for (int c = 0; c < C; ++c)
        {
            in[c] = EM::InputOrSilence (node.m_in[c], info);
            src[c] = ext && node.m_side[c].m_input != nullptr ? node.m_side[c].m_input : in[c];
            out[c] = node.m_out[c].m_buffer;
            if (in[c] == nullptr || out[c] == nullptr)
                return;
        }
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        if (! EM::IsOn (ctl[FA::kIn].GetVoiceValue (v)))
        {
            for (int c = 0; c < C; ++c)
                if (in[c] != out[c])
                    for (int i = 0; i < n; ++i)
                        out[c][i * stride + v] = in[c][i * stride + v];
            setEnvOut (node, v, 0.0f);
            return;
        }
        const int mode = EM::EnumIndex (ctl[FA::kMode].GetVoiceValue (v), 5);
        const float depth = ctl[FA::kEnvDepth].GetVoiceValue (v);

        // Envelope pass.
        float* env = voice.envelope.Data();
        float envOut = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const size_t at = i * stride + v;
            float vd[C];
            for (int c = 0; c < C; ++c)
            {
                const float e = EM::Finite (src[c][at]) - st.detHp[c]; // a bad sample never reaches a state
                st.detHp[c] += e * st.detCoeff;
                float u = std::fabs (2.0f * 10.0f * depth * e);
                u = u < 6.6666665f ? u : 6.6666665f;
                u = u * (1.0f - 0.0225f * u * u + 0.0016875f * u * u * u);
                vd[c] = u - st.vc;
            }
            solveCurrents<C> (st.current, vd);
            float current = 0.0f;
            for (int c = 0; c < C; ++c)
                current += st.current[c];
            st.vc += ((current - st.vc / Rr) - st.vc / 3300000.0f) / 4.7e-7f * T;
            st.va += (st.vc - st.va) * (1.0f - X_);
            const float va1 = 1.0f + st.va;
            env[i] = (FA::Log2 (va1 > 1.0f ? va1 : 1.0f) - 1.0f) * 10.0f * depth;
            if (std::fabs (env[i]) > std::fabs (envOut))
                envOut = env[i];
        }

        // Filter pass.
        float res = ctl[FA::kRes].GetVoiceValue (v);
        res = res > 0.0f ? res : 0.0f;
        const float q = 2.0f - 2.0f * sqrtOneStep (res);
        float fmd = ctl[FA::kFMDepth].GetVoiceValue (v);
        fmd = fmd > 0.0f ? fmd : 0.0f;
        const float FM = 5.0f * fmd * fmd;
        const float F0T = info->m_referenceFrequency * T;
        for (int i = 0; i < n; ++i)
        {
            const size_t at = i * stride + v;
            st.wet += dWet;
            st.drive += dDrive;
            st.outGain += dOut;
            st.pitch += dPitch;
            float oct = st.pitch + env[i];
            oct = oct > -10.0f ? (oct < 10.0f ? oct : 10.0f) : -10.0f;
            float x = EM::Pow2 (oct) * F0T;
            const float s0 = EM::Finite (src[0][at]);
            x = 0.5f * (x + FM * x * s0);
            x = x > 0.0f ? (x < 0.24f ? x : 0.24f) : 0.0f;
            const float g = 4.0f * sinLookup (x);
            const float cc = q * g * g / 6.0f;
            const float g1 = g - cc, q1 = q - cc;
            for (int c = 0; c < C; ++c)
            {
                const float xin = in[c][at];
                const float a = st.drive * EM::Finite (xin);
                st.lp[c] += g1 * FA::Saturate (st.bp[c]);
                const float L = diodeLimit (st.bp[c]);
                const float hp = a - st.lp[c] - q1 * st.bp[c] - st.bp[c] + L;
                st.hp[c] = hp;
                st.bp[c] += g1 * FA::Saturate (hp);
                float tap;
                switch (mode)
                {
                    case 0: tap = st.lp[c]; break;
                    case 1: tap = st.bp[c]; break;
                    case 2: tap = hp; break;
                    case 3: tap = st.lp[c] - hp; break;
                    default: tap = st.lp[c] + hp; break;
                }
                const float w = FA::Saturate (tap) * st.outGain;
                const float y = w - st.dc[c];
                st.dc[c] += y * st.dcCoeff;
                out[c][at] = (1.0f - st.wet) * xin + st.wet * y;
            }
        }
        setEnvOut (node, v, envOut);
    }
} // namespace

void FilterAutoCommon::Init (SPortControlIn* ctl, VDSPPortConvert* mode)
{
    ctl[kDrive] = SPortControlIn ("Drive", "0db", "-oodb", "30db", ConvertHelpers::sc_amp);
    ctl[kMode] = SPortControlIn ("Mode", 0, mode);
    ctl[kPitch] = SPortControlIn ("Pitch", 0.0f, -6.0f, 6.0f, ConvertHelpers::sc_pitch_relative);
    ctl[kRes] = SPortControlIn ("Res", 0.5f, 0.0f, 1.2f, ConvertHelpers::sc_double);
    ctl[kOutDrive] = SPortControlIn ("OutDrive", "0db", "0db", "30db", ConvertHelpers::sc_amp);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
    ctl[kIn] = SPortControlIn ("In", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_switch);
    ctl[kExtSidechain] = SPortControlIn ("ExtSidechain", "Off", "Off", "On", ConvertHelpers::sc_switch);
    ctl[kAttack] = SPortControlIn ("Attack", "1ms", "0.1ms", "1s", ConvertHelpers::sc_time_log);
    ctl[kRelease] = SPortControlIn ("Release", "0.1s", "1ms", "10s", ConvertHelpers::sc_time_log);
    ctl[kEnvDepth] = SPortControlIn ("EnvDepth", "50%", "-100%", "100%", ConvertHelpers::sc_percentage);
    ctl[kFMDepth] = SPortControlIn ("FMDepth", "0%", "0%", "100%", ConvertHelpers::sc_percentage);
}

void FilterAutoCommon::FillModes (VConvertEnum& e)
{
    for (const char* item : { "Low", "Band", "High", "Peak", "Notch" })
        e.AppendItem (item);
}

float FilterAutoCommon::Saturate (float v)
{
    const float c = clip (v);
    return c * (1.0f - 0.0225f * c * c + 0.0016875f * std::fabs (c) * c * c);
}

float FilterAutoCommon::Log2 (double y)
{
    std::uint64_t bits;
    std::memcpy (&bits, &y, sizeof (bits));
    const int e = static_cast<int> ((bits >> 52) & 0x7ff) - 1023;
    const std::uint64_t mbits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &mbits, sizeof (m));
    return static_cast<float> (((0.15468105905881002 * m - 1.0388359554215043) * m + 3.0337445033806807) * m
                               + (e - 2.1495896070179867));
}

void FilterAutoCommon::State::Reset()
{
    for (int c = 0; c < 2; ++c)
    {
        dc[c] = 0.0f;
        lp[c] = 1e-8f;
        bp[c] = hp[c] = 0.0f;
        detHp[c] = 0.0f;
        current[c] = 1e-12f;
    }
    pitch = 1.0f;
    drive = outGain = 0.0f;
    vc = va = 0.0f;
    wet = 1.0f;
}

//==============================================================================
#define KAVI_FILTERAUTO_IMPL(Node)                                                                                      \
    V_IMPLEMENT_CLASS_RECORD (Node::ConvertMode, VConvertEnum, #Node "::ConvertMode")                                   \
    Node::ConvertMode* Node::ConvertMode::New() { return new ConvertMode(); }                                           \
    void Node::ConvertMode::InitializeClass() {}                                                                        \
    void Node::ConvertMode::UninitializeClass() {}                                                                      \
    std::atomic<VObject*> Node::ConvertMode::s_ConvertMode { nullptr };                                                 \
    Node::ConvertMode::ConvertMode() : VConvertEnum (TheClass()) { FilterAutoCommon::FillModes (*this); }               \
    Node::ConvertMode* Node::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }    \
    V_IMPLEMENT_CLASS (Node, VDSPNode)                                                                                  \
    Node::Node() : VDSPNodeTmpl (TheClass()) { FilterAutoCommon::Init (m_ctl, ConvertMode::GetConvertor()); }           \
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
        static const auto table = VDSPPortTable<Node>().In (&Node::m_in).In (&Node::m_side).Out (&Node::m_out)          \
                                      .In (&Node::m_ctl).Out (&Node::m_env);                                            \
        return table;                                                                                                   \
    }                                                                                                                   \
    void Node::InitVoices (int count)                                                                                   \
    {                                                                                                                   \
        VDSPNodeTmpl::InitVoices (count);                                                                               \
        Voice* voices = Voices();                                                                                       \
        for (int i = 0; voices != nullptr && i < count; ++i)                                                            \
            voices[i].state.offset = 1e-8f;                                                                             \
    }                                                                                                                   \
    void Node::Voice::PrepareStream (const SongInfo* info) { prepareVoice (*m_node, *this, info); }                     \
    void Node::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, *this, info); }

KAVI_FILTERAUTO_IMPL (VFilterAuto)
KAVI_FILTERAUTO_IMPL (VFilterAutoS)

namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kFilterAutoClasses[] = {
        &VFilterAuto::ConvertMode::TheClass,
        &VFilterAuto::TheClass,
        &VFilterAutoS::ConvertMode::TheClass,
        &VFilterAutoS::TheClass,
    };

    int registerFilterAuto()
    {
        VFilterAuto::ConvertMode::GetConvertor();
        VFilterAutoS::ConvertMode::GetConvertor();
        return RegisterClassList (kFilterAutoClasses, 4);
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerFilterAuto);
} // namespace

int RegisterAutoFilterClasses() { return registerFilterAuto(); }
} // namespace VDSP
