#include "dsp/effects/VRingMod.h"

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
        for (int k = 0; k < RingModCommon::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
    }

    template <class X>
    void initVoices (X& node, int count)
    {
        auto* voices = node.Voices();
        for (int i = 0; voices != nullptr && i < count; ++i)
            voices[i].state.carrier.Seed();
    }

    template <class X>
    void processVoice (X& node, RingModCommon::State& st, int v, const SongInfo* info)
    {
        using R = RingModCommon;
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        const int m = EM::EnumIndex (ctl[R::kMode].GetVoiceValue (v), 7);
        float p = ctl[R::kPitch].GetVoiceValue (v);
        p = p > -126.0f ? (p < 126.0f ? p : 126.0f) : -126.0f;
        float target = EM::Pow2 (p) * info->m_referenceFrequency * info->m_inverseInternalSampleRate;
        target = target > 0.0f ? (target < 0.5f ? target : 0.5f) : 0.0f;
        const float dv = ctl[R::kDrive].GetVoiceValue (v);
        const float driveTarget = dv * dv * dv > 0.0f ? dv * dv * dv : 0.0f;
        float U = ctl[R::kWetMix].GetVoiceValue (v);
        U = U > 0.0f ? (U < 1.0f ? U : 1.0f) : 0.0f;
        if (m != st.mode || st.restart)
        {
            st.mode = m;
            st.restart = false;
            st.carrier.init (R::CarrierType (m), target, true);
        }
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
        const float dInc = (target - st.increment) / static_cast<float> (n);
        const float dDrive = (driveTarget - st.drive) / static_cast<float> (n);
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        for (int i = 0; i < n; ++i)
        {
            st.increment += dInc;
            st.drive += dDrive;
            const float k = st.carrier.tick (st.increment);
            const size_t at = i * stride + v;
            for (int c = 0; c < C; ++c)
            {
                const float x = in[c][at];
                const float y = RingModCommon::Saturate (st.drive * x);
                out[c][at] = C == 1 ? (1.0f - U) * y + U * y * k : (1.0f - U) * x + U * y * k;
            }
        }
    }
} // namespace

void RingModCommon::Init (SPortControlIn* ctl, VDSPPortConvert* mode)
{
    ctl[kDrive] = SPortControlIn ("Drive", 1.0f, 0.0f, 3.0f, ConvertHelpers::sc_amp);
    ctl[kMode] = SPortControlIn ("Mode", 0, mode);
    ctl[kPitch] = SPortControlIn ("Pitch", 0.0f, -6.0f, 6.0f, ConvertHelpers::sc_pitch_relative);
    ctl[kWetMix] = SPortControlIn ("WetMix", 0.5f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
}

void RingModCommon::FillModes (VConvertEnum& e)
{
    for (const char* item : { "Sin", "Tri", "Saw", "Sqr", "Prb", "White", "Pink" })
        e.AppendItem (item);
}

int RingModCommon::CarrierType (int m)
{
    static const int kTypes[7] = { VOscSingle::kSin, VOscSingle::kTri, VOscSingle::kSaw, VOscSingle::kSqr,
                                   VOscSingle::kPrb, VOscSingle::kWhite, VOscSingle::kPink };
    return kTypes[m < 0 ? 0 : (m > 6 ? 6 : m)];
}

float RingModCommon::Saturate (float x)
{
    // Limited by comparison: the difference form loses precision for large inputs.
    const float c = x > -2.0f ? (x < 2.0f ? x : 2.0f) : (x == x ? -2.0f : 0.0f);
    return c * (1.0f + c * c * (std::fabs (c) / 16.0f - 0.25f));
}

void RingModCommon::State::Reset()
{
    increment = 0.0f;
    drive = 1.0f;
    mode = -1;
    restart = true;
}

//==============================================================================
#define KAVI_RINGMOD_IMPL(Node)                                                                                         \
    V_IMPLEMENT_CLASS_RECORD (Node::ConvertMode, VConvertEnum, #Node "::ConvertMode")                                   \
    Node::ConvertMode* Node::ConvertMode::New() { return new ConvertMode(); }                                           \
    void Node::ConvertMode::InitializeClass() {}                                                                        \
    void Node::ConvertMode::UninitializeClass() {}                                                                      \
    std::atomic<VObject*> Node::ConvertMode::s_ConvertMode { nullptr };                                                 \
    Node::ConvertMode::ConvertMode() : VConvertEnum (TheClass()) { RingModCommon::FillModes (*this); }                  \
    Node::ConvertMode* Node::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }    \
    V_IMPLEMENT_CLASS (Node, VDSPNode)                                                                                  \
    Node::Node() : VDSPNodeTmpl (TheClass()) { RingModCommon::Init (m_ctl, ConvertMode::GetConvertor()); }              \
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

KAVI_RINGMOD_IMPL (VRingMod)
KAVI_RINGMOD_IMPL (VRingModS)

namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kRingModClasses[] = {
        &VRingMod::ConvertMode::TheClass,
        &VRingMod::TheClass,
        &VRingModS::ConvertMode::TheClass,
        &VRingModS::TheClass,
    };

    int registerRingMods()
    {
        VRingMod::ConvertMode::GetConvertor();
        VRingModS::ConvertMode::GetConvertor();
        return RegisterClassList (kRingModClasses, 4);
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerRingMods);
} // namespace

int RegisterRingModulatorClasses() { return registerRingMods(); }
} // namespace VDSP
