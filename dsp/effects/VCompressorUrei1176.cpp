#include "dsp/effects/VCompressorUrei1176.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;

    std::string upperTrimmed (const char* text)
    {
        std::string s (text != nullptr ? text : "");
        const auto first = s.find_first_not_of (" \t\r\n");
        const auto last = s.find_last_not_of (" \t\r\n");
        s = first == std::string::npos ? std::string() : s.substr (first, last - first + 1);
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char ch) { return static_cast<char> (std::toupper (ch)); });
        return s;
    }

    float hpFromText (const char* text)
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

    /** "Off", or the frequency with `fixed` decimals (fixed >= 0) or `digits`
        significant digits. */
    void hpToText (float value, char* buf, int bufLen, bool significant)
    {
        if (buf == nullptr || bufLen <= 0)
            return;
        const float hz = std::exp2 (value + 1.0f);
        if (! (hz > 20.01f))
        {
            std::snprintf (buf, static_cast<size_t> (bufLen), "Off");
            return;
        }
        char number[40];
        if (significant)
            VStringOut::float2string (hz, number, hz >= 1000.0f ? 5 : (hz >= 100.0f ? 4 : 3), false);
        else
            std::snprintf (number, sizeof (number), "%.*f", hz >= 1000.0f ? 0 : (hz >= 100.0f ? 1 : 2), static_cast<double> (hz));
        std::snprintf (buf, static_cast<size_t> (bufLen), "%s Hz", number);
    }

    template <class X>
    void initNode (X& node)
    {
        node.m_scaled.adopt (new VConvertDoubleScaled (0.0f, 1.0f, "", 4));
        Urei1176Ports::Init (node.m_ctl, X::ConvertRatioMode::GetConvertor(), node.m_scaled.get());
    }

    template <class X>
    void assignNode (X& to, const X& from)
    {
        for (int c = 0; c < X::kChannels; ++c)
        {
            to.m_in[c] = from.m_in[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < Urei1176Ports::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
        // The Q port keeps this node's own converter (its range never changes).
        to.m_ctl[Urei1176Ports::kQ].SetConvert (to.m_scaled.get());
        to.m_meter = from.m_meter;
    }

    template <class X>
    void initVoices (X& node, int count)
    {
        auto* voices = node.Voices();
        for (int i = 0; voices != nullptr && i < count; ++i)
            voices[i].core.InitFresh();
    }

    template <class X, class V>
    void processVoice (X& node, V& voice, const SongInfo* info)
    {
        const int v = voice.m_voiceIndex;
        constexpr int C = X::kChannels;
        Urei1176Ports::Apply (node.m_ctl, v, info, voice.core);
        const int n = EM::BlockSamples (info);
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        float* meter = node.ControlOutValues (0);
        const float* in[C];
        float* out[C];
        for (int c = 0; c < C; ++c)
        {
            in[c] = EM::InputOrSilence (node.m_in[c], info);
            out[c] = node.m_out[c].m_buffer;
            if (in[c] == nullptr || out[c] == nullptr)
                return;
        }
        if (! EM::IsOn (node.m_ctl[Urei1176Ports::kIn].GetVoiceValue (v)))
        {
            for (int c = 0; c < C; ++c)
                if (in[c] != out[c])
                    for (int s = 0; s < n; ++s)
                        out[c][s * stride + v] = in[c][s * stride + v];
            if (meter != nullptr && v < node.AllocatedVoiceCount())
                meter[v] = 0.0f;
            return;
        }
        if (stride != 1)
        {
            // Rows of several voices: this voice's lane is gathered into a run.
            const size_t max = static_cast<size_t> (info->m_blockLengthMax);
            if (static_cast<size_t> (node.m_scratch.Count()) < 2 * C * max)
                return;
            float* runIn[C];
            float* runOut[C];
            for (int c = 0; c < C; ++c)
            {
                runIn[c] = node.m_scratch.Data() + static_cast<size_t> (2 * c) * max;
                runOut[c] = runIn[c] + max;
                for (int s = 0; s < n; ++s)
                    runIn[c][s] = in[c][s * stride + v];
            }
            if constexpr (C == 2)
                voice.core.process (runIn[0], runIn[1], runOut[0], runOut[1], n);
            else
                voice.core.process (runIn[0], runOut[0], n);
            for (int c = 0; c < C; ++c)
                for (int s = 0; s < n; ++s)
                    out[c][s * stride + v] = runOut[c][s];
        }
        else if constexpr (C == 2)
            voice.core.process (in[0], in[1], out[0], out[1], n);
        else
            voice.core.process (in[0], out[0], n);
        if (meter != nullptr)
            meter[v] = voice.core.m_meter;
    }

    template <class X>
    void prepareScratch (X& node, const SongInfo* info)
    {
        const bool rows = node.AllocatedVoiceCount() > 1;
        node.m_scratch.init (rows ? 2 * X::kChannels * info->m_blockLengthMax : 0, 0.0f);
    }

    template <class X>
    bool sketch (X& node, VArray2<float>& curve)
    {
        const SongInfo* info = node.GetSongInfo();
        int v = info != nullptr ? info->m_newestVoice : 0;
        if (v < 0 || v >= node.AllocatedVoiceCount())
            v = 0;
        return Urei1176Ports::Sketch (node.m_ctl, v, curve);
    }
} // namespace

//==============================================================================
void Urei1176Ports::Init (SPortControlIn* ctl, VDSPPortConvert* ratio, VDSPPortConvert* q)
{
    ctl[kInput] = SPortControlIn ("Input", "0dB", "-20dB", "40dB", ConvertHelpers::sc_decibel);
    ctl[kAttack] = SPortControlIn ("Attack", "0.8ms", "0.02ms", "1.2ms", ConvertHelpers::sc_time_log_fine);
    ctl[kRelease] = SPortControlIn ("Release", "100ms", "50ms", "1.2s", ConvertHelpers::sc_time_log);
    ctl[kQ] = SPortControlIn ("Q", 0.5f, 0.0f, 1.0f, q);
    ctl[kAsym] = SPortControlIn ("Asym", 0.5f, 0.0f, 1.0f, ConvertHelpers::sc_double);
    ctl[kRatio] = SPortControlIn ("Ratio", 0, ratio);
    ctl[kOutput] = SPortControlIn ("Output", "0dB", "-40dB", "20dB", ConvertHelpers::sc_decibel);
    ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
    ctl[kIn] = SPortControlIn ("In", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_switch);
}

void Urei1176Ports::Apply (const SPortControlIn* ctl, int v, const SongInfo* info, Urei1176Comp& core)
{
    core.m_sampleRate = info->m_internalSampleRate;
    core.m_samplePeriod = info->m_inverseInternalSampleRate;
    core.m_inputDb = ctl[kInput].GetVoiceValue (v);
    core.m_outputDb = ctl[kOutput].GetVoiceValue (v);
    core.m_attackR = 5.2f * EM::Pow2 (ctl[kAttack].GetVoiceValue (v) - 1.0f) / 2.2e-7f;
    core.m_releaseR = EM::Pow2 (ctl[kRelease].GetVoiceValue (v) - 1.0f) / 2.2e-7f;
    const float q = ctl[kQ].GetVoiceValue (v);
    core.m_bias = q > 0.0001f ? (q < 0.9999f ? q : 0.9999f) : 0.0001f;
    core.m_ratioIndex = static_cast<std::uint32_t> (EM::EnumIndex (ctl[kRatio].GetVoiceValue (v), 5));
    const float m = ctl[kWetMix].GetVoiceValue (v);
    core.m_mix = m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
}

bool Urei1176Ports::Sketch (const SPortControlIn* ctl, int v, VArray2<float>& curve)
{
    const int n = curve.m_columns;
    if (curve.m_rows < 2)
        return false;
    const float T = 1.0f - ctl[kInput].GetVoiceValue (v);
    const float S = (4.0f - ctl[kRatio].GetVoiceValue (v)) * 0.25f;
    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float> (i) / static_cast<float> (n);
        curve.At (0, i) = x;
        curve.At (1, i) = x <= T ? x : T + (x - T) * S;
    }
    return true;
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VCompressorUrei1176::ConvertRatioMode, VConvertEnum, "VCompressorUrei1176::ConvertRatioMode")
VCompressorUrei1176::ConvertRatioMode* VCompressorUrei1176::ConvertRatioMode::New() { return new ConvertRatioMode(); }
void VCompressorUrei1176::ConvertRatioMode::InitializeClass() {}
void VCompressorUrei1176::ConvertRatioMode::UninitializeClass() {}
std::atomic<VObject*> VCompressorUrei1176::ConvertRatioMode::s_conv { nullptr };
VCompressorUrei1176::ConvertRatioMode::ConvertRatioMode() : VConvertEnum (TheClass())
{
    for (const char* item : { "4", "8", "12", "20", "Nuke" })
        AppendItem (item);
}
VCompressorUrei1176::ConvertRatioMode* VCompressorUrei1176::ConvertRatioMode::GetConvertor()
{
    return GetSharedConverter<ConvertRatioMode> (s_conv);
}

V_IMPLEMENT_CLASS_RECORD (VCompressorUrei1176::VConvertFrequencyHP, VDSPPortConvert, "VCompressorUrei1176::VConvertFrequencyHP")
VCompressorUrei1176::VConvertFrequencyHP* VCompressorUrei1176::VConvertFrequencyHP::New() { return new VConvertFrequencyHP(); }
void VCompressorUrei1176::VConvertFrequencyHP::InitializeClass() {}
void VCompressorUrei1176::VConvertFrequencyHP::UninitializeClass() {}
VCompressorUrei1176::VConvertFrequencyHP::VConvertFrequencyHP() : VDSPPortConvert (TheClass()) {}
float VCompressorUrei1176::VConvertFrequencyHP::ConvertFromText (const char* text, float, ConvertType) const { return hpFromText (text); }
void VCompressorUrei1176::VConvertFrequencyHP::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    hpToText (value, buf, bufLen, false);
}

V_IMPLEMENT_CLASS (VCompressorUrei1176, VDSPNode)

VCompressorUrei1176::VCompressorUrei1176() : VDSPNodeTmpl (TheClass()) { initNode (*this); }

VCompressorUrei1176& VCompressorUrei1176::operator= (const VCompressorUrei1176& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VCompressorUrei1176>& VCompressorUrei1176::GetPortTable()
{
    static const auto table = VDSPPortTable<VCompressorUrei1176>()
                                  .In (&VCompressorUrei1176::m_in)
                                  .Out (&VCompressorUrei1176::m_out)
                                  .In (&VCompressorUrei1176::m_ctl)
                                  .Out (&VCompressorUrei1176::m_meter);
    return table;
}

void VCompressorUrei1176::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    initVoices (*this, count);
}

void VCompressorUrei1176::PrepareStream (const SongInfo* info) { prepareScratch (*this, info); }

void VCompressorUrei1176::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, *this, info); }

bool VCompressorUrei1176::GetDisplayVisualisation (VArray2<float>& curve, int) { return sketch (*this, curve); }

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VCompressorUrei1176S::ConvertRatioMode, VConvertEnum, "VCompressorUrei1176S::ConvertRatioMode")
VCompressorUrei1176S::ConvertRatioMode* VCompressorUrei1176S::ConvertRatioMode::New() { return new ConvertRatioMode(); }
void VCompressorUrei1176S::ConvertRatioMode::InitializeClass() {}
void VCompressorUrei1176S::ConvertRatioMode::UninitializeClass() {}
std::atomic<VObject*> VCompressorUrei1176S::ConvertRatioMode::s_conv { nullptr };
VCompressorUrei1176S::ConvertRatioMode::ConvertRatioMode() : VConvertEnum (TheClass())
{
    for (const char* item : { "4", "8", "12", "20", "Nuke" })
        AppendItem (item);
}
VCompressorUrei1176S::ConvertRatioMode* VCompressorUrei1176S::ConvertRatioMode::GetConvertor()
{
    return GetSharedConverter<ConvertRatioMode> (s_conv);
}

V_IMPLEMENT_CLASS_RECORD (VCompressorUrei1176S::VConvertFrequencyHP, VDSPPortConvert, "VCompressorUrei1176S::VConvertFrequencyHP")
VCompressorUrei1176S::VConvertFrequencyHP* VCompressorUrei1176S::VConvertFrequencyHP::New() { return new VConvertFrequencyHP(); }
void VCompressorUrei1176S::VConvertFrequencyHP::InitializeClass() {}
void VCompressorUrei1176S::VConvertFrequencyHP::UninitializeClass() {}
VCompressorUrei1176S::VConvertFrequencyHP::VConvertFrequencyHP() : VDSPPortConvert (TheClass()) {}
float VCompressorUrei1176S::VConvertFrequencyHP::ConvertFromText (const char* text, float, ConvertType) const { return hpFromText (text); }
void VCompressorUrei1176S::VConvertFrequencyHP::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    hpToText (value, buf, bufLen, true);
}

V_IMPLEMENT_CLASS (VCompressorUrei1176S, VDSPNode)

VCompressorUrei1176S::VCompressorUrei1176S() : VDSPNodeTmpl (TheClass()) { initNode (*this); }

VCompressorUrei1176S& VCompressorUrei1176S::operator= (const VCompressorUrei1176S& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        assignNode (*this, other);
    }
    return *this;
}

const VDSPPortTable<VCompressorUrei1176S>& VCompressorUrei1176S::GetPortTable()
{
    static const auto table = VDSPPortTable<VCompressorUrei1176S>()
                                  .In (&VCompressorUrei1176S::m_in)
                                  .Out (&VCompressorUrei1176S::m_out)
                                  .In (&VCompressorUrei1176S::m_ctl)
                                  .Out (&VCompressorUrei1176S::m_meter);
    return table;
}

void VCompressorUrei1176S::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    initVoices (*this, count);
}

void VCompressorUrei1176S::PrepareStream (const SongInfo* info) { prepareScratch (*this, info); }

void VCompressorUrei1176S::Voice::ProcessBuffer (const SongInfo* info) { processVoice (*m_node, *this, info); }

bool VCompressorUrei1176S::GetDisplayVisualisation (VArray2<float>& curve, int) { return sketch (*this, curve); }

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kUrei1176Classes[] = {
        &VCompressorUrei1176::ConvertRatioMode::TheClass,
        &VCompressorUrei1176::VConvertFrequencyHP::TheClass,
        &VCompressorUrei1176::TheClass,
        &VCompressorUrei1176S::ConvertRatioMode::TheClass,
        &VCompressorUrei1176S::VConvertFrequencyHP::TheClass,
        &VCompressorUrei1176S::TheClass,
    };

    int registerUrei1176()
    {
        VCompressorUrei1176::ConvertRatioMode::GetConvertor();
        VCompressorUrei1176S::ConvertRatioMode::GetConvertor();
        return RegisterClassList (kUrei1176Classes, static_cast<int> (sizeof (kUrei1176Classes) / sizeof (kUrei1176Classes[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerUrei1176);
} // namespace

int RegisterUrei1176Classes() { return registerUrei1176(); }
} // namespace VDSP
