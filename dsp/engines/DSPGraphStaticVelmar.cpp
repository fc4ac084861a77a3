#include "dsp/engines/DSPGraphStaticVelmar.h"

#include "dsp/engines/VelmarSetup.h"
#include "dsp/voices/ITransmod.h"

namespace VDSP
{
DSPGraphStaticVelmar::DSPGraphStaticVelmar() : Frame (false), m_midiIn (&m_midiInRoot)
{
    VDSPNode* const nodes[kNodeCount] = {
        &m_midiIn,      &m_modGate,      &m_lfoGate,     &m_ampGate,      &m_rampGate,     &m_constBal,
        &m_modEnv,      &m_rampEnv,      &m_constTone,   &m_lfo,          &m_constPan,     &m_pwmEnvMult,
        &m_pwmLfoMult,  &m_pwmKeyMult,   &m_pwmModAdd,   &m_oscPitch,     &m_add2,         &m_fxRoute,
        &m_cutoffPitch, &m_osc,          &m_curveMap1,   &m_curveMap2,    &m_euclid,       &m_mult2,
        &m_ampEnv,      &m_filter,       &m_ampPan,      &m_sumL,         &m_sumR,         &m_ampPanS,
        &m_splinePitch, &m_splineSlide,  &m_splinePress, &m_splineLift,   &m_splineStrike, &m_masterAmp,
        &m_outR,        &m_outL,
    };
    for (int i = 0; i < kNodeCount; ++i)
    {
        m_activeNodes[i] = { Velmar::kNodes[i].name, nodes[i] };
        m_nodes[i] = nodes[i];
    }
    Velmar::FillRecords (m_nodes, m_paramIns, m_paramOuts);
    for (int i = 0; i < kParamCount; ++i)
        m_constructedValues[i] = m_paramIns[i].value;
    m_osc.SetNoiseSeedBase (m_noiseSeed);
    StartTicks();
}

DSPGraphStaticVelmar::~DSPGraphStaticVelmar() { StopTicks(); }

void DSPGraphStaticVelmar::SetNoiseSeed (std::uint32_t seed)
{
    m_noiseSeed = seed;
    m_osc.SetNoiseSeedBase (seed);
}

void DSPGraphStaticVelmar::InitializeSongInfo (const SongInfo* info)
{
    Frame::SetMidiInRoot (&m_midiInRoot);
    Frame::InitializeSongInfo (info);
    m_ampPanS.SetPoly (false);
    m_masterAmp.SetPoly (false);
    Velmar::SetUpPorts (m_nodes);
    InitializeParameterBuffers (m_paramIns);
    m_fits = Velmar::ContextFits (info);
}

void DSPGraphStaticVelmar::PrepareForStreaming (const SongInfo* info)
{
    Frame::PrepareForStreaming (info);
    Velmar::ConnectAudio (m_nodes, info);
    if (! m_defaultsApplied)
    {
        // The records were filled before the ranges gave the ports this
        // graph's defaults; take those now, so that an untouched part plays
        // the graph's own sound (a saw through an open filter).
        Velmar::ApplyPortDefaults (m_paramIns, m_constructedValues);
        m_defaultsApplied = true;
    }
}

void DSPGraphStaticVelmar::SetModSources (ITransmod* transmod)
{
    Velmar::BindCurves (m_nodes, transmod);
    m_perfRows[0] = m_midiInRoot.GetModSourcePtr (0, Velmar::kPerfXSource, 0);
    m_perfRows[1] = m_midiInRoot.GetModSourcePtr (0, Velmar::kPerfYSource, 0);
    const char* inputs[2] = { "In_X", "In_Y" };
    for (int k = 0; k < 2; ++k)
    {
        const int input = m_euclid.ControlInIndex (inputs[k]);
        if (input >= 0 && m_euclid.ControlInCount() > input)
            m_euclid.SetControlInConnection (input, m_euclidIn[k]);
    }
}
} // namespace VDSP
