#include "dsp/effects/VCompressorSSLMixbus.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VString.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <string>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;

    template <class X>
    void initNode (X& node)
    {
        // The node's own converters exist before the ports parse through them.
        node.m_thresholdScale.adopt (new VConvertDoubleScaled (-30.0f, 20.0f, "dB", 3));
        node.m_makeupScale.adopt (new VConvertDoubleScaled (-10.0f, 30.0f, "dB", 3));
        node.m_hpConvert.adopt (new typename X::VConvertFrequencyHP());
        using P = MixbusPorts;
        SPortControlIn* c = node.m_ctl;
        c[P::kThreshold] = SPortControlIn ("Threshold", "0dB", "-30dB", "20dB", node.m_thresholdScale.get());
        c[P::kAttack] = SPortControlIn ("Attack", 1.0f, 0.0f, 6.0f, X::ConvertAttackMode::GetConvertor());
        c[P::kRatio] = SPortControlIn ("Ratio", 1.0f, 0.0f, 3.0f, X::ConvertRatioMode::GetConvertor());
        c[P::kRelease] = SPortControlIn ("Release", 2.0f, 0.0f, 5.0f, X::ConvertReleaseMode::GetConvertor());
        c[P::kMakeup] = SPortControlIn ("Makeup", "0dB", "-30dB", "20dB", node.m_makeupScale.get());
        c[P::kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
        c[P::kIn] = SPortControlIn ("In", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_switch);
        c[P::kExtSidechain] = SPortControlIn ("ExtSidechain", 0.0f, 0.0f, 1.0f, ConvertHelpers::sc_switch);
        c[P::kSidechainHP] = SPortControlIn ("SidechainHP", "Off", "Off", "2000", node.m_hpConvert.get());
        c[P::kAnalogLimit] = SPortControlIn ("AnalogLimit", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_switch);
        c[P::kLog] = SPortControlIn ("Log", 0.0f, 0.0f, 1.0f, ConvertHelpers::sc_switch);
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
        for (int k = 0; k < MixbusPorts::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
        // The ports keep this node's own converters (same fixed ranges).
        to.m_ctl[MixbusPorts::kThreshold].SetConvert (to.m_thresholdScale.get());
        to.m_ctl[MixbusPorts::kMakeup].SetConvert (to.m_makeupScale.get());
        to.m_ctl[MixbusPorts::kSidechainHP].SetConvert (to.m_hpConvert.get());
        to.m_comp = from.m_comp;
    }

    template <class X>
    void prepareScratch (X& node, const SongInfo* info)
    {
        const bool rows = node.AllocatedVoiceCount() > 1;
        node.m_scratch.init (rows ? 3 * X::kChannels * info->m_blockLengthMax : 0, 0.0f);
    }

    template <class X>
    void setMeter (X& node, int v, float value)
    {
        if (v >= 0 && v < node.AllocatedVoiceCount() && node.ControlOutValueArray().Count() >= node.AllocatedVoiceCount())
            node.ControlOutValues (0)[v] = value;
    }

    template <class X>
    void processVoice (X& node, MixbusComp& core, int v, const SongInfo* info)
    {
        using P = MixbusPorts;
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        core.setSampleRate (info->m_internalSampleRate);
        auto* ratios = X::ConvertRatioMode::GetConvertor();
        auto* attacks = X::ConvertAttackMode::GetConvertor();
        auto* releases = X::ConvertReleaseMode::GetConvertor();
        const int ratio = static_cast<int> (ratios->Val (EM::EnumIndex (ctl[P::kRatio].GetVoiceValue (v), 3)));
        core.setThresholdPot (ctl[P::kThreshold].GetVoiceValue (v));
        core.setAttack (attacks->Val (EM::EnumIndex (ctl[P::kAttack].GetVoiceValue (v), 6)));
        const float release = releases->Val (EM::EnumIndex (ctl[P::kRelease].GetVoiceValue (v), 5));
        float hz = EM::Pow2 (ctl[P::kSidechainHP].GetVoiceValue (v) + 1.0f);
        if (! (hz >= 20.01f))
            hz = 2.34f;
        core.setRelease (release);
        core.setMakeupGainPot (ctl[P::kMakeup].GetVoiceValue (v));
        core.setRatio (ratio, EM::IsOn (ctl[P::kAnalogLimit].GetVoiceValue (v)));
        core.setSidechainHP (hz);
        const float mix = ctl[P::kWetMix].GetVoiceValue (v);
        core.setMix (mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f);

        const int n = EM::BlockSamples (info);
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        const bool ext = EM::IsOn (ctl[P::kExtSidechain].GetVoiceValue (v));
        const float* in[C];
        const float* side[C];
        float* out[C];
        for (int c = 0; c < C; ++c)
        {
            in[c] = EM::InputOrSilence (node.m_in[c], info);
            side[c] = ext && node.m_side[c].m_input != nullptr ? node.m_side[c].m_input : in[c];
            out[c] = node.m_out[c].m_buffer;
            if (in[c] == nullptr || out[c] == nullptr)
                return;
        }
        if (! EM::IsOn (ctl[P::kIn].GetVoiceValue (v)))
        {
            for (int c = 0; c < C; ++c)
                if (in[c] != out[c])
                    for (int s = 0; s < n; ++s)
                        out[c][s * stride + v] = in[c][s * stride + v];
            setMeter (node, v, 0.0f);
            return;
        }

        const float* runSide[C];
        const float* runIn[C];
        float* runOut[C];
        if (stride != 1)
        {
            // Rows of several voices: this voice's lane is gathered into runs.
            const size_t max = static_cast<size_t> (info->m_blockLengthMax);
            if (static_cast<size_t> (node.m_scratch.Count()) < 3 * C * max)
                return;
            for (int c = 0; c < C; ++c)
            {
                float* s = node.m_scratch.Data() + static_cast<size_t> (3 * c) * max;
                float* i = s + max;
                runOut[c] = i + max;
                for (int k = 0; k < n; ++k)
                {
                    s[k] = side[c][k * stride + v];
                    i[k] = in[c][k * stride + v];
                }
                runSide[c] = s;
                runIn[c] = i;
            }
        }
        else
            for (int c = 0; c < C; ++c)
            {
                runSide[c] = side[c];
                runIn[c] = in[c];
                runOut[c] = out[c];
            }
        if constexpr (C == 2)
            core.process (runSide[0], runSide[1], runIn[0], runIn[1], runOut[0], runOut[1], n);
        else
            core.processMono (runSide[0], runIn[0], runOut[0], n);
        if (stride != 1)
            for (int c = 0; c < C; ++c)
                for (int k = 0; k < n; ++k)
                    out[c][k * stride + v] = runOut[c][k];
        setMeter (node, v, core.m_meter);
    }

    template <class X>
    bool displayCurve (X& node, VArray2<float>& curve)
    {
        std::fenv_t saved;
        std::fegetenv (&saved);
        std::fesetround (FE_DOWNWARD);
        const int ratio = static_cast<int> (
            X::ConvertRatioMode::GetConvertor()->Val (EM::EnumIndex (node.m_ctl[MixbusPorts::kRatio].GetVoiceValue (0), 3)));
        const SongInfo* info = node.GetSongInfo();
        int v = info != nullptr ? info->m_newestVoice : 0;
        if (v < 0 || v >= node.AllocatedVoiceCount())
            v = 0;
        const float t = node.m_ctl[MixbusPorts::kThreshold].GetVoiceValue (v);
        const int n = curve.m_rows >= 2 ? curve.m_columns : 0;
        for (int i = 0; i < n; ++i)
        {
            const float x = static_cast<float> (i) * (1.0f / static_cast<float> (n));
            curve.At (0, i) = x;
            curve.At (1, i) = x <= t ? x : t + (x - t) / static_cast<float> (ratio);
        }
        std::fesetenv (&saved);
        return true;
    }

    std::string upperTrimmed (const char* text)
    {
        std::string s (text != nullptr ? text : "");
        const auto first = s.find_first_not_of (" \t\r\n");
        const auto last = s.find_last_not_of (" \t\r\n");
        s = first == std::string::npos ? std::string() : s.substr (first, last - first + 1);
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char ch) { return static_cast<char> (std::toupper (ch)); });
        return s;
    }
} // namespace

//==============================================================================
void MixbusPorts::FillRatio (VConvertEnum& e)
{
    e.AppendItem ("2", 2.0f);
    e.AppendItem ("4", 4.0f);
    e.AppendItem ("10", 10.0f);
}

void MixbusPorts::FillAttack (VConvertEnum& e)
{
    e.AppendItem ("0.1 ms", 820.0f);
    e.AppendItem ("0.3 ms", 2700.0f);
    e.AppendItem ("1 ms", 8200.0f);
    e.AppendItem ("3 ms", 27000.0f);
    e.AppendItem ("10 ms", 82000.0f);
    e.AppendItem ("30 ms", 270000.0f);
}

void MixbusPorts::FillRelease (VConvertEnum& e)
{
    e.AppendItem ("0.1 s", 180000.0f);
    e.AppendItem ("0.3 s", 270000.0f);
    e.AppendItem ("0.6 s", 560000.0f);
    e.AppendItem ("1.2 s", 1200000.0f);
    e.AppendItem ("Auto", 0.0f);
}

float MixbusPorts::HPFromText (const char* text)
{
    const std::string s = upperTrimmed (text);
    float hz = 20.0f;
    if (s.find ("OFF") == std::string::npos)
    {
        hz = ConvertFromTextExpression (s.c_str());
        if (s.size() > 1 && s.find ("KHZ", 1) != std::string::npos)
            hz *= 1000.0f;
    }
    return std::log2 (hz > 20.0f ? hz : 20.0f) - 1.0f;
}

void MixbusPorts::HPToText (float value, char* buf, int bufLen)
{
    if (buf == nullptr || bufLen <= 0)
        return;
    const float hz = std::exp2 (value + 1.0f);
    char text[48];
    if (! (hz > 20.01f))
        std::snprintf (text, sizeof (text), "Off");
    else
    {
        char number[40];
        VStringOut::float2string (hz, number, hz < 100.0f ? 3 : (hz < 1000.0f ? 4 : 5), false);
        std::snprintf (text, sizeof (text), "%s Hz", number);
    }
    std::snprintf (buf, static_cast<size_t> (bufLen), "%s", text);
}

//==============================================================================
#define KAVI_MIXBUS_CONVERTERS_IMPL(Node)                                                                               \
    V_IMPLEMENT_CLASS_RECORD (Node::ConvertRatioMode, VConvertEnum, #Node "::ConvertRatioMode")                         \
    Node::ConvertRatioMode* Node::ConvertRatioMode::New() { return new ConvertRatioMode(); }                            \
    void Node::ConvertRatioMode::InitializeClass() {}                                                                   \
    void Node::ConvertRatioMode::UninitializeClass() {}                                                                 \
    std::atomic<VObject*> Node::ConvertRatioMode::s_ConvertRatioMode { nullptr };                                       \
    Node::ConvertRatioMode::ConvertRatioMode() : VConvertEnum (TheClass()) { MixbusPorts::FillRatio (*this); }          \
    Node::ConvertRatioMode* Node::ConvertRatioMode::GetConvertor()                                                      \
    {                                                                                                                   \
        return GetSharedConverter<ConvertRatioMode> (s_ConvertRatioMode);                                               \
    }                                                                                                                   \
    V_IMPLEMENT_CLASS_RECORD (Node::ConvertAttackMode, VConvertEnum, #Node "::ConvertAttackMode")                       \
    Node::ConvertAttackMode* Node::ConvertAttackMode::New() { return new ConvertAttackMode(); }                         \
    void Node::ConvertAttackMode::InitializeClass() {}                                                                  \
    void Node::ConvertAttackMode::UninitializeClass() {}                                                                \
    std::atomic<VObject*> Node::ConvertAttackMode::s_ConvertAttackMode { nullptr };                                     \
    Node::ConvertAttackMode::ConvertAttackMode() : VConvertEnum (TheClass()) { MixbusPorts::FillAttack (*this); }       \
    Node::ConvertAttackMode* Node::ConvertAttackMode::GetConvertor()                                                    \
    {                                                                                                                   \
        return GetSharedConverter<ConvertAttackMode> (s_ConvertAttackMode);                                             \
    }                                                                                                                   \
    V_IMPLEMENT_CLASS_RECORD (Node::ConvertReleaseMode, VConvertEnum, #Node "::ConvertReleaseMode")                     \
    Node::ConvertReleaseMode* Node::ConvertReleaseMode::New() { return new ConvertReleaseMode(); }                      \
    void Node::ConvertReleaseMode::InitializeClass() {}                                                                 \
    void Node::ConvertReleaseMode::UninitializeClass() {}                                                               \
    std::atomic<VObject*> Node::ConvertReleaseMode::s_ConvertReleaseMode { nullptr };                                   \
    Node::ConvertReleaseMode::ConvertReleaseMode() : VConvertEnum (TheClass()) { MixbusPorts::FillRelease (*this); }    \
    Node::ConvertReleaseMode* Node::ConvertReleaseMode::GetConvertor()                                                  \
    {                                                                                                                   \
        return GetSharedConverter<ConvertReleaseMode> (s_ConvertReleaseMode);                                           \
    }                                                                                                                   \
    V_IMPLEMENT_CLASS_RECORD (Node::VConvertFrequencyHP, VDSPPortConvert, #Node "::VConvertFrequencyHP")                \
    Node::VConvertFrequencyHP* Node::VConvertFrequencyHP::New() { return new VConvertFrequencyHP(); }                   \
    void Node::VConvertFrequencyHP::InitializeClass() {}                                                                \
    void Node::VConvertFrequencyHP::UninitializeClass() {}                                                              \
    Node::VConvertFrequencyHP::VConvertFrequencyHP() : VDSPPortConvert (TheClass()) {}

#define KAVI_MIXBUS_NODE_IMPL(Node)                                                                                     \
    V_IMPLEMENT_CLASS (Node, VDSPNode)                                                                                  \
    Node::Node() : VDSPNodeTmpl (TheClass()) { initNode (*this); }                                                      \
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
                                      .In (&Node::m_ctl).Out (&Node::m_comp);                                           \
        return table;                                                                                                   \
    }                                                                                                                   \
    void Node::PrepareStream (const SongInfo* info) { prepareScratch (*this, info); }                                   \
    void Node::Voice::Reset() { setMeter (*m_node, m_voiceIndex, 0.0f); }                                               \
    void Node::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, core, m_voiceIndex, info); }        \
    bool Node::GetDisplayVisualisation (VArray2<float>& curve, int) { return displayCurve (*this, curve); }

KAVI_MIXBUS_CONVERTERS_IMPL (VCompressorSSLMixbus)
KAVI_MIXBUS_CONVERTERS_IMPL (VCompressorSSLMixbusS)
KAVI_MIXBUS_NODE_IMPL (VCompressorSSLMixbus)
KAVI_MIXBUS_NODE_IMPL (VCompressorSSLMixbusS)

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kMixbusClasses[] = {
        &VCompressorSSLMixbus::ConvertRatioMode::TheClass,   &VCompressorSSLMixbus::ConvertAttackMode::TheClass,
        &VCompressorSSLMixbus::ConvertReleaseMode::TheClass, &VCompressorSSLMixbus::VConvertFrequencyHP::TheClass,
        &VCompressorSSLMixbus::TheClass,                     &VCompressorSSLMixbusS::ConvertRatioMode::TheClass,
        &VCompressorSSLMixbusS::ConvertAttackMode::TheClass, &VCompressorSSLMixbusS::ConvertReleaseMode::TheClass,
        &VCompressorSSLMixbusS::VConvertFrequencyHP::TheClass, &VCompressorSSLMixbusS::TheClass,
    };

    int registerMixbus()
    {
        // Tables and shared converters exist from library start on.
        MixbusComp::InitTables();
        VCompressorSSLMixbus::ConvertRatioMode::GetConvertor();
        VCompressorSSLMixbus::ConvertAttackMode::GetConvertor();
        VCompressorSSLMixbus::ConvertReleaseMode::GetConvertor();
        VCompressorSSLMixbusS::ConvertRatioMode::GetConvertor();
        VCompressorSSLMixbusS::ConvertAttackMode::GetConvertor();
        VCompressorSSLMixbusS::ConvertReleaseMode::GetConvertor();
        return RegisterClassList (kMixbusClasses, static_cast<int> (sizeof (kMixbusClasses) / sizeof (kMixbusClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerMixbus);
} // namespace

int RegisterMixbusCompressorClasses() { return registerMixbus(); }
} // namespace VDSP
