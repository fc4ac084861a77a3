#include "dsp/nodes/VControlPitchProc.h"

#include "dsp/framework/VConvertLevel.h"
#include "dsp/framework/VConvertPitch.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/PitchProcLibrary.h"
#include "dsp/nodes/VSourceMath.h"

#include <cstdint>

using namespace VFoundation;

namespace VDSP
{
//==============================================================================
namespace PitchProcMath
{
    namespace
    {
        using namespace SourceMath;

        /** log2 of a positive normal y: (((0.15468106 x - 1.038836) x + 3.0337446) x + e) - 2.1495895,
            x the mantissa in [1, 2), e the unbiased exponent. */
        float FastLog2 (float y)
        {
            const std::uint32_t bits = BitsOfFloat (y);
            const float e = static_cast<float> (static_cast<std::int32_t> (bits >> 23) - 127);
            const float x = FloatFromBits ((bits & 0x007fffffu) | 0x3f800000u);
            return (((0.15468106f * x - 1.038836f) * x + 3.0337446f) * x + e) - 2.1495895f;
        }

        float FloorF (float x) { return static_cast<float> (FloorToInt (x)); }
    } // namespace

    Outputs Compute (const float (&in)[VControlPitchProc::kInputCount], const VControlPitchProc::ProcessFlags& flags,
                     float referenceFrequency, float beatsPerSecond)
    {
        using P = VControlPitchProc;
        Outputs out;

        const float d2 = flags.cubic != 0 ? (in[P::kMod2Depth] * in[P::kMod2Depth]) * in[P::kMod2Depth] : in[P::kMod2Depth];
        float pitch = Clamp (in[P::kCoarse], -12.0f, 12.0f) + in[P::kFine];
        pitch = pitch + in[P::kKey] * in[P::kKeyTrack];
        pitch = pitch + in[P::kMod1] * in[P::kMod1Depth];
        pitch = pitch + in[P::kMod2] * d2;
        out.pitch = pitch;

        out.scale = (flags.low != 0 ? 0.0f : 1.0f) * Exp2Quartic (in[P::kScale]);

        const float b = Clamp (in[P::kBeat], -8.0f, 8.0f);
        const float sigma = b < 0.0f ? -1.0f : 1.0f;
        const float offset = sigma * (Exp2Quartic (sigma * b - 2.0f) - 0.25f);
        float beat = offset;
        if (flags.sync != 0)
        {
            const float m = std::fabs (2.0f * offset);
            const bool tiny = m < 0.0009765625f;
            const float L = FastLog2 (1.0f / (m + (tiny ? 1.0f : 0.0f)));
            const float w = FloorF (L + 0.5f);
            const float t = FloorF (3.0f * (L - w) + 0.5f);
            const float e = -w - t * 0.4150375f;
            float value;
            if (tiny)
                value = 0.0f;
            else if (L >= 10.0f)
                value = 1e-10f;
            else if (L <= -10.0f)
                value = 1e10f;
            else
                value = Exp2Quartic (e) + 1e-10f;
            beat = ((0.25f * sigma) * beatsPerSecond) * value;
        }

        out.freq = beat + (referenceFrequency * out.scale) * Exp2Quartic (pitch);
        return out;
    }
} // namespace PitchProcMath

//==============================================================================
V_IMPLEMENT_CLASS (VControlPitchProc, VDSPNode)

VControlPitchProc::VControlPitchProc() : VDSPNodeTmpl (TheClass())
{
    m_beatConvert.adopt (new VConvertFrequencyBeatDetune());

    m_in[kCoarse] = SPortControlIn ("Coarse", "0 st", "-72 st", "+72 st", sc_pitch_relative);
    m_in[kFine] = SPortControlIn ("Fine", "0 st", "-1 st", "+1 st", VConvertPitchRelativeFine::Get());
    m_in[kScale] = SPortControlIn ("Scale", "1 hm", "1/64 hm", "64 hm", VConvertScaleLog::Get());
    m_in[kLow] = SPortControlIn ("Low", "off", "off", "on", VConvertSwitch::Get());
    m_in[kKey] = SPortControlIn ("Key", "0", "-1", "1", sc_double);
    m_in[kKeyTrack] = SPortControlIn ("KeyTrack", "100%", "-100%", "100%", sc_percentage);
    m_in[kMod1] = SPortControlIn ("Mod1", "0", "-1", "1", sc_double);
    m_in[kMod1Depth] = SPortControlIn ("Mod1Depth", "0 st", "-72 st", "72 st", sc_pitch_relative);
    m_in[kMod2] = SPortControlIn ("Mod2", "0", "-1", "1", sc_double);
    m_in[kMod2Depth] = SPortControlIn ("Mod2Depth", "0 st", "-72 st", "72 st", sc_pitch_relative);
    m_in[kSync] = SPortControlIn ("Sync", 0, VConvertFrequencyBeatDetune::ConvertMode::GetConvertor());
    m_in[kBeat] = SPortControlIn ("Beat", "0 Hz", "-2kHz", "2kHz", m_beatConvert.get(), &m_in[kSync]);
    m_in[kBeat].SetModePtr (&m_in[kSync]);
    m_in[kMod2Cubic] = SPortControlIn ("Mod2Cubic", "Off", "Off", "On", sc_switch);

    m_out[kPitchOut] = SPortControlOut ("Pitch");
    m_out[kScaleOut] = SPortControlOut ("Scale");
    m_out[kFreqOut] = SPortControlOut ("Freq");
}

VControlPitchProc& VControlPitchProc::operator= (const VControlPitchProc& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < kInputCount; ++i)
        m_in[i] = other.m_in[i];
    for (int o = 0; o < kOutputCount; ++o)
        m_out[o].SetName (other.m_out[o].GetName());
    // The beat port keeps this node's own converter, with the other's settings.
    m_beatConvert->SetSnapMode (other.m_beatConvert->GetSnapMode());
    m_in[kBeat].SetConvert (m_beatConvert.get());
    m_in[kBeat].SetModePtr (&m_in[kSync]);
    return *this;
}

const VDSPPortTable<VControlPitchProc>& VControlPitchProc::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlPitchProc>().In (&VControlPitchProc::m_in).Out (&VControlPitchProc::m_out);
    return table;
}

const float* VControlPitchProc::DispatchInput (int i) const { return m_in[i].GetConnection(); }

float* VControlPitchProc::DispatchOutput (int o) { return ControlOutValues (o); }

void VControlPitchProc::ReadInputValues (float (&values)[kInputCount]) const
{
    for (int i = 0; i < kInputCount; ++i)
        values[i] = m_in[i].GetValue();
}

VControlPitchProc::ProcessFlags VControlPitchProc::ReadFlags() const
{
    const auto on = [this] (int input) -> std::uint8_t {
        const float* connected = m_in[input].GetConnection();
        const float v = m_in[input].GetValue() + (connected != nullptr ? connected[0] : 0.0f);
        return v >= 0.5f ? 1 : 0; // false for a value that is not a number
    };
    ProcessFlags flags;
    flags.low = on (kLow);
    flags.sync = on (kSync);
    flags.cubic = on (kMod2Cubic);
    return flags;
}

void VControlPitchProc::ComputeVoice (int voice, const ProcessFlags& flags)
{
    if (voice < 0 || voice >= m_voiceCount || m_songInfo == nullptr)
        return;
    if (ControlOutValueArray().Count() < kOutputCount * m_voiceCount)
        return;
    float in[kInputCount];
    for (int i = 0; i < kInputCount; ++i)
    {
        const float* connected = m_in[i].GetConnection();
        in[i] = m_in[i].GetValue() + (connected != nullptr ? connected[voice] : 0.0f);
    }
    const PitchProcMath::Outputs out =
        PitchProcMath::Compute (in, flags, m_songInfo->m_referenceFrequency, m_songInfo->m_quarterNotesPerSecond);
    ControlOutValues (kPitchOut)[voice] = out.pitch;
    ControlOutValues (kScaleOut)[voice] = out.scale;
    ControlOutValues (kFreqOut)[voice] = out.freq;
}

namespace
{
    bool fitsVectors (const float* p, int lanes)
    {
        return p != nullptr && reinterpret_cast<std::uintptr_t> (p) % (sizeof (float) * static_cast<size_t> (lanes)) == 0;
    }
} // namespace

bool VControlPitchProc::vectorFormFits (int voicesToProcess, int path) const
{
    const int lanes = path >= 3 ? 8 : 4;
    const int voices = voicesToProcess < kDispatchRowLanes ? voicesToProcess : kDispatchRowLanes;
    const int touched = (voices + lanes - 1) / lanes * lanes;
    if (touched > m_voiceCount || ControlOutValueArray().Count() < kOutputCount * m_voiceCount)
        return false;
    for (int o = 0; o < kOutputCount; ++o)
        if (! fitsVectors (ControlOutValueArray().Data() + o * m_voiceCount, lanes))
            return false;
    for (int i = 0; i < kInputCount; ++i)
        if (! fitsVectors (m_in[i].GetConnection(), lanes))
            return false;
    return true;
}

void VControlPitchProc::clearOutputs (int voices)
{
    if (ControlOutValueArray().Count() < kOutputCount * m_voiceCount)
        return;
    const int n = voices < m_voiceCount ? voices : m_voiceCount;
    for (int o = 0; o < kOutputCount; ++o)
        for (int v = 0; v < n; ++v)
            ControlOutValues (o)[v] = 0.0f;
}

void VControlPitchProc::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr || Voices() == nullptr)
        return;
    if (! m_poly)
    {
        ComputeVoice (0, ReadFlags());
        return;
    }
    const int voices = info->m_voicesToProcess;
    if (voices <= 0)
        return;
    const int path = NodeDispatchPath (voices);
    if (path < 0)
    {
        // No level this processor can run: the block's voices read 0 rather
        // than what an earlier block left.
        clearOutputs (voices);
        return;
    }
    if (vectorFormFits (voices, path))
    {
        VDSPNodeDispatch<VControlPitchProc>::Dispatch (this, info);
        return;
    }
    // Voice by voice, to the same bits.
    const ProcessFlags flags = ReadFlags();
    const int n = voices < m_voiceCount ? voices : m_voiceCount;
    for (int v = 0; v < n; ++v)
        ComputeVoice (v, flags);
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kPitchProcClasses[] = {
        &VControlPitchProc::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddPitchProcClasses(), true);
} // namespace

int RegisterPitchProcClasses()
{
    return RegisterClassList (kPitchProcClasses, static_cast<int> (sizeof (kPitchProcClasses) / sizeof (kPitchProcClasses[0])));
}

void AddPitchProcClasses() { AddLibraryClassProvider (&RegisterPitchProcClasses); }
} // namespace VDSP
