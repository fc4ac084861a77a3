#include "dsp/nodes/VOscDrum.h"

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

    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VOscDrum::ConvertMode, VConvertEnum, "VOscDrum::ConvertMode")
VOscDrum::ConvertMode* VOscDrum::ConvertMode::New() { return new ConvertMode(); }
void VOscDrum::ConvertMode::InitializeClass() {}
void VOscDrum::ConvertMode::UninitializeClass() {}

std::atomic<VObject*> VOscDrum::ConvertMode::s_ConvertMode { nullptr };

VOscDrum::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "Saw", "Squ", "Tri", "Sin" })
        AppendItem (name);
}

VOscDrum::ConvertMode* VOscDrum::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS_RECORD (VOscDrum::ConvertFMMode, VConvertEnum, "VOscDrum::ConvertFMMode")
VOscDrum::ConvertFMMode* VOscDrum::ConvertFMMode::New() { return new ConvertFMMode(); }
void VOscDrum::ConvertFMMode::InitializeClass() {}
void VOscDrum::ConvertFMMode::UninitializeClass() {}

std::atomic<VObject*> VOscDrum::ConvertFMMode::s_ConvertFMMode { nullptr };

VOscDrum::ConvertFMMode::ConvertFMMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "Squ", "Tri", "Sin", "Noise", "Ext" })
        AppendItem (name);
}

VOscDrum::ConvertFMMode* VOscDrum::ConvertFMMode::GetConvertor()
{
    return GetSharedConverter<ConvertFMMode> (s_ConvertFMMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VOscDrum, VDSPNode)

VOscDrum::VOscDrum() : VDSPNodeTmpl (TheClass())
{
    m_controls[kPitchInput] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_controls[kSpreadInput] = SPortControlIn ("Spread", "0 st", "0 st", "12 st", sc_pitch_cube);
    m_controls[kUnisonInput] = SPortControlIn ("Unison", 1.0f, 1.0f, 5.0f, sc_double);
    m_controls[kGateInput] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_controls[kWaveShapeInput] = SPortControlIn ("WaveShape", 0, ConvertMode::GetConvertor());
    m_controls[kFMPitchInput] = SPortControlIn ("FMPitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_controls[kFMDepthInput] = SPortControlIn ("FMDepth", "0%", "0%", "100%", sc_percentage);
    m_controls[kFMModeInput] = SPortControlIn ("FMMode", 0, ConvertFMMode::GetConvertor());
    m_controls[kRMDepthInput] = SPortControlIn ("RMDepth", "0%", "0%", "100%", sc_percentage);
    m_controls[kFMOscRamp1Input] = SPortControlIn ("FMOscRamp1", "0 st", "0 st", "96 st", sc_pitch_relative);
    m_controls[kFMOscEnv1Input] = SPortControlIn ("FMOscEnv1", "0 st", "0 st", "96 st", sc_pitch_relative);
    m_controls[kWaveOscRamp1Input] = SPortControlIn ("WaveOscRamp1", "0 st", "0 st", "96 st", sc_pitch_relative);
    m_controls[kWaveOscEnv1Input] = SPortControlIn ("WaveOscEnv1", "0 st", "0 st", "96 st", sc_pitch_relative);
}

VOscDrum& VOscDrum::operator= (const VOscDrum& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_extFM1 = other.m_extFM1;
    m_extFM2 = other.m_extFM2;
    m_out = other.m_out;
    m_outFM = other.m_outFM;
    for (int i = 0; i < kControlInputs; ++i)
        m_controls[i] = other.m_controls[i];
    return *this;
}

const VDSPPortTable<VOscDrum>& VOscDrum::GetPortTable()
{
    static const auto table = VDSPPortTable<VOscDrum>()
                                  .In (&VOscDrum::m_extFM1)
                                  .In (&VOscDrum::m_extFM2)
                                  .Out (&VOscDrum::m_out)
                                  .Out (&VOscDrum::m_outFM)
                                  .In (&VOscDrum::m_controls);
    return table;
}

void VOscDrum::PrepareStream (const SongInfo* info)
{
    const int length = OscWorkAreaLength (info);
    mixBuffer.init (length, 0.0f);
    fmBuffer.init (length, 0.0f);
    // A new stream starts every voice's noise sequence afresh, so that two
    // renders of the same notes are identical; within a stream it runs on.
    if (Voice* voices = Voices())
        for (int v = 0; v < AllocatedVoiceCount(); ++v)
        {
            voices[v].noiseState = 1;
            voices[v].noiseClock = 0;
        }
}

void VOscDrum::ProcessBuffer (const SongInfo* info) { DispatchOscBlock (this, info); }

bool VOscDrum::VoiceLanesMatch (const SongInfo& a, const SongInfo& b)
{
    return a.m_blockLength == b.m_blockLength && a.m_cellContinues == b.m_cellContinues
           && sameBits (a.m_inverseWholeBlockLength, b.m_inverseWholeBlockLength)
           && sameBits (a.m_inverseInternalSampleRate, b.m_inverseInternalSampleRate)
           && sameBits (a.m_referenceFrequency, b.m_referenceFrequency);
}

const float* VOscDrum::DispatchInput (int i) const
{
    const SPortAudioIn& port = i == 0 ? m_extFM1 : m_extFM2;
    if (port.m_input != nullptr)
        return port.m_input;
    return m_songInfo != nullptr ? m_songInfo->m_silentBuffer.Data() : nullptr;
}

void VOscDrum::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn& port = ControlPort (input);
    for (int k = 0; k < count; ++k)
        out[k] = port.GetVoiceValue (first + k);
}

void VOscDrum::SilenceOutputs (const SongInfo* info, int rowLanes, int first, int columns)
{
    SilenceOscRows (info, { m_out.m_buffer, m_outFM.m_buffer }, m_voiceCount, rowLanes, first, columns);
}

//==============================================================================
void VOscDrum::Voice::Reset()
{
    lastGate = 0.0f;
    cachedUnison = -1.0f;
    cachedSpread = -1.0f;
    for (int j = 0; j < kUnisonSlots; ++j)
    {
        unison[j].phase = 0.25f * static_cast<float> (j);
        unison[j].gain = unison[j].gainTarget = j == 0 ? 1.0f : 0.0f;
        // The pitch starts from rest, as in a fresh voice, not from where the
        // last note left it.
        unison[j].increment = unison[j].ratio = 0.0f;
        unison[j].incrementStep = unison[j].gainStep = unison[j].running = 0.0f;
    }
    noiseFilter.x1L = noiseFilter.x2L = noiseFilter.y1L = noiseFilter.y2L = 0.0f;
    fmPhase = 0.0f;
    lastFMPitch = 0.0f;
}

void VOscDrum::Voice::PreProcessBuffer (const SongInfo* info)
{
    VOscDrum& node = *m_node;
    const int v = m_voiceIndex;
    const float gate = node.m_controls[kGateInput].GetVoiceValue (v);
    const float fmPitch = node.m_controls[kFMPitchInput].GetVoiceValue (v);
    const float unisonValue = node.m_controls[kUnisonInput].GetVoiceValue (v);
    const float spread = node.m_controls[kSpreadInput].GetVoiceValue (v);

    // Retrigger: the gate rose by more than 0.5 since the previous block.
    if (gate - lastGate > 0.5f)
    {
        cachedUnison = 0.5f;
        for (int j = 0; j < kUnisonSlots; ++j)
            unison[j].phase = 0.25f * static_cast<float> (j);
        fmPhase = 0.0f;
    }
    lastGate = gate;

    // Unison gains: full copies at 1 / sqrt(u), the last one at its fraction.
    const float u = SourceMath::Clamp (unisonValue, 1.0f, 4.0f);
    if (std::fabs (cachedUnison - u) > 0.0001f)
    {
        cachedUnison = u;
        const float g = SourceMath::FastRsqrt (u);
        int copies = static_cast<int> (u);
        copies += static_cast<float> (copies) < u ? 1 : 0;
        for (int j = 0; j < kUnisonSlots; ++j)
        {
            if (j < copies - 1)
                unison[j].gainTarget = g;
            else if (j == copies - 1)
                unison[j].gainTarget = (u - static_cast<float> (copies - 1)) * g;
            else
                unison[j].gainTarget = 0.0f;
        }
    }

    // Detune ratios of the unison copies.
    float s = 2.0f * spread;
    s = s > 0.0f ? s : 0.0f;
    if (std::fabs (cachedSpread - s) > 0.0001f)
    {
        cachedSpread = s;
        static const float kDetune[kUnisonSlots] = { 0.0f, 0.59f, 1.14f, 1.3f };
        const float e = SourceMath::Exp2Cubic (s) - 1.0f;
        for (int j = 0; j < kUnisonSlots; ++j)
            unison[j].ratio = 1.0f + e * kDetune[j];
    }

    node.unisonMax = node.unisonMax > u ? node.unisonMax : u;

    // The FM noise's low-pass sits at the FM oscillator's pitch. The noise is
    // white at the internal rate, so the share of its power below a given
    // frequency falls as the rate rises (9 dB from 48 to 384 kHz): its level
    // goes with the square root of the rate, as at 48 kHz at every rate.
    const float rate = info->m_internalSampleRate;
    if (! (noiseFilter.type == VFilterEQCommonSingle::kLowPass && std::fabs (lastFMPitch - fmPitch) < 0.000001f
           && noiseRate == rate))
    {
        lastFMPitch = fmPitch;
        noiseRate = rate;
        float f = info->m_referenceFrequency * info->m_inverseInternalSampleRate * SourceMath::Exp2Cubic (fmPitch);
        f = f < 1.0f ? f : 1.0f;
        noiseFilter.freq = -1.0f; // designed afresh: the coefficients are scaled below
        noiseFilter.SetCoeffs (VFilterEQCommonSingle::kLowPass, f, 0.75f, 24.0f);
        const float level = std::sqrt (rate / kNoiseReferenceRate);
        noiseFilter.b0 *= level;
        noiseFilter.b1 *= level;
        noiseFilter.b2 *= level;
    }

    // The noise and its low-pass run on in stream time, also through blocks
    // this voice missed (asleep, or its part asleep), as the worker would have
    // run them: the generator skips ahead, and the filter runs the last
    // stretch of the missed noise, from rest when more was missed, so that its
    // history (which the FM integrates into the wave's phase) does not depend
    // on how long the voice sounded before. A stream that went back, or a
    // caller that keeps no stream time, just runs on.
    if (info->m_streamSample > noiseClock)
    {
        const auto missed = static_cast<std::uint64_t> (info->m_streamSample - noiseClock);
        const auto replay = std::min<std::uint64_t> (missed, kNoiseReplay);
        VFilterEQCommonSingle& f = noiseFilter;
        if (replay < missed)
            f.x1L = f.x2L = f.y1L = f.y2L = 0.0f;
        noiseState = SourceMath::NoiseSkip (noiseState, missed - replay);
        float mode = node.m_controls[kFMModeInput].GetVoiceValue (v);
        mode = std::floor (std::min (std::max (mode, -1.0f), 5.0f));
        const bool noise = mode == 3.0f;
        float u1 = f.x1L, u2 = f.x2L, y1 = f.y1L, y2 = f.y2L;
        for (std::uint64_t k = 0; k < replay; ++k)
        {
            noiseState = SourceMath::NoiseNext (noiseState);
            const float u = noise ? SourceMath::NoiseValue (noiseState) : 0.0f;
            const float y = (f.b2 * u2 + (f.b1 * u1 + f.b0 * u)) - (f.a2 * y2 + f.a1 * y1);
            u2 = u1;
            u1 = u;
            y2 = y1;
            y1 = y;
        }
        f.x1L = u1;
        f.x2L = u2;
        f.y1L = y1;
        f.y2L = y2;
    }
    noiseClock = info->m_streamSample + info->m_blockLength;
}
} // namespace VDSP
