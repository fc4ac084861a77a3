#include "dsp/nodes/VOscQuorin2.h"

#include "dsp/nodes/OscillatorOutputs.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/VelmarQuorinLibrary.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddVelmarQuorinClasses(), true);

    /** The names of the modulation and ring ports differ per oscillator. */
    const char* const kPortNames[VOscQuorin2::kOscillators][VOscQuorin2::kPortsPerOscillator] = {
        { "1Power", "1Freq", "1Gate", "1Phase", "1Reset", "1Wave", "1FmD2", "1FmD3", "1Blend", "1Pink", "1Ring2", "1Level",
          "1Mix", "1Sin" },
        { "2Power", "2Freq", "2Gate", "2Phase", "2Reset", "2Wave", "2SyD", "2FmD", "2Blend", "2Pink", "2Ring3", "2Level",
          "2Mix", "2Sin" },
        { "3Power", "3Freq", "3Gate", "3Phase", "3Reset", "3Wave", "3SyD", "3WmD", "3Blend", "3Pink", "3Ring1", "3Level",
          "3Mix", "3Sin" },
    };

    /** A value of the oscillator's own generator, taken from the new state. */
    float nextValue (std::uint32_t& s)
    {
        s = SourceMath::QuorinNoiseNext (s);
        return SourceMath::NoiseValue (s);
    }

    /** Sized (64-byte aligned) and cleared; an array of that size is only cleared. */
    void sizeCleared (VArray1<float>& area, int count)
    {
        if (area.Count() == count && area.Data() != nullptr)
            std::memset (area.Data(), 0, sizeof (float) * static_cast<size_t> (count));
        else
            area.init_aligned (count, 0.0f);
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS (VOscQuorin2, VDSPNode)

VOscQuorin2::VOscQuorin2() : VDSPNodeTmpl (TheClass())
{
    for (int n = 0; n < kOscillators; ++n)
    {
        const char* const* name = kPortNames[n];
        SPortControlIn* c = m_controls + Input (n, 0);
        c[kPower] = SPortControlIn (name[kPower], "On", "Off", "On", sc_switch);
        c[kFreq] = SPortControlIn (name[kFreq], "0 Hz", "0 Hz", "20000 Hz", sc_frequency);
        c[kGate] = SPortControlIn (name[kGate], 0.0f, 0.0f, 1.0f, sc_double);
        c[kPhase] = SPortControlIn (name[kPhase], 0.0f, 0.0f, 1.0f, sc_angle);
        c[kReset] = SPortControlIn (name[kReset], "off", "off", "on", sc_switch);
        c[kWave] = SPortControlIn (name[kWave], 0.5f, 0.0f, 1.0f, sc_percentage);
        c[kModDepthA] = SPortControlIn (name[kModDepthA], 0.0f, 0.0f, 1.0f, sc_percentage);
        c[kModDepthB] = SPortControlIn (name[kModDepthB], 0.0f, 0.0f, 1.0f, sc_percentage);
        c[kBlend] = SPortControlIn (name[kBlend], 0.0f, 0.0f, 1.0f, sc_percentage);
        c[kPink] = SPortControlIn (name[kPink], "On", "Off", "On", sc_switch);
        c[kRing] = SPortControlIn (name[kRing], 0.0f, 0.0f, 1.0f, sc_percentage);
        c[kLevel] = SPortControlIn (name[kLevel], n == 0 ? 1.0f : 0.0f, 0.0f, 1.0f, sc_percentage);
        c[kMix] = SPortControlIn (name[kMix], 0.5f, 0.0f, 1.0f, sc_percentage);
        c[kSin] = SPortControlIn (name[kSin], "off", "off", "on", sc_switch);
    }
    for (int i = 0; i < 3; ++i)
    {
        const char* const names[3] = { "Vscale1", "Vscale2", "Vscale3" };
        m_controls[kVscale1 + i] = SPortControlIn (names[i], 0.0f, 0.0f, 1.0f, sc_double);
    }
    const char* const outs[kAudioOutputs] = { "Out1", "Out2", "OutFm" };
    for (int i = 0; i < kAudioOutputs; ++i)
        m_outs[i].SetName (outs[i]);
    const char* const controlOuts[kOutputCount] = { "Osc1",   "Osc2",   "Osc3",   "Beat12", "Beat21",
                                                    "Beat23", "Beat32", "Beat31", "Beat13" };
    for (int i = 0; i < kOutputCount; ++i)
        m_controlOuts[i].SetName (controlOuts[i]);
}

VOscQuorin2& VOscQuorin2::operator= (const VOscQuorin2& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_extNoiseIn = other.m_extNoiseIn;
    for (int i = 0; i < kAudioOutputs; ++i)
        m_outs[i] = other.m_outs[i];
    for (int i = 0; i < kInputCount; ++i)
        m_controls[i] = other.m_controls[i];
    for (int i = 0; i < kOutputCount; ++i)
        m_controlOuts[i].SetName (other.m_controlOuts[i].GetName());
    for (int i = 0; i < 3; ++i)
        m_oscScratch[i] = other.m_oscScratch[i];
    for (int i = 0; i < 2; ++i)
        m_blockScratch[i] = other.m_blockScratch[i];
    for (int i = 0; i < 3; ++i)
        m_voiceScratch[i] = other.m_voiceScratch[i];
    std::memcpy (m_seedTable, other.m_seedTable, sizeof (m_seedTable));
    std::memcpy (m_workerState, other.m_workerState, sizeof (m_workerState));
    m_seedBase = other.m_seedBase;
    m_seedBaseSet = other.m_seedBaseSet;
    return *this;
}

const VDSPPortTable<VOscQuorin2>& VOscQuorin2::GetPortTable()
{
    static const auto table = VDSPPortTable<VOscQuorin2>()
                                  .In (&VOscQuorin2::m_extNoiseIn)
                                  .Out (&VOscQuorin2::m_outs)
                                  .In (&VOscQuorin2::m_controls)
                                  .Out (&VOscQuorin2::m_controlOuts);
    return table;
}

float VOscQuorin2::VoiceValue (int input, int v) const { return m_controls[input].GetVoiceValue (v); }

void VOscQuorin2::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    if (m_seedBaseSet)
        SetRandomSeedBase (m_seedBase);
}

void VOscQuorin2::SetRandomSeedBase (std::uint32_t base)
{
    m_seedBase = base;
    m_seedBaseSet = true;
    Voice* voices = Voices();
    for (int v = 0; voices != nullptr && v < m_voiceCount; ++v)
        voices[v].randState = base + static_cast<std::uint32_t> (v);
}

void VOscQuorin2::InitNode (int)
{
    for (auto& area : m_oscScratch)
        sizeCleared (area, kOscScratchLength);
    for (auto& area : m_blockScratch)
        sizeCleared (area, kBlockScratchLength);
    // Rows for every lane a worker group can address, whatever the voice count.
    const int lanes = m_voiceCount > kDispatchRowLanes ? m_voiceCount : kDispatchRowLanes;
    for (auto& area : m_voiceScratch)
        sizeCleared (area, kVoiceScratchRows * lanes);

    Voice* voices = Voices();
    std::uint32_t s = voices != nullptr ? voices[0].randState : 0u;
    for (auto& table : m_seedTable)
        for (auto& entry : table)
        {
            s = SourceMath::QuorinNoiseNext (s);
            entry = s;
        }
    if (voices != nullptr)
        voices[0].randState = s;
    std::memset (m_workerState, 0, sizeof (m_workerState));
}

void VOscQuorin2::PrepareGroup (const SongInfo* info, int first, int width)
{
    PrepareOscGroup (Voices(), m_voiceCount, info, first, width);
}

void VOscQuorin2::SilenceOutputs (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const int rows = OscBlockRows (info);
    for (auto& out : m_outs)
        if (out.m_buffer != nullptr)
            std::memset (out.m_buffer, 0, sizeof (float) * static_cast<size_t> (rows * m_voiceCount));
    if (ControlOutValueArray().Count() > 0)
        std::memset (ControlOutValues (0), 0, sizeof (float) * static_cast<size_t> (ControlOutValueArray().Count()));
}

void VOscQuorin2::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr)
        return;
    if (Voices() != nullptr && RowsFit (info) && NodeDispatchPath (info->m_voicesToProcess) >= 0)
    {
        // The worker of this processor's level prepares and renders the voices.
        VDSPNodeDispatch<VOscQuorin2>::Dispatch (this, info);
        return;
    }
    // No worker can run this block: the voices are prepared and the block
    // is silent rather than last block's output.
    if (const int width = OscGroupWidth (info))
        for (int first = 0; first < info->m_voicesToProcess; first += width)
            PrepareGroup (info, first, width);
    SilenceOutputs (info);
}

bool VOscQuorin2::RowsFit (const SongInfo* info) const
{
    return m_voiceCount >= kDispatchRowLanes && info->m_voiceLevels.Count() >= kDispatchRowLanes
           && m_voiceScratch[0].Count() >= kVoiceScratchRows * kDispatchRowLanes && info->m_blockLength >= 1
           && info->m_blockLength <= info->m_blockLengthMax;
}

//==============================================================================
VOscQuorin2::Voice::Voice() : randState (static_cast<std::uint32_t> (reinterpret_cast<std::uintptr_t> (this))) {}

void VOscQuorin2::Voice::PrepareStream (const SongInfo*)
{
    if (m_voiceIndex == 0 && m_node != nullptr)
        m_node->InitNode (0);
    Reset();
}

void VOscQuorin2::Voice::Reset()
{
    firstBlock = true;
    for (int n = 0; n < kOscillators; ++n)
    {
        oscPhase[n] = 0.0;
        pastKnee[n] = pastSlope[n] = shapeOffset[n] = shapeOffsetSquared[n] = 0.0f;
        level[n] = increment[n] = offset[n] = 0.0f;
        pink[n][0] = pink[n][1] = pink[n][2] = 0.0f;
        incStep[n] = 0.0;
        levelStep[n] = phaseStep[n] = 0.0f;
    }
    for (auto& word : workerState)
        word = 0;
    active = 1.0f;
}

void VOscQuorin2::Voice::RestartOscillator (int n, double phi, float W)
{
    oscPhase[n] = oscPhase2[n] = phi;
    const float m = 2.0f - 2.0f * SourceMath::Clamp (W, 0.0f, 1.0f);
    slope[n] = m;
    const float p = static_cast<float> (phi);
    pastKnee[n] = p * m - 1.0f > 0.0f ? 1.0f : 0.0f;
    pastSlope[n] = p - m > 0.0f ? 1.0f : 0.0f;
    const float a = 1.0f - 1.0f / (m > 1.0f ? m : 1.0f);
    const float c = (a * a - a + 0.5f) * m - (m - 1.0f < 0.0f ? m - 1.0f : 0.0f);
    shapeOffset[n] = c;
    shapeOffsetSquared[n] = c * c;
}

void VOscQuorin2::Voice::PreProcessBuffer (const SongInfo* info)
{
    const VOscQuorin2& node = *m_node;
    const int v = m_voiceIndex;
    float gate[kOscillators], phaseIn[kOscillators], reset[kOscillators], wave[kOscillators];
    for (int n = 0; n < kOscillators; ++n)
    {
        gate[n] = node.VoiceValue (Input (n, kGate), v);
        phaseIn[n] = node.VoiceValue (Input (n, kPhase), v);
        reset[n] = node.VoiceValue (Input (n, kReset), v);
        wave[n] = node.VoiceValue (Input (n, kWave), v);
    }

    if (firstBlock)
    {
        firstBlock = false;
        for (int n = 0; n < kOscillators; ++n)
        {
            const float u = nextValue (randState);
            RestartOscillator (n, SourceMath::Clamp (0.5f * u + 0.5f, 0.0f, 1.0f), wave[n]);
            lastPhaseIn[n] = phaseIn[n];
        }
        const int i = v & 0x7fffffff;
        seeds[0] = node.m_seedTable[i % 8][(3 * i) % 8];
        seeds[1] = node.m_seedTable[(3 * i + 3) % 8][(5 * i + 20) % 8];
        seeds[2] = node.m_seedTable[(5 * i + 10) % 8][(3 * i + 15) % 8];
        seeds[3] = node.m_seedTable[(7 * i + 21) % 8][(i + 6) % 8];
    }

    for (int n = 0; n < kOscillators; ++n)
    {
        const bool high = gate[n] >= 0.5f;
        if (reset[n] >= 0.5f && high && ! lastOscGate[n])
        {
            RestartOscillator (n, SourceMath::Clamp (phaseIn[n], 0.0f, 1.0f), wave[n]);
            lastPhaseIn[n] = phaseIn[n];
        }
    }
    for (int n = 0; n < kOscillators; ++n)
        lastOscGate[n] = gate[n] >= 0.5f;

    const float level = v < info->m_voiceLevels.Count() ? info->m_voiceLevels[v] : 0.0f;
    active = std::fabs (level) < 0.000001f ? 0.0f : 1.0f;
}
} // namespace VDSP
