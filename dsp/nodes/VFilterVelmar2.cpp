#include "dsp/nodes/VFilterVelmar2.h"

#include "dsp/framework/VConvertLevel.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/FilterVelmarLibrary.h"
#include "dsp/nodes/VSourceMath.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
const float VFilterVelmar2::filter_tap_mix_coeffs[kModeCount][5] = {
    { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },       // L2
    { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },       // L4
    { 0.0f, -1.0f, 1.0f, 0.0f, 0.0f },      // B2
    { 0.0f, 0.0f, 2.0f, -4.0f, 2.0f },      // B4
    { 1.0f, -2.0f, 1.0f, 0.0f, 0.0f },      // H2
    { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f },     // H4
    { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },       // P2
    { 1.0f, -2.0f, 3.0f, -2.0f, 1.0f },     // NP2
    { 1.0f, -2.0f, 1.25f, 0.0f, 0.0f },     // N2P2 T
    { 0.0f, 0.0f, 4.0f, -8.0f, 5.0f },      // N2L2 T
    { 0.0f, -2.0f, 6.0f, -6.5f, 2.5f },     // N2H1L1 T
    { 0.25f, -0.5f, 1.25f, 0.0f, 0.0f },    // P2N2 T
    { 1.0f, -4.0f, 10.0f, -12.0f, 5.0f },   // H2N2 T
    { 0.0f, -0.5f, 1.5f, -3.5f, 2.5f },     // H1L1N2 T
    { 1.0f, -4.0f, 10.25f, -12.5f, 6.25f }, // N2P2N2 T
    { 1.0f, -2.0f, 2.0f, 0.0f, 0.0f },      // N2
    { 1.0f, -4.0f, 8.0f, -8.0f, 4.0f },     // N4
    { 0.0f, 0.0f, 1.0f, -2.0f, 2.0f },      // N2L2
    { 1.0f, -4.0f, 7.0f, -6.0f, 2.0f },     // H2N2
    { 0.0f, -2.0f, 6.0f, -8.0f, 4.0f },     // H1N2L1
    { 0.25f, -1.0f, 2.75f, -3.5f, 2.5f },   // N2N2A T
    { 1.0f, -4.0f, 7.25f, -6.5f, 2.5f },    // N2N2B T
};

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VFilterVelmar2::ConvertMode, VConvertEnum, "VFilterVelmar2::ConvertMode")
VFilterVelmar2::ConvertMode* VFilterVelmar2::ConvertMode::New() { return new ConvertMode(); }
void VFilterVelmar2::ConvertMode::InitializeClass() {}
void VFilterVelmar2::ConvertMode::UninitializeClass() {}

std::atomic<VObject*> VFilterVelmar2::ConvertMode::s_ConvertMode { nullptr };

VFilterVelmar2::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "L2", "L4", "B2", "B4", "H2", "H4", "P2", "NP2", "N2P2 T", "N2L2 T", "N2H1L1 T",
                              "P2N2 T", "H2N2 T", "H1L1N2 T", "N2P2N2 T", "N2", "N4", "N2L2", "H2N2", "H1N2L1",
                              "N2N2A T", "N2N2B T" })
        AppendItem (name);
}

VFilterVelmar2::ConvertMode* VFilterVelmar2::ConvertMode::GetConvertor()
{
    return GetSharedConverter<ConvertMode> (s_ConvertMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VFilterVelmar2, VDSPNode)

VFilterVelmar2::VFilterVelmar2() : VDSPNodeTmpl (TheClass())
{
    m_control[kPowerInput] = SPortControlIn ("Power", "On", "Off", "On", VConvertSwitch::Get());
    m_control[kDriveInput] = SPortControlIn ("Drive", "-6dB", "-00dB", "24dB", sc_amp_log);
    m_control[kModeInput] = SPortControlIn ("Mode", 1, ConvertMode::GetConvertor());
    m_control[kPitchInput] = SPortControlIn ("Pitch", "0 st", "-72 st", "+72 st", sc_pitch_relative);
    m_control[kResInput] = SPortControlIn ("Res", 0.5f, 0.0f, 1.3f, sc_percentage);
    m_control[kFmDepthInput] = SPortControlIn ("FmDepth", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_control[kBleedInput] = SPortControlIn ("Bleed", 0.0f, 0.0f, 0.5f, sc_percentage);
}

VFilterVelmar2& VFilterVelmar2::operator= (const VFilterVelmar2& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_in = other.m_in;
    m_modIn = other.m_modIn;
    m_out = other.m_out;
    for (int i = 0; i < kInputCount; ++i)
        m_control[i] = other.m_control[i];
    return *this;
}

const VDSPPortTable<VFilterVelmar2>& VFilterVelmar2::GetPortTable()
{
    static const auto table = VDSPPortTable<VFilterVelmar2>()
                                  .In (&VFilterVelmar2::m_in)
                                  .In (&VFilterVelmar2::m_modIn)
                                  .Out (&VFilterVelmar2::m_out)
                                  .In (&VFilterVelmar2::m_control);
    return table;
}

const float* VFilterVelmar2::DispatchInput (int i) const
{
    const SPortAudioIn& port = i == 0 ? m_in : m_modIn;
    if (port.m_input != nullptr)
        return port.m_input;
    return m_songInfo != nullptr ? m_songInfo->m_silentBuffer.Data() : nullptr;
}

float* VFilterVelmar2::DispatchOutput (int i) { return i == 0 ? m_out.m_buffer : nullptr; }

void VFilterVelmar2::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn& port = m_control[input >= 0 && input < kInputCount ? input : kModeInput];
    for (int k = 0; k < count; ++k)
        out[k] = port.GetVoiceValue (first + k);
}

bool VFilterVelmar2::FirstVoiceSilent (const SongInfo* info) const
{
    return info->m_voiceLevels.Count() < 1 || std::fabs (info->m_voiceLevels[0]) < 1e-6f;
}

bool VFilterVelmar2::PowerOn() const
{
    const int first = Voices() != nullptr ? Voices()[0].m_voiceIndex : 0;
    return m_control[kPowerInput].GetVoiceValue (first) >= 0.5f;
}

int VFilterVelmar2::blockSamples (const SongInfo* info) const
{
    const int samples = info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
    return samples > 0 ? samples : 0;
}

void VFilterVelmar2::Bypass (const SongInfo* info)
{
    const float* in = DispatchInput (0);
    if (m_out.m_buffer == nullptr || in == nullptr || in == m_out.m_buffer || m_voiceCount <= 0)
        return;
    std::memmove (m_out.m_buffer, in, sizeof (float) * static_cast<size_t> (blockSamples (info)) * static_cast<size_t> (m_voiceCount));
}

void VFilterVelmar2::Silence (const SongInfo* info)
{
    if (m_out.m_buffer == nullptr || m_voiceCount <= 0)
        return;
    std::memset (m_out.m_buffer, 0, sizeof (float) * static_cast<size_t> (blockSamples (info)) * static_cast<size_t> (m_voiceCount));
}

bool VFilterVelmar2::RowsFit (const SongInfo* info) const
{
    return m_poly && m_voiceCount >= kDispatchRowLanes && info->m_voiceLevels.Count() >= kDispatchRowLanes
           && info->m_analogNoiseAmount.Count() >= kDispatchRowLanes && info->m_blockLength <= info->m_blockLengthMax
           && info->m_analogNoise1.Count() >= info->m_blockLength && m_out.m_buffer != nullptr
           && DispatchInput (0) != nullptr && DispatchInput (1) != nullptr;
}

void VFilterVelmar2::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr || Voices() == nullptr)
        return;
    const int n = m_poly ? info->m_voicesToProcess : 1;
    if (NodeDispatchPath (n) >= 0 && RowsFit (info))
    {
        VDSPNodeDispatch<VFilterVelmar2>::Dispatch (this, info);
        return;
    }
    // No vector code for this block: the same rules, silence for the filter.
    if (n == 1 && FirstVoiceSilent (info))
        return;
    if (! PowerOn())
    {
        Bypass (info);
        return;
    }
    if (n >= 1)
        Silence (info);
}

void VFilterVelmar2::Voice::Reset()
{
    res = dcIn = dcMix = dcOut = xPrev = 0.0f;
    s1 = s2 = s3 = s4 = 0.0f;
    cutoff = 0.0f;
    drive = makeup = level = 1.0f;
    std::memset (mix, 0, sizeof (mix));
    std::memset (mixStep, 0, sizeof (mixStep));
    cutoffStep = driveStep = resStep = makeupStep = 0.0f;
    noise = SourceMath::kNoiseSeed + 0x9E3779B9u * static_cast<std::uint32_t> (m_voiceIndex);
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kFilterVelmarClasses[] = {
        &VFilterVelmar2::ConvertMode::TheClass,
        &VFilterVelmar2::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddFilterVelmarClasses(), true);
} // namespace

int RegisterFilterVelmarClasses()
{
    return RegisterClassList (kFilterVelmarClasses,
                              static_cast<int> (sizeof (kFilterVelmarClasses) / sizeof (kFilterVelmarClasses[0])));
}

void AddFilterVelmarClasses() { AddLibraryClassProvider (&RegisterFilterVelmarClasses); }
} // namespace VDSP
