#include "dsp/nodes/VOscCS80.h"

#include "dsp/nodes/OscillatorOutputs.h"
#include "dsp/nodes/OscillatorsLibrary.h"
#include "dsp/nodes/VSourceMath.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddOscillatorClasses(), true);

    float fraction (float x) { return x - static_cast<float> (SourceMath::FloorToInt (x)); }

    /** Clears a tone band and marks it unset, so the next block designs it. */
    void unset (VFilterEQCommonSingle& band)
    {
        std::memset (&band, 0, sizeof (band));
        band.comp = 1.0f;
        band.type = -1;
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VOscCS80::ConvertMode, VConvertEnum, "VOscCS80::ConvertMode")
VOscCS80::ConvertMode* VOscCS80::ConvertMode::New() { return new ConvertMode(); }
void VOscCS80::ConvertMode::InitializeClass() {}
void VOscCS80::ConvertMode::UninitializeClass() {}

std::atomic<VObject*> VOscCS80::ConvertMode::s_ConvertMode { nullptr };

VOscCS80::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "-0 Oct", "-1 Oct", "-2 Oct", "-3 Oct" })
        AppendItem (name);
}

VOscCS80::ConvertMode* VOscCS80::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

//==============================================================================
V_IMPLEMENT_CLASS (VOscCS80, VDSPNode)

VOscCS80::VOscCS80() : VDSPNodeTmpl (TheClass())
{
    SPortControlIn* c = m_controls;
    c[kPitchInput] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    c[kPwmInput] = SPortControlIn ("Pwm", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kSawInput] = SPortControlIn ("Saw", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSqrInput] = SPortControlIn ("Sqr", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSSinInput] = SPortControlIn ("SSin", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSSinModeInput] = SPortControlIn ("SSinMode", 1, ConvertMode::GetConvertor());
    c[kNoiseInput] = SPortControlIn ("Noise", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kAmpInput] = SPortControlIn ("Amp", "-6dB", "-oodB", "0dB", sc_amp_log);
    c[kOscPowerInput] = SPortControlIn ("OscPower", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kSubPowerInput] = SPortControlIn ("SubPower", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kNoisePowerInput] = SPortControlIn ("NoisePower", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kPhaseResetInput] = SPortControlIn ("PhaseReset", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kOscToneInput] = SPortControlIn ("OscTone", 0.0f, -1.0f, 1.0f, sc_percentage);
    c[kSubToneInput] = SPortControlIn ("SubTone", 0.0f, -1.0f, 1.0f, sc_percentage);
    c[kNoiseToneInput] = SPortControlIn ("NoiseTone", 0.0f, -1.0f, 1.0f, sc_percentage);
    c[kGateInput] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    c[kFineTuneModeInput] = SPortControlIn ("FineTuneMode", 0, VConvertCentsFreq::ConvertMode::GetConvertor());
    c[kFineTuneInput] = SPortControlIn ("FineTune", "0 Hz", "-100 Hz", "100 Hz", &m_fineTuneConvert, &c[kFineTuneModeInput]);
    c[kFineTuneInput].SetModePtr (&c[kFineTuneModeInput]);
}

VOscCS80& VOscCS80::operator= (const VOscCS80& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_out = other.m_out;
    m_subOut = other.m_subOut;
    for (int i = 0; i < kControlInputs; ++i)
        m_controls[i] = other.m_controls[i];
    // The fine-tune law is this node's own converter, not the other's.
    m_controls[kFineTuneInput].SetConvert (&m_fineTuneConvert);
    m_seedBase = other.m_seedBase;
    m_seedBaseSet = other.m_seedBaseSet;
    return *this;
}

const VDSPPortTable<VOscCS80>& VOscCS80::GetPortTable()
{
    static const auto table =
        VDSPPortTable<VOscCS80>().Out (&VOscCS80::m_out).Out (&VOscCS80::m_subOut).In (&VOscCS80::m_controls);
    return table;
}

void VOscCS80::PrepareStream (const SongInfo* info)
{
    const int length = OscWorkAreaLength (info);
    m_oscPart.init (length, 0.0f);
    m_subPart.init (length, 0.0f);
    m_noisePart.init (length, 0.0f);
}

void VOscCS80::ProcessBuffer (const SongInfo* info) { DispatchOscBlock (this, info); }

void VOscCS80::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn& port = m_controls[input >= 0 && input < kControlInputs ? input : 0];
    for (int k = 0; k < count; ++k)
        out[k] = port.GetVoiceValue (first + k);
}

void VOscCS80::SilenceOutputs (const SongInfo* info, int rowLanes, int first, int columns)
{
    SilenceOscRows (info, { m_out.m_buffer, m_subOut.m_buffer }, m_voiceCount, rowLanes, first, columns);
}

std::uint32_t VOscCS80::NoiseSeedFor (const Voice& voice) const
{
    if (m_seedBaseSet)
        return m_seedBase + static_cast<std::uint32_t> (voice.m_voiceIndex);
    return static_cast<std::uint32_t> (reinterpret_cast<std::uintptr_t> (&voice));
}

int VOscCS80::WorkAreaCount() const
{
    int n = m_oscPart.Count();
    n = m_subPart.Count() < n ? m_subPart.Count() : n;
    return m_noisePart.Count() < n ? m_noisePart.Count() : n;
}

//==============================================================================
void VOscCS80::Voice::Reset()
{
    sawLevel = sqrLevel = subLevel = noiseLevel = 0.0f;
    lastGate = 0.0f;
    dcOut = 0.0f;
    pulseWidth = 0.5f;
    mainGain = mainGainTarget = 1.0f;
    subGain = subGainTarget = 1.0f;
    unset (oscTone);
    unset (subTone);
    unset (noiseTone);

    // Start phase: voices 1 and up restart the generator, voice 0 carries on.
    for (int i = 0; i < m_voiceIndex; ++i)
        random.seed();
    const std::uint32_t s = random.state;
    const float r2 = VRand::ToBipolar (s);
    const float r1 = VRand::ToBipolar (SourceMath::NoiseNext (s));
    random.state = SourceMath::NoiseNext (SourceMath::NoiseNext (s));
    phase = subPhase = fraction (fraction (r1) + r2);
}

void VOscCS80::Voice::PrepareStream (const SongInfo*)
{
    unset (oscTone);
    unset (subTone);
    unset (noiseTone);
    noiseState = m_node != nullptr ? m_node->NoiseSeedFor (*this) : 0u;
}

void VOscCS80::Voice::PreProcessBuffer (const SongInfo* info)
{
    const VOscCS80& node = *m_node;
    const int v = m_voiceIndex;
    auto value = [&node, v] (int input) { return node.m_controls[input].GetVoiceValue (v); };

    const float gate = value (kGateInput);
    if (gate - lastGate > 0.5f)
    {
        dcCoeff = info->m_smoothing[0];
        if (value (kPhaseResetInput) >= 0.5f)
        {
            dcCoeff *= 12.0f;
            sawLevel = sqrLevel = subLevel = 0.0f;
            phase = 0.0f;
            subPhase = 0.25f;
            subGain = subGainTarget = 1.0f;
        }
    }
    lastGate = gate;

    const float pitch = value (kPitchInput);
    const float corner = SourceMath::Exp2Cubic (pitch) * info->m_referenceFrequency * info->m_inverseInternalSampleRate;
    struct Band
    {
        VFilterEQCommonSingle& band;
        int input;
        float k;
        float& pitch;
        float& tone;
    };
    const Band bands[3] = { { oscTone, kOscToneInput, 4.0f, oscTonePitch, oscToneValue },
                            { subTone, kSubToneInput, 2.0f, subTonePitch, subToneValue },
                            { noiseTone, kNoiseToneInput, 4.0f, noiseTonePitch, noiseToneValue } };
    for (const Band& b : bands)
    {
        const float tone = value (b.input);
        if (b.band.type == VFilterEQCommonSingle::kHighShelf && ! (std::fabs (b.pitch - pitch) >= 0.000001f)
            && ! (std::fabs (b.tone - tone) >= 0.000001f))
            continue;
        b.pitch = pitch;
        b.tone = tone;
        float f = b.k * corner;
        f = f < 1.0f ? f : 1.0f;
        b.band.SetCoeffs (VFilterEQCommonSingle::kHighShelf, f, 0.75f, SourceMath::Clamp (tone, -1.0f, 1.0f) * 24.0f);
    }
}
} // namespace VDSP
