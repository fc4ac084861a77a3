#include "dsp/nodes/VOscVelmar2.h"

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

    float fraction (float x) { return x - static_cast<float> (SourceMath::FloorToInt (x)); }

    /** No band type, cleared, unity compensation: the next block designs it. */
    void unset (VOscVelmar2::ToneBand& tone)
    {
        std::memset (&tone.band, 0, sizeof (tone.band));
        tone.band.comp = 1.0f;
        tone.band.type = -1;
        tone.tonePitch = tone.toneValue = 0.0f;
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VOscVelmar2::ConvertMode, VConvertEnum, "VOscVelmar2::ConvertMode")
VOscVelmar2::ConvertMode* VOscVelmar2::ConvertMode::New() { return new ConvertMode(); }
void VOscVelmar2::ConvertMode::InitializeClass() {}
void VOscVelmar2::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VOscVelmar2::ConvertMode::s_ConvertMode { nullptr };

VOscVelmar2::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "-0 Oct", "-1 Oct", "-2 Oct", "-3 Oct" })
        AppendItem (name);
}

VOscVelmar2::ConvertMode* VOscVelmar2::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

//==============================================================================
V_IMPLEMENT_CLASS (VOscVelmar2, VDSPNode)

VOscVelmar2::VOscVelmar2() : VDSPNodeTmpl (TheClass())
{
    SPortControlIn* c = m_controls;
    c[kPitch] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    c[kSyncPitch] = SPortControlIn ("SyncPitch", "0 st", "0 st", "48 st", sc_pitch_relative);
    c[kPwm] = SPortControlIn ("Pwm", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kSPwm] = SPortControlIn ("SPwm", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kSaw] = SPortControlIn ("Saw", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSqr] = SPortControlIn ("Sqr", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSSin] = SPortControlIn ("SSin", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSSinMode] = SPortControlIn ("SSinMode", 1, ConvertMode::GetConvertor());
    c[kSTri] = SPortControlIn ("STri", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSTriMode] = SPortControlIn ("STriMode", 1, ConvertMode::GetConvertor());
    c[kSSaw] = SPortControlIn ("SSaw", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSSawMode] = SPortControlIn ("SSawMode", 1, ConvertMode::GetConvertor());
    c[kSSqr] = SPortControlIn ("SSqr", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSSqrMode] = SPortControlIn ("SSqrMode", 1, ConvertMode::GetConvertor());
    c[kNoise] = SPortControlIn ("Noise", 0.0f, 0.0f, 1.0f, sc_percentage);
    c[kSpread] = SPortControlIn ("Spread", "0 st", "0 st", "12 st", sc_pitch_cube);
    c[kUnison] = SPortControlIn ("Unison", 1.0f, 1.0f, 5.0f, sc_double);
    c[kAmp] = SPortControlIn ("Amp", "-6dB", "-oodB", "0dB", sc_amp_log);
    c[kOscPower] = SPortControlIn ("OscPower", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kSubPower] = SPortControlIn ("SubPower", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kNoisePower] = SPortControlIn ("NoisePower", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kPhaseReset] = SPortControlIn ("PhaseReset", 1.0f, 0.0f, 1.0f, sc_switch);
    c[kSubLink] = SPortControlIn ("SubLink", 0.0f, 0.0f, 1.0f, sc_switch);
    c[kOscTone] = SPortControlIn ("OscTone", 0.0f, -1.0f, 1.0f, sc_percentage);
    c[kSubFM] = SPortControlIn ("SubFM", 1.0f, 0.0f, 1.0f, sc_percentage);
    c[kSubTone] = SPortControlIn ("SubTone", 0.0f, -1.0f, 1.0f, sc_percentage);
    c[kNoiseTone] = SPortControlIn ("NoiseTone", 0.0f, -1.0f, 1.0f, sc_percentage);
    c[kGate] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    c[kFineTuneMode] = SPortControlIn ("FineTuneMode", 0, VConvertCentsFreq::ConvertMode::GetConvertor());
    c[kFineTune] = SPortControlIn ("FineTune", "0 Hz", "-100 Hz", "100 Hz", &m_fineTuneConvert, &c[kFineTuneMode]);
    c[kFineTune].SetModePtr (&c[kFineTuneMode]);
}

VOscVelmar2& VOscVelmar2::operator= (const VOscVelmar2& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_out = other.m_out;
    for (int i = 0; i < kInputCount; ++i)
        m_controls[i] = other.m_controls[i];
    // The fine-tune law stays this node's own converter.
    m_controls[kFineTune].SetConvert (&m_fineTuneConvert);
    maxUnison = other.maxUnison;
    maxSyncPitch = other.maxSyncPitch;
    subModesEqual = other.subModesEqual;
    m_mainScratch = other.m_mainScratch;
    m_subScratch = other.m_subScratch;
    m_noiseScratch = other.m_noiseScratch;
    m_seedBase = other.m_seedBase;
    m_seedBaseSet = other.m_seedBaseSet;
    return *this;
}

const VDSPPortTable<VOscVelmar2>& VOscVelmar2::GetPortTable()
{
    static const auto table = VDSPPortTable<VOscVelmar2>().Out (&VOscVelmar2::m_out).In (&VOscVelmar2::m_controls);
    return table;
}

void VOscVelmar2::PrepareStream (const SongInfo* info)
{
    const int samples = info != nullptr && info->m_blockLengthMax > 0 ? info->m_blockLengthMax : 0;
    int lanes = info != nullptr && info->m_maxVoices > 0 ? info->m_maxVoices : 0;
    lanes = lanes > kDispatchRowLanes ? lanes : kDispatchRowLanes;
    m_mainScratch.init (samples * lanes, 0.0f);
    m_subScratch.init (samples * lanes, 0.0f);
    m_noiseScratch.init (samples * lanes, 0.0f);
}

void VOscVelmar2::BeginBlock()
{
    subModesEqual = 0;
    for (VArray1<float>* area : { &m_mainScratch, &m_subScratch, &m_noiseScratch })
        if (area->Count() > 0)
            std::memset (area->Data(), 0, sizeof (float) * static_cast<size_t> (area->Count()));
}

void VOscVelmar2::PrepareGroup (const SongInfo* info, int first, int width)
{
    maxUnison = 0.0f;
    maxSyncPitch = 0.0f;
    PrepareOscGroup (Voices(), m_voiceCount, info, first, width);
}

void VOscVelmar2::SilenceOutput (const SongInfo* info)
{
    if (m_out.m_buffer == nullptr || info == nullptr)
        return;
    const int rows = OscBlockRows (info);
    std::memset (m_out.m_buffer, 0, sizeof (float) * static_cast<size_t> (rows * m_voiceCount));
}

bool VOscVelmar2::WorkerFits (const SongInfo* info) const
{
    const int n = info->m_blockLength;
    return m_poly && Voices() != nullptr && AllocatedVoiceCount() >= kDispatchRowLanes && info->m_voicesToProcess >= 1
           && n > 0 && n <= info->m_blockLengthMax && m_out.m_buffer != nullptr
           && m_mainScratch.Count() >= n * kDispatchRowLanes && m_subScratch.Count() >= n * kDispatchRowLanes
           && m_noiseScratch.Count() >= n * kDispatchRowLanes && info->m_analogNoiseAmount.Count() >= kDispatchRowLanes
           && info->m_analogNoise1.Count() >= n && info->m_analogNoise2.Count() >= n;
}

void VOscVelmar2::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr)
        return;
    const int width = OscGroupWidth (info);
    if (width != 0 && WorkerFits (info))
    {
        // The level's worker loop, the one the Velmar voice graph calls.
        VDSPNodeDispatch<VOscVelmar2>::Dispatch (this, info);
        return;
    }
    if (width != 0)
    {
        BeginBlock();
        for (int first = 0; first < info->m_voicesToProcess; first += width)
            PrepareGroup (info, first, width);
    }
    // No worker for this block (a single silent voice, no usable level, a
    // mono node or buffers narrower than the worker's rows): silence rather
    // than last block's audio.
    SilenceOutput (info);
}

float VOscVelmar2::VoiceValue (int input, int v) const { return m_controls[input].GetVoiceValue (v); }

void VOscVelmar2::SetNoiseSeedBase (std::uint32_t base)
{
    m_seedBase = base;
    m_seedBaseSet = true;
    if (Voice* voices = Voices())
        for (int v = 0; v < AllocatedVoiceCount(); ++v)
            voices[v].noiseSeed = noiseSeedFor (voices[v]);
}

std::uint32_t VOscVelmar2::noiseSeedFor (const Voice& voice) const
{
    if (m_seedBaseSet)
        return m_seedBase + static_cast<std::uint32_t> (voice.m_voiceIndex);
    return static_cast<std::uint32_t> (reinterpret_cast<std::uintptr_t> (&voice));
}

//==============================================================================
void VOscVelmar2::Voice::Reset()
{
    for (auto& flag : workerFlags)
        flag = 1;
    for (auto& word : workerState)
        word = 0;
    noiseLevel = lastGate = dcState = dcCoeff = 0.0f;
    sawLevel = pulseLevel = 0.0f;
    for (float& level : subLevels)
        level = 0.0f;
    subDrive = subMakeup = 0.0f;
    for (float& step : keptSteps)
        step = 0.0f;
    cellFromGrid = false;
    furtherWorkerWords[0] = furtherWorkerWords[1] = 0;
    cachedUnison = cachedSpread = -1.0f;

    // Voice 0 carries its generator on (new phases at every reset); the others
    // restart it and so draw the same phases each time.
    if (m_voiceIndex >= 1)
        phaseRandom.seed();
    std::uint32_t s = phaseRandom.state;
    const float r1 = SourceMath::NoiseValue (s);
    s = SourceMath::NoiseNext (s);
    const float r2 = SourceMath::NoiseValue (s);
    phaseRandom.state = SourceMath::NoiseNext (s);

    for (int k = 0; k < kUnisonCopies; ++k)
    {
        const float p = fraction (fraction (0.2f * static_cast<float> (k) + r2) + r1);
        const float gain = k == 0 ? 1.0f : 0.0f;
        MainCopy& m = mainCopies[k];
        m = MainCopy {};
        m.phase = m.phase2 = p;
        m.width = 0.5f;
        m.gainNow = m.gain = gain;
        m.detune = 1.0f;
        SubCopy& sc = subCopies[k];
        sc = SubCopy {};
        for (float& ph : sc.phases)
            ph = p;
        sc.width = 0.5f;
        sc.gainNow = sc.gain = gain;
        sc.detune = 1.0f;
    }
    unset (oscTone);
    unset (subTone);
    unset (noiseTone);
}

void VOscVelmar2::Voice::PrepareStream (const SongInfo*)
{
    unset (oscTone);
    unset (subTone);
    unset (noiseTone);
    noiseSeed = m_node != nullptr ? m_node->noiseSeedFor (*this) : 0u;
}

void VOscVelmar2::Voice::PreProcessBuffer (const SongInfo* info)
{
    VOscVelmar2& node = *m_node;
    const int v = m_voiceIndex;
    auto P = [&node, v] (int input) { return node.VoiceValue (input, v); };

    if (v == 0)
    {
        const bool equal = std::fabs (P (kSSinMode) - P (kSSawMode)) < 0.000001f
                           && std::fabs (P (kSSqrMode) - P (kSTriMode)) < 0.000001f
                           && std::fabs (P (kSSinMode) - P (kSSqrMode)) < 0.000001f;
        node.subModesEqual = equal ? 1 : 0;
    }

    const float gate = P (kGate);
    if (gate - lastGate > 0.5f)
    {
        cachedUnison = 0.5f; // re-applies the unison gains below
        dcCoeff = info->m_smoothing[0];
        if (P (kPhaseReset) >= 0.5f)
        {
            dcCoeff *= 12.0f;
            for (int k = 0; k < kUnisonCopies; ++k)
            {
                mainCopies[k].phase = mainCopies[k].phase2 = 0.0f;
                SubCopy& sc = subCopies[k];
                sc.phases[0] = sc.phases[1] = sc.phases[2] = 0.0f;
                sc.phases[3] = sc.phases[4] = 0.25f;
                sc.gainNow = sc.gain = k == 0 ? 1.0f : 0.0f;
                sc.workerWords[0] = 100.0f;
                sc.workerWords[1] = sc.workerWords[2] = 0.0f;
                sc.sawSinceWrap = sc.pulseSinceWrap = 0.0f;
                sc.sawSinceReset = sc.pulseSinceReset = sc.triSinceReset = 0.0f;
                sc.sawPhaseAtReset = sc.pulseHighAtReset = sc.triAtReset = sc.sineAtReset = 0.0f;
            }
            for (auto& word : workerState)
                word = 0;
            sawLevel = pulseLevel = 0.0f;
            for (float& level : subLevels)
                level = 0.0f;
        }
    }
    lastGate = gate;

    const bool subLink = P (kSubLink) >= 0.5f;
    const float unison = P (kUnison);
    SetUnison (unison > 1.0f ? unison : 1.0f, subLink);
    const float spread = P (kSpread);
    const float octaves = (spread * spread) * spread;
    SetSpread (octaves > 0.0f ? octaves : 0.0f, subLink);

    node.maxUnison = cachedUnison > node.maxUnison ? cachedUnison : node.maxUnison;
    const float sync = P (kSyncPitch);
    node.maxSyncPitch = sync > node.maxSyncPitch ? sync : node.maxSyncPitch;

    const float pitch = P (kPitch);
    const float corner = SourceMath::Exp2Cubic (pitch) * info->m_referenceFrequency * info->m_inverseInternalSampleRate;
    struct Band
    {
        ToneBand& tone;
        int input;
        float multiple;
    };
    const Band bands[3] = { { oscTone, kOscTone, 4.0f }, { subTone, kSubTone, 2.0f }, { noiseTone, kNoiseTone, 4.0f } };
    for (const Band& b : bands)
    {
        const float tone = SourceMath::Clamp (P (b.input), 0.0f, 1.0f);
        VFilterEQCommonSingle& band = b.tone.band;
        if (band.type == VFilterEQCommonSingle::kHighShelf && std::fabs (b.tone.tonePitch - pitch) < 0.000001f
            && std::fabs (band.q - 0.75f) < 0.000001f && std::fabs (b.tone.toneValue - tone) < 0.000001f)
            continue;
        b.tone.tonePitch = pitch;
        b.tone.toneValue = tone;
        float f = b.multiple * corner;
        f = f < 1.0f ? f : 1.0f;
        band.SetCoeffs (VFilterEQCommonSingle::kHighShelf, f, 0.75f, 24.0f * tone);
    }
}

void VOscVelmar2::Voice::SetUnison (float x, bool subLink)
{
    const float u = SourceMath::Clamp (x, 1.0f, 5.0f);
    if (std::fabs (cachedUnison - u) <= 0.0001f && cachedSubLink == subLink)
        return;
    cachedUnison = u;
    cachedSubLink = subLink;
    const float g = SourceMath::FastRsqrt (u);
    const int n = -SourceMath::FloorToInt (-u); // ceil, 1..5
    for (int k = 0; k < kUnisonCopies; ++k)
    {
        float mainGain = 0.0f, subGain = 0.0f;
        if (k < n - 1)
        {
            mainGain = g;
            subGain = subLink ? g : (k == 0 ? 1.0f : 0.0f);
        }
        else if (k == n - 1)
        {
            mainGain = (u - static_cast<float> (n - 1)) * g;
            subGain = subLink ? mainGain : (n == 1 ? 1.0f : 0.0f);
        }
        mainCopies[k].gain = mainGain;
        subCopies[k].gain = subGain;
    }
}

void VOscVelmar2::Voice::SetSpread (float x, bool subLink)
{
    const float r = SourceMath::Exp2Cubic (x) - 1.0f;
    const float detunes[kUnisonCopies] = { 1.0f, 1.0f + r, 1.0f - r / 2.0f, 1.0f + r / 2.0f, 1.0f - 0.3333333f * r };
    for (int k = 0; k < kUnisonCopies; ++k)
    {
        mainCopies[k].detune = detunes[k];
        subCopies[k].detune = subLink ? detunes[k] : 1.0f;
    }
    cachedSpread = x;
}
} // namespace VDSP
