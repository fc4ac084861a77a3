#include "dsp/nodes/VAmp.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/AmplifiersLibrary.h"
#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/VSourceMath.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** The buffer an audio input reads: its connection, else the silent buffer. */
    const float* InputOrSilence (const SPortAudioIn& port, const SongInfo* info)
    {
        if (port.m_input != nullptr)
            return port.m_input;
        return info != nullptr ? info->m_silentBuffer.Data() : nullptr;
    }

    /** Samples the block may touch: the current block, never beyond the maximum. */
    int BlockSamples (const SongInfo* info)
    {
        const int n = info->m_blockLength;
        return n < 0 ? 0 : (n > info->m_blockLengthMax ? info->m_blockLengthMax : n);
    }

    /** The "Amp", "AmpLin" and "Pan" inputs the amplifiers share. */
    void MakeGainPanPorts (SPortControlIn& amp, SPortControlIn& ampLin, SPortControlIn& pan)
    {
        amp = SPortControlIn ("Amp", "0 dB", "-oo dB", "36 dB", ConvertHelpers::sc_amp_log);
        ampLin = SPortControlIn ("AmpLin", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_double);
        pan = SPortControlIn ("Pan", 0.5f, 0.0f, 1.0f, ConvertHelpers::sc_pan);
    }

    /** Per-sample steps of the left and right gains. */
    struct GainSteps
    {
        float left;
        float right;
    };

    /** The steps that take voice v's left and right gains, over the whole
        block, to "AmpLin" (not below 0) times the "Amp" law (not below
        -10), panned by "Pan". */
    GainSteps GainPanSteps (const SPortControlIn& amp, const SPortControlIn& ampLin, const SPortControlIn& pan, int v,
                            float gainL, float gainR, const SongInfo* info)
    {
        const float lin = ampLin.GetVoiceValue (v);
        const float a = amp.GetVoiceValue (v);
        const float p = pan.GetVoiceValue (v);
        const float g = (lin > 0.0f ? lin : 0.0f) * SourceMath::AmpLogGain (a > -10.0f ? a : -10.0f);
        const float r = info->m_inverseWholeBlockLength;
        return { (g * SourceMath::PanLeft (p) - gainL) * r, (g * SourceMath::PanRight (p) - gainR) * r };
    }
} // namespace

//==============================================================================
VAmpOTACommon::VAmpOTACommon()
{
    MakeGainPanPorts (m_amp, m_ampLin, m_pan);
    m_post = SPortControlIn ("Post", "0 dB", "-oo dB", "36 dB", ConvertHelpers::sc_amp_log);
}

void VAmpOTACommon::CopyControls (const VAmpOTACommon& other)
{
    m_amp = other.m_amp;
    m_ampLin = other.m_ampLin;
    m_pan = other.m_pan;
    m_post = other.m_post;
}

void VAmpOTACommon::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn* port = input == kAmpInput ? &m_amp
                                 : input == kAmpLinInput ? &m_ampLin
                                 : input == kPanInput    ? &m_pan
                                                         : &m_post;
    for (int k = 0; k < count; ++k)
        out[k] = port->GetVoiceValue (first + k);
}

void VAmpOTACommon::ZeroOutputs (SPortAudioOut* const* outputs, int count, const SongInfo* info, int voices)
{
    if (info == nullptr || voices <= 0)
        return;
    const size_t floats = static_cast<size_t> (BlockSamples (info)) * static_cast<size_t> (voices);
    for (int o = 0; o < count; ++o)
        if (outputs[o]->m_buffer != nullptr)
            std::memset (outputs[o]->m_buffer, 0, floats * sizeof (float));
}

//==============================================================================
V_IMPLEMENT_CLASS (VAmpOTADS, VDSPNode)

VAmpOTADS::VAmpOTADS() : VDSPNodeTmpl (TheClass()) {}

VAmpOTADS& VAmpOTADS::operator= (const VAmpOTADS& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 4; ++i)
    {
        m_in[i] = other.m_in[i];
        m_out[i] = other.m_out[i];
    }
    m_inAmp = other.m_inAmp;
    CopyControls (other);
    return *this;
}

const VDSPPortTable<VAmpOTADS>& VAmpOTADS::GetPortTable()
{
    static const auto table = VDSPPortTable<VAmpOTADS>()
                                  .In (&VAmpOTADS::m_in)
                                  .In (&VAmpOTADS::m_inAmp)
                                  .Out (&VAmpOTADS::m_out)
                                  .In (&VAmpOTADS::m_amp)
                                  .In (&VAmpOTADS::m_ampLin)
                                  .In (&VAmpOTADS::m_pan)
                                  .In (&VAmpOTADS::m_post);
    return table;
}

void VAmpOTADS::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
        voices[i].gainA = voices[i].gainB = voices[i].post = 0.5f;
}

void VAmpOTADS::ProcessBuffer (const SongInfo* info)
{
    if (NodeDispatchPath (info->m_voicesToProcess) < 0)
    {
        // No vector path can run: silence rather than last block's audio.
        SPortAudioOut* outs[4] = { &m_out[0], &m_out[1], &m_out[2], &m_out[3] };
        ZeroOutputs (outs, 4, info, AllocatedVoiceCount());
        return;
    }
    VDSPNodeDispatch<VAmpOTADS>::Dispatch (this, info);
}

const float* VAmpOTADS::DispatchInput (int i) const
{
    const SPortAudioIn& port = i < 4 ? m_in[i] : m_inAmp;
    if (port.m_input == nullptr || (m_songInfo != nullptr && port.m_input == m_songInfo->m_silentBuffer.Data()))
        return nullptr;
    return port.m_input;
}

float* VAmpOTADS::DispatchOutput (int i) { return i >= 0 && i < 4 ? m_out[i].m_buffer : nullptr; }

//==============================================================================
V_IMPLEMENT_CLASS (VAmpOTAD, VDSPNode)

VAmpOTAD::VAmpOTAD() : VDSPNodeTmpl (TheClass()) {}

VAmpOTAD& VAmpOTAD::operator= (const VAmpOTAD& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_in = other.m_in;
    m_out[0] = other.m_out[0];
    m_out[1] = other.m_out[1];
    CopyControls (other);
    return *this;
}

const VDSPPortTable<VAmpOTAD>& VAmpOTAD::GetPortTable()
{
    static const auto table = VDSPPortTable<VAmpOTAD>()
                                  .In (&VAmpOTAD::m_in)
                                  .Out (&VAmpOTAD::m_out)
                                  .In (&VAmpOTAD::m_amp)
                                  .In (&VAmpOTAD::m_ampLin)
                                  .In (&VAmpOTAD::m_pan)
                                  .In (&VAmpOTAD::m_post);
    return table;
}

void VAmpOTAD::ProcessBuffer (const SongInfo* info)
{
    if (NodeDispatchPath (info->m_voicesToProcess) < 0)
    {
        SPortAudioOut* outs[2] = { &m_out[0], &m_out[1] };
        ZeroOutputs (outs, 2, info, AllocatedVoiceCount());
        return;
    }
    VDSPNodeDispatch<VAmpOTAD>::Dispatch (this, info);
}

const float* VAmpOTAD::DispatchInput (int i) const
{
    if (i != 0)
        return nullptr;
    // The single input is always read; an unconnected one reads silence.
    return InputOrSilence (m_in, m_songInfo);
}

float* VAmpOTAD::DispatchOutput (int i) { return i >= 0 && i < 2 ? m_out[i].m_buffer : nullptr; }

//==============================================================================
V_IMPLEMENT_CLASS (VAmpS, VDSPNode)

VAmpS::VAmpS() : VDSPNodeTmpl (TheClass())
{
    MakeGainPanPorts (m_amp, m_ampLin, m_pan);
}

VAmpS& VAmpS::operator= (const VAmpS& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 2; ++i)
    {
        m_in[i] = other.m_in[i];
        m_out[i] = other.m_out[i];
    }
    m_amp = other.m_amp;
    m_ampLin = other.m_ampLin;
    m_pan = other.m_pan;
    return *this;
}

const VDSPPortTable<VAmpS>& VAmpS::GetPortTable()
{
    static const auto table = VDSPPortTable<VAmpS>()
                                  .In (&VAmpS::m_in)
                                  .Out (&VAmpS::m_out)
                                  .In (&VAmpS::m_amp)
                                  .In (&VAmpS::m_ampLin)
                                  .In (&VAmpS::m_pan);
    return table;
}

void VAmpS::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
        voices[i].noiseState = SourceMath::kNoiseSeed;
}

void VAmpS::ProcessBuffer (const SongInfo* info)
{
    Voice* voices = Voices();
    if (voices == nullptr)
        return;
    if (! IsPoly())
    {
        voices[0].Process (info, 1);
        return;
    }
    const int held = AllocatedVoiceCount();
    const int n = info->m_voicesToProcess < held ? info->m_voicesToProcess : held;
    for (int v = 0; v < n; ++v)
        voices[v].Process (info, held);
}

void VAmpS::Voice::Reset() { gainL = gainR = dcL = dcR = stepL = stepR = 0.0f; }

void VAmpS::Voice::ProcessBuffer (const SongInfo* info) { Process (info, 1); }

void VAmpS::Voice::Process (const SongInfo* info, int stride)
{
    VAmpS& node = *m_node;
    const int v = m_voiceIndex;
    const float* in1 = InputOrSilence (node.m_in[0], info);
    const float* in2 = InputOrSilence (node.m_in[1], info);
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (in1 == nullptr || in2 == nullptr || out1 == nullptr || out2 == nullptr)
        return;

    // The gains reach their targets one nominal block after a cell of the
    // control grid begins; a sub-block that continues the cell keeps the
    // cell's steps, and the trackers' offset below moves once per cell.
    if (! info->m_cellContinues)
    {
        const GainSteps steps = GainPanSteps (node.m_amp, node.m_ampLin, node.m_pan, v, gainL, gainR, info);
        stepL = steps.left;
        stepR = steps.right;

        // A tiny common offset keeps the trackers moving.
        const float u = SourceMath::NoiseValue (noiseState);
        noiseState = SourceMath::NoiseNext (noiseState);
        dcL += 1e-7f * u;
        dcR += 1e-7f * u;
    }
    const float dL = stepL;
    const float dR = stepR;

    const float c = info->m_smoothing[0];
    const bool ramp = std::fabs (dL) >= 1e-6f || std::fabs (dR) >= 1e-6f;
    const int samples = BlockSamples (info);
    for (int s = 0; s < samples; ++s)
    {
        const size_t at = static_cast<size_t> (s) * static_cast<size_t> (stride) + static_cast<size_t> (v);
        if (ramp)
        {
            gainL += dL;
            gainR += dR;
        }
        const float xL = in1[at] - dcL;
        dcL += c * xL;
        out1[at] = xL * gainL;
        const float xR = in2[at] - dcR;
        dcR += c * xR;
        out2[at] = xR * gainR;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VAmpGainS, VDSPNode)

VAmpGainS::VAmpGainS() : VDSPNodeTmpl (TheClass())
{
    MakeGainPanPorts (m_amp, m_ampLin, m_pan);
    m_wetMix = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage);
}

VAmpGainS& VAmpGainS::operator= (const VAmpGainS& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 2; ++i)
    {
        m_in[i] = other.m_in[i];
        m_out[i] = other.m_out[i];
    }
    m_amp = other.m_amp;
    m_ampLin = other.m_ampLin;
    m_pan = other.m_pan;
    m_wetMix = other.m_wetMix;
    return *this;
}

const VDSPPortTable<VAmpGainS>& VAmpGainS::GetPortTable()
{
    static const auto table = VDSPPortTable<VAmpGainS>()
                                  .In (&VAmpGainS::m_in)
                                  .Out (&VAmpGainS::m_out)
                                  .In (&VAmpGainS::m_amp)
                                  .In (&VAmpGainS::m_ampLin)
                                  .In (&VAmpGainS::m_pan)
                                  .In (&VAmpGainS::m_wetMix);
    return table;
}

void VAmpGainS::Voice::ProcessBuffer (const SongInfo* info)
{
    VAmpGainS& node = *m_node;
    const int v = m_voiceIndex;
    const float* in1 = InputOrSilence (node.m_in[0], info);
    const float* in2 = InputOrSilence (node.m_in[1], info);
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    const int samples = BlockSamples (info);
    // Sample s of this voice at s * V + index: one contiguous run when the
    // node runs mono (V = 1), the voice's own lane when it runs poly.
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    if (in1 == nullptr || in2 == nullptr || out1 == nullptr || out2 == nullptr || v >= node.AllocatedVoiceCount())
        return;

    // Steps set where a cell of the control grid begins, kept by the
    // sub-blocks that continue it.
    if (! info->m_cellContinues)
    {
        const GainSteps steps = GainPanSteps (node.m_amp, node.m_ampLin, node.m_pan, v, gainL, gainR, info);
        stepL = steps.left;
        stepR = steps.right;
    }
    const float dL = stepL;
    const float dR = stepR;
    const float w = node.m_wetMix.GetVoiceValue (v);

    for (int s = 0; s < samples; ++s)
    {
        const size_t at = static_cast<size_t> (s) * stride + static_cast<size_t> (v);
        gainL += dL;
        gainR += dR;
        const float xL = SourceMath::Clamp (0.125f * gainL * in1[at], -1.0f, 1.0f);
        out1[at] = in1[at] * (1.0f - w) + 8.0f * w * (xL - xL * xL * xL);
        const float xR = SourceMath::Clamp (0.125f * gainR * in2[at], -1.0f, 1.0f);
        out2[at] = in2[at] * (1.0f - w) + 8.0f * w * (xR - xR * xR * xR);
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VAmpM, VDSPNode)

VAmpM::VAmpM() : VDSPNodeTmpl (TheClass())
{
    m_amp = SPortControlIn ("Amp", "0 dB", "-oo dB", "36 dB", sc_amp_log);
}

VAmpM& VAmpM::operator= (const VAmpM& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_in = other.m_in;
    m_out[0] = other.m_out[0];
    m_out[1] = other.m_out[1];
    m_amp = other.m_amp;
    return *this;
}

const VDSPPortTable<VAmpM>& VAmpM::GetPortTable()
{
    static const auto table = VDSPPortTable<VAmpM>().In (&VAmpM::m_in).Out (&VAmpM::m_out).In (&VAmpM::m_amp);
    return table;
}

void VAmpM::Voice::Reset()
{
    lastAmp = ramp = gain = targetGain = 0.0f;
    fresh = true;
}

void VAmpM::Voice::ProcessBuffer (const SongInfo* info)
{
    VAmpM& node = *m_node;
    const int v = m_voiceIndex;
    const float amp = node.m_amp.GetVoiceValue (v);
    if (fresh || std::fabs (amp - lastAmp) >= 1e-6f)
        targetGain = SourceMath::AmpLogGain (amp > -10.0f ? amp : -10.0f);
    fresh = false;
    lastAmp = amp;

    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    const int samples = BlockSamples (info);
    // Sample s of this voice at s * V + index (V = 1 when the node runs mono).
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
    if (out1 == nullptr || out2 == nullptr || samples <= 0 || v >= node.AllocatedVoiceCount())
        return;
    auto at = [stride, v] (int s) { return static_cast<size_t> (s) * stride + static_cast<size_t> (v); };
    auto writeSilence = [&]() {
        for (int s = 0; s < samples; ++s)
            out1[at (s)] = out2[at (s)] = 0.0f;
    };

    const float* in = node.m_in.m_input;
    if (in == nullptr)
    {
        // Nothing to amplify: silence, not the outputs of an earlier block.
        writeSilence();
        return;
    }

    const float d = (targetGain - ramp) * info->m_inverseBlockLength;
    const float k = std::exp (-2.0f * 3.14159265f * 1000.0f * info->m_inverseInternalSampleRate);
    if (std::fabs (gain) < 1e-6f && std::fabs (in[at (0)]) < 1e-6f && std::fabs (in[at (samples - 1)]) < 1e-6f)
    {
        // A silent block: nothing advances; the outputs carry silence.
        writeSilence();
        return;
    }
    const bool moving = std::fabs (d) >= 1e-6f || std::fabs (ramp - gain) >= 1e-6f;
    for (int s = 0; s < samples; ++s)
    {
        if (moving)
        {
            ramp += d;
            gain += (ramp - gain) * (1.0f - k);
        }
        const float y = gain * in[at (s)];
        out1[at (s)] = y;
        out2[at (s)] = y;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kAmplifierClasses[] = {
        &VAmpM::TheClass,
        &VAmpS::TheClass,
        &VAmpGainS::TheClass,
        &VAmpOTAD::TheClass,
        &VAmpOTADS::TheClass,
        &VAudioMixDSyn::ConvertMode::TheClass,
        &VAudioMixDSyn::TheClass,
        &VAudioMixDPost::TheClass,
    };

    /** Joins the library's registration as soon as these nodes are part of a program. */
    [[maybe_unused]] const bool g_added = (AddAmplifierClasses(), true);
} // namespace

int RegisterAmplifierClasses()
{
    return RegisterClassList (kAmplifierClasses, static_cast<int> (sizeof (kAmplifierClasses) / sizeof (kAmplifierClasses[0])));
}
void AddAmplifierClasses() { AddLibraryClassProvider (&RegisterAmplifierClasses); }
} // namespace VDSP
