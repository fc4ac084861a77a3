#include "dsp/engines/DSPGraphStaticOmbrelith.h"

#include "dsp/engines/OmbrelithSetup.h"

namespace VDSP
{
DSPGraphStaticOmbrelith::DSPGraphStaticOmbrelith() : m_midiIn (&m_midiInRoot)
{
    VDSPNode* const nodes[kNodeCount] = {
        &m_midiIn,     &m_switch8,   &m_lfoGate, &m_constTone,  &m_constBal, &m_curves[0], &m_curves[1], &m_curves[2],
        &m_curves[3],  &m_curves[4], &m_waveOsc, &m_lfo,        &m_sampGate, &m_romple,    &m_mixSyn,    &m_filter,
        &m_ampEnvGate, &m_ampEnv,    &m_rampGate, &m_add2,      &m_ramp,     &m_modEnvGate, &m_mixPost,  &m_modEnv,
        &m_ampPan,     &m_sumL,      &m_sumR,    &m_masterAmp,  &m_outR,     &m_outL,      &m_fxRoute,
    };
    for (int i = 0; i < kNodeCount; ++i)
    {
        m_activeNodes[i] = { Ombrelith::kNodes[i].name, nodes[i] };
        m_nodes[i] = nodes[i];
    }
    Ombrelith::FillRecords (m_nodes, m_paramIns, m_paramOuts);
}

DSPGraphStaticOmbrelith::~DSPGraphStaticOmbrelith() = default;

void DSPGraphStaticOmbrelith::InitializeSongInfo (const SongInfo* info)
{
    Frame::SetMidiInRoot (&m_midiInRoot);
    Frame::InitializeSongInfo (info);
    m_outL.SetPoly (false);
    m_outR.SetPoly (false);
    Ombrelith::SetUpPorts (m_nodes);
    InitializeParameterBuffers (m_paramIns);
    m_fits = Ombrelith::ContextFits (info);
}

void DSPGraphStaticOmbrelith::PrepareForStreaming (const SongInfo* info)
{
    Frame::PrepareForStreaming (info);
    Ombrelith::ConnectAudio (m_nodes);
}

void DSPGraphStaticOmbrelith::SetModSources (ITransmod* transmod) { Ombrelith::BindCurves (m_nodes, transmod); }
} // namespace VDSP
