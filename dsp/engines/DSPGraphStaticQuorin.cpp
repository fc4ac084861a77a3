#include "dsp/engines/DSPGraphStaticQuorin.h"

#include "dsp/engines/QuorinSetup.h"

namespace VDSP
{
DSPGraphStaticQuorin::DSPGraphStaticQuorin() : m_midiIn (&m_midiInRoot)
{
    VDSPNode* const nodes[kNodeCount] = {
        &m_midiIn,         &m_switches[0],     &m_switches[1],      &m_switches[2],      &m_switches[3],
        &m_switches[4],    &m_switches[5],     &m_oscPitch,         &m_func1,            &m_env1,
        &m_ramp,           &m_lfo1,            &m_lfo2,             &m_const,            &m_env2,
        &m_euclid,         &m_osc1Pitch,       &m_osc3Pitch,        &m_cutoffPitch,      &m_osc2Pitch,
        &m_osc,            &m_filtEnv2Pitch,   &m_ampGateMult,      &m_ampEnv,           &m_filt1LinkMult,
        &m_filt1Pitch,     &m_filt2LinkMult,   &m_filt2Pitch,       &m_filter,           &m_ampPan,
        &m_splinesBefore[0], &m_splinesBefore[1], &m_splinesBefore[2], &m_splinesBefore[3], &m_sums[0],
        &m_sums[1],        &m_sums[2],         &m_sums[3],          &m_splinesAfter[0],  &m_splinesAfter[1],
        &m_splinesAfter[2], &m_splinesAfter[3], &m_fxRoute,         &m_masterAmp,        &m_outs[0],
        &m_outs[1],        &m_outs[2],         &m_outs[3],
    };
    for (int i = 0; i < kNodeCount; ++i)
    {
        m_activeNodes[i] = { Quorin::kNodes[i].name, nodes[i] };
        m_nodes[i] = nodes[i];
    }
    m_unresolvedRows = Quorin::FillRecords (m_nodes, m_paramIns, m_paramOuts);
}

DSPGraphStaticQuorin::~DSPGraphStaticQuorin() = default;

void DSPGraphStaticQuorin::InitializeSongInfo (const SongInfo* info)
{
    Frame::SetMidiInRoot (&m_midiInRoot);
    Frame::InitializeSongInfo (info);
    for (VAudioOut& out : m_outs)
        out.SetPoly (false);
    m_failedSetUpRows = Quorin::SetUpPorts (m_nodes);
    InitializeParameterBuffers (m_paramIns);
    m_fits = Quorin::ContextFits (info);
}

void DSPGraphStaticQuorin::PrepareForStreaming (const SongInfo* info)
{
    Frame::PrepareForStreaming (info);
    m_failedSetUpRows += Quorin::ConnectAudio (m_nodes);
}

void DSPGraphStaticQuorin::SetModSources (ITransmod* transmod) { Quorin::BindModSources (m_nodes, m_midiInRoot, transmod); }
} // namespace VDSP
