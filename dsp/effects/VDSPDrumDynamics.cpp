#include "dsp/effects/VDSPDrumDynamics.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"

#include <cmath>
#include <limits>

using namespace VFoundation;

namespace VDSP
{
namespace EM = EffectMath;

V_IMPLEMENT_CLASS (VDSPDrumDynamics, VDSPNode)

VDSPDrumDynamics::VDSPDrumDynamics() : VDSPNodeTmpl (TheClass())
{
    m_ctl[kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kAttack] = SPortControlIn ("Attack", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kSustain] = SPortControlIn ("Sustain", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kFastSustain] = SPortControlIn ("Fast Sustain", 0.5f, 0.0f, 1.0f, sc_percentage);
    m_ctl[kSidechain] = SPortControlIn ("Sidechain", "Off", "Off", "On", sc_switch);
}

VDSPDrumDynamics& VDSPDrumDynamics::operator= (const VDSPDrumDynamics& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int c = 0; c < 2; ++c)
    {
        m_in[c] = other.m_in[c];
        m_key[c] = other.m_key[c];
        m_out[c] = other.m_out[c];
    }
    for (int k = 0; k < kControls; ++k)
        m_ctl[k] = other.m_ctl[k];
    return *this;
}

const VDSPPortTable<VDSPDrumDynamics>& VDSPDrumDynamics::GetPortTable()
{
    static const auto table = VDSPPortTable<VDSPDrumDynamics>()
                                  .In (&VDSPDrumDynamics::m_in)
                                  .In (&VDSPDrumDynamics::m_key)
                                  .Out (&VDSPDrumDynamics::m_out)
                                  .In (&VDSPDrumDynamics::m_ctl);
    return table;
}

VDSPDrumDynamics::Voice::Voice()
    : lastAttack (std::numeric_limits<float>::quiet_NaN()),
      lastSustain (std::numeric_limits<float>::quiet_NaN()),
      lastFast (std::numeric_limits<float>::quiet_NaN())
{
}

void VDSPDrumDynamics::Voice::PrepareStream (const SongInfo* info)
{
    const int n = info->m_blockLengthMax > 0 ? info->m_blockLengthMax : 0;
    core.SetBlockSize (static_cast<unsigned> (n));
    core.SetSampleRate (info->m_internalSampleRate, info->m_internalSampleRate, 1);
    left.init (n, 0.0f);
    right.init (n, 0.0f);
    const bool rows = m_node->AllocatedVoiceCount() > 1;
    for (auto& g : gather)
        g.init (rows ? n : 0, 0.0f);
    // The defaults of SetSampleRate replaced the times: apply the settings again.
    lastAttack = lastSustain = lastFast = std::numeric_limits<float>::quiet_NaN();
}

void VDSPDrumDynamics::Voice::ProcessBuffer (const SongInfo* info)
{
    VDSPDrumDynamics& node = *m_node;
    const int v = m_voiceIndex;
    const int n = EM::BlockSamples (info);
    const float m = node.m_ctl[kWetMix].GetVoiceValue (v);
    const float attack = node.m_ctl[kAttack].GetVoiceValue (v);
    const float sustain = node.m_ctl[kSustain].GetVoiceValue (v);
    const float fast = node.m_ctl[kFastSustain].GetVoiceValue (v);
    const bool side = EM::IsOn (node.m_ctl[kSidechain].GetVoiceValue (v));

    const float* in1 = EM::InputOrSilence (node.m_in[0], info);
    const float* in2 = EM::InputOrSilence (node.m_in[1], info);
    const float* key = side && node.m_key[0].m_input != nullptr ? node.m_key[0].m_input : in1;
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (in1 == nullptr || out1 == nullptr || n <= 0 || left.Count() < n)
        return;

    if (core.m_rate != info->m_internalSampleRate)
    {
        core.SetSampleRate (info->m_internalSampleRate, info->m_internalSampleRate, 1);
        lastAttack = lastSustain = lastFast = std::numeric_limits<float>::quiet_NaN();
    }
    if (! (attack == lastAttack && sustain == lastSustain && fast == lastFast))
    {
        core.Initialize (attack, sustain, fast);
        lastAttack = attack;
        lastSustain = sustain;
        lastFast = fast;
    }

    // Samples of voice v at s * stride + v: gathered into runs when the node
    // holds several voices.
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    const bool strided = stride > 1 && gather[0].Count() >= n;
    if (stride > 1 && ! strided)
        return;
    auto run = [&] (const float* p, int g) -> const float* {
        if (! strided)
            return p;
        float* d = gather[g].Data();
        for (int s = 0; s < n; ++s)
            d[s] = p[s * stride + v];
        return d;
    };
    const float* a1 = run (in1, 0);
    const float* k = key == in1 ? a1 : run (key, 2);
    const bool stereo = out2 != nullptr && in2 != nullptr;
    const float* a2 = stereo ? run (in2, 1) : nullptr;
    float* l = left.Data();
    float* r = right.Data();
    if (stereo)
        core.Process (a1, a2, k, l, r, static_cast<unsigned> (n), 0.0f);
    else
        core.Process (a1, k, l, static_cast<unsigned> (n), 0.0f);

    const float dry = 1.0f - m;
    for (int s = 0; s < n; ++s)
    {
        const size_t at = s * stride + v;
        out1[at] = a1[s] * dry + l[s] * m;
        if (stereo)
            out2[at] = a2[s] * dry + r[s] * m;
    }
    lastMix = m;
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kDynamicsEffectClasses[] = {
        &VDSPDrumDynamics::TheClass,
    };

    int registerDynamicsEffects()
    {
        return RegisterClassList (kDynamicsEffectClasses,
                                  static_cast<int> (sizeof (kDynamicsEffectClasses) / sizeof (kDynamicsEffectClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerDynamicsEffects);
} // namespace

int RegisterDynamicsEffectClasses() { return registerDynamicsEffects(); }
} // namespace VDSP
