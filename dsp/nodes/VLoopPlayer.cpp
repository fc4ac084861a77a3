#include "dsp/nodes/VLoopPlayer.h"

#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** a mod b for b > 0, never negative. */
    std::int32_t wrapIndex (std::int32_t a, std::int32_t b)
    {
        const std::int32_t r = a % b;
        return r < 0 ? r + b : r;
    }

    /** Ticks per step from a resolution: H = trunc(96 / (24 / resolution)); 0 when it cannot step. */
    std::int32_t clocksPerSixteenth (float resolution)
    {
        const float h = 96.0f / (24.0f / resolution);
        return h >= 1.0f && h < 96.0f * 64.0f ? static_cast<std::int32_t> (h) : 0;
    }

    std::int32_t truncToInt (float x)
    {
        return static_cast<std::int32_t> (SourceMath::Clamp (x, -2.0e9f, 2.0e9f));
    }
} // namespace

V_IMPLEMENT_CLASS (VLoopPlayer, VDSPNode)

VLoopPlayer::VLoopPlayer() : VDSPNodeTmpl (TheClass())
{
    m_in[kGateInput] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kClockInput] = SPortControlIn ("Clock", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kEnableInput] = SPortControlIn ("Enable", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kSwingInput] = SPortControlIn ("Swing", 0.0f, -1.0f, 1.0f, sc_percentage);
    m_in[kPatternSelectInput] = SPortControlIn ("PatternSelect", 0.0f, 0.0f, 33.0f, sc_int);
    m_in[kPitchInput] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    m_in[kWaveIndexInput] = SPortControlIn ("WaveIndex", 0.0f, 0.0f, 32.0f, sc_int);
    m_in[kPlaybackModeInput] = SPortControlIn ("PlaybackMode", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kStopperEnableInput] = SPortControlIn ("StopperEnable", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kStopperRateInput] = SPortControlIn ("StopperRate", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kFreezerEnableInput] = SPortControlIn ("FreezerEnable", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kFreezerLengthInput] = SPortControlIn ("FreezerLength", 0.0f, 0.0f, 6.0f, sc_percentage);
    m_in[kSyncInput] = SPortControlIn ("Sync", 1, VConvertFrequencyBeat::ConvertMode::GetConvertor());
    const char* const outNames[5] = { "GateOut", "VelOut", "StepOut", "SelectOut", "PitchOut" };
    for (int i = 0; i < 5; ++i)
        m_outs[i] = SPortControlOut (outNames[i]);
}

VLoopPlayer::~VLoopPlayer()
{
    for (auto& slot : m_patterns)
        if (StepPattern* p = slot.exchange (nullptr))
            p->Release();
    for (auto& row : m_waves)
        for (auto& entry : row)
            if (VWave* w = entry.exchange (nullptr))
                w->Release();
    for (auto& r : m_retired)
        r.object->Release();
}

VLoopPlayer& VLoopPlayer::operator= (const VLoopPlayer& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 13; ++i)
        m_in[i] = other.m_in[i];
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (StepPattern* p = other.m_patterns[i].load (std::memory_order_acquire))
            p->Retain();
        if (StepPattern* old = m_patterns[i].exchange (other.m_patterns[i].load (std::memory_order_acquire)))
            old->Release();
        for (int k = 0; k < kEntryCount; ++k)
        {
            VWave* w = other.m_waves[i][k].load (std::memory_order_acquire);
            if (w != nullptr)
                w->Retain();
            if (VWave* old = m_waves[i][k].exchange (w))
                old->Release();
        }
        m_patternLoad[i].store (other.m_patternLoad[i].load());
        m_waveLoad[i].store (other.m_waveLoad[i].load());
    }
    for (const auto& r : other.m_retired)
    {
        r.object->Retain();
        m_retired.push_back (r);
    }
    m_dropNeeded = other.m_dropNeeded;
    m_dropGeneration.store (other.m_dropGeneration.load());
    m_ackGeneration.store (other.m_ackGeneration.load());
    return *this;
}

const VDSPPortTable<VLoopPlayer>& VLoopPlayer::GetPortTable()
{
    static const auto table = VDSPPortTable<VLoopPlayer>().Out (&VLoopPlayer::m_out).In (&VLoopPlayer::m_in).Out (&VLoopPlayer::m_outs);
    return table;
}

StepPattern* VLoopPlayer::CurrentPattern (int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_patterns[slot].load (std::memory_order_acquire) : nullptr;
}

VWave* VLoopPlayer::CurrentWave (int slot, int entry) const
{
    if (slot < 0 || slot >= kSlotCount || entry < 0 || entry >= kEntryCount)
        return nullptr;
    return m_waves[slot][entry].load (std::memory_order_acquire);
}

//==============================================================================
// Timer side

template <class T>
bool VLoopPlayer::replaceCurrent (std::atomic<T*>& slot, T* object)
{
    if (slot.load (std::memory_order_acquire) == object)
        return false;
    if (object != nullptr)
        object->Retain();
    T* old = slot.exchange (object, std::memory_order_acq_rel);
    if (old == nullptr)
        return false;
    // Tagged with the drop generation requested at the end of this pass.
    m_retired.push_back ({ old, m_dropGeneration.load (std::memory_order_relaxed) + 1u });
    m_dropNeeded = true;
    return true;
}

void VLoopPlayer::requestDrop()
{
    if (! m_dropNeeded)
        return;
    m_dropNeeded = false;
    m_dropGeneration.fetch_add (1u, std::memory_order_acq_rel);
}

void VLoopPlayer::releaseAcknowledged()
{
    const std::uint32_t acknowledged = m_ackGeneration.load (std::memory_order_acquire);
    size_t kept = 0;
    for (size_t i = 0; i < m_retired.size(); ++i)
    {
        // Generations count up; the difference handles wrapping.
        if (static_cast<std::int32_t> (acknowledged - m_retired[i].generation) >= 0)
            m_retired[i].object->Release();
        else
            m_retired[kept++] = m_retired[i];
    }
    m_retired.resize (kept);
}

void VLoopPlayer::ResourcePathsChanged()
{
    for (auto& slot : m_patterns)
        replaceCurrent<StepPattern> (slot, nullptr);
    for (auto& row : m_waves)
        for (auto& entry : row)
            replaceCurrent<VWave> (entry, nullptr);
    m_dropNeeded = true;
    requestDrop();
    for (int i = 0; i < kSlotCount; ++i)
    {
        m_patternLoad[i].store (1, std::memory_order_release);
        m_waveLoad[i].store (1, std::memory_order_release);
    }
}

bool VLoopPlayer::IsPlayablePattern (const StepPattern& pattern, const char* path)
{
    if (clocksPerSixteenth (pattern.GetPatternResolutionFloatingPoint()) == 0)
    {
        VLog::Trace ("VLoopPlayer: pattern \"%s\" refused: its resolution (index %d) is too coarse to step\n", path,
                     pattern.GetResolution());
        return false;
    }
    for (unsigned int t = 0; t < static_cast<unsigned int> (StepPattern::kTrackCount); ++t)
    {
        const Track* track = pattern.GetTrackPtr (t);
        if (track == nullptr)
            break; // tracks after a missing one are never read
        if (track->GetNumberOfSteps() == 0 || track->GetNumberOfSteps() > track->AllocatedSteps())
        {
            VLog::Trace ("VLoopPlayer: pattern \"%s\" refused: track %u has %u steps\n", path, t,
                         track->GetNumberOfSteps());
            return false;
        }
    }
    return true;
}

void VLoopPlayer::loadPatternSlot (int slot, const SString& base)
{
    const SString prefix = SString::WithFormat ("%03d", slot);
    const auto files = VFileManager::DirectoryContentsAtPathEx (base.CString(), prefix.CString(), "vrellpattern", true, true);
    if (! files || files->Count() == 0 || files->TypedObjectAtIndex (0) == nullptr)
        return;
    const char* path = files->TypedObjectAtIndex (0)->filename.CString();
    VObjectRef<StepPattern> pattern = MakeRef<StepPattern>();
    pattern->ReadFromXMLFile (path, "StepPattern"); // a file that reads badly installs what was read
    if (! IsPlayablePattern (*pattern, path))
        return;
    replaceCurrent<StepPattern> (m_patterns[slot], pattern.get());
}

void VLoopPlayer::loadWaveSlot (int slot, const SString& base)
{
    const SString prefix = SString::WithFormat ("%03d", slot);
    const auto files = VFileManager::DirectoryContentsAtPathEx (base.CString(), prefix.CString(), "wav", true, true);
    if (files && files->Count() > 0 && files->TypedObjectAtIndex (0) != nullptr)
    {
        if (VWave* wave = VWave::WaveFromFile (files->TypedObjectAtIndex (0)->filename.CString()))
        {
            replaceCurrent<VWave> (m_waves[slot][0], wave);
            wave->Release();
        }
        return;
    }
    SString folder = base;
    folder.AppendPathComponent (prefix);
    folder.AppendPathExtension ("multisample");
    const auto waves = VFileManager::DirectoryContentsAtPathEx (folder.CString(), "", "wav", true, true);
    if (! waves)
        return;
    const int count = waves->Count() < kEntryCount ? waves->Count() : kEntryCount;
    for (int k = 0; k < count; ++k)
    {
        const VFileInfo* info = waves->TypedObjectAtIndex (k);
        if (info == nullptr)
            continue;
        if (VWave* wave = VWave::WaveFromFile (info->filename.CString()))
        {
            replaceCurrent<VWave> (m_waves[slot][k], wave);
            wave->Release();
        }
    }
}

void VLoopPlayer::makeWantedFreezeBuffers()
{
    auto* voices = Voices();
    if (voices == nullptr)
        return;
    for (int v = 0; v < AllocatedVoiceCount(); ++v)
    {
        Voice& voice = voices[v];
        if (voice.freezeWanted.load (std::memory_order_acquire) == 0 || voice.freezeReady.load (std::memory_order_acquire) != 0)
            continue;
        try
        {
            for (auto& buffer : voice.freezeBuffers)
                buffer.init (kFreezeBufferLength, 0.0f);
            voice.freezeReady.store (1, std::memory_order_release);
        }
        catch (...)
        {
            VLog::Trace ("VLoopPlayer: no memory for the freeze buffers of voice %d\n", v);
            voice.freezeWanted.store (0, std::memory_order_release);
        }
    }
}

void VLoopPlayer::Idle()
{
    if (m_midiInRoot == nullptr)
        return;
    releaseAcknowledged();
    makeWantedFreezeBuffers();

    const SString base = *m_midiInRoot->GetResourcePath (1);
    for (int i = 0; i < kSlotCount; ++i)
        if (m_patternLoad[i].exchange (0, std::memory_order_acq_rel) != 0)
            loadPatternSlot (i, base);
    for (int j = 0; j < kSlotCount; ++j)
    {
        if (m_midiInRoot == nullptr)
            break;
        if (m_waveLoad[j].exchange (0, std::memory_order_acq_rel) != 0)
            loadWaveSlot (j, base);
    }
    requestDrop();
}

//==============================================================================
// Audio side

void VLoopPlayer::acknowledgeDrop()
{
    const std::uint32_t requested = m_dropGeneration.load (std::memory_order_acquire);
    if (requested == m_ackGeneration.load (std::memory_order_relaxed))
        return;
    auto* voices = Voices();
    for (int v = 0; voices != nullptr && v < AllocatedVoiceCount(); ++v)
        voices[v].cachedWave = nullptr;
    m_ackGeneration.store (requested, std::memory_order_release);
}

void VLoopPlayer::Voice::Reset()
{
    previousGate = 0.0f;
    previousClock = 0.0f;
    tick = 0;
    stepCountdown = 0;
    cachedWave = nullptr;
    position = 0.0f;
    currentWaveSlot = -1;
    currentTrack = -1;
}

void VLoopPlayer::Voice::writeSilence (const SongInfo* info)
{
    float* out = m_node->m_out.m_buffer;
    if (out == nullptr)
        return;
    const int stride = m_node->AllocatedVoiceCount();
    for (int s = 0; s < info->m_blockLength; ++s)
        out[s * stride + m_voiceIndex] = 0.0f;
}

void VLoopPlayer::Voice::ProcessBuffer (const SongInfo* info)
{
    VLoopPlayer& node = *m_node;
    const int v = m_voiceIndex;
    const auto in = [&node, v] (int input) { return node.m_in[input].GetVoiceValue (v); };
    const auto setOut = [&node, v] (int output, float value) { node.ControlOutValues (output)[v] = value; };

    // 1. Let go of waves the timer side retired.
    node.acknowledgeDrop();

    // 2. Inputs.
    const float gate = in (kGateInput);
    const float clock = in (kClockInput);
    const bool loopMode = in (kPlaybackModeInput) >= 0.5f;
    std::int32_t patternSlot = SourceMath::RoundToInt (SourceMath::Clamp (in (kPatternSelectInput), 0.0f, 33.0f));
    if (patternSlot > kSlotCount - 1)
        patternSlot = kSlotCount - 1;
    const float pitchFactor = SourceMath::Exp2Cubic (in (kPitchInput));

    // 3. Freezer switch.
    const bool freezerOn = in (kFreezerEnableInput) >= 0.5f;
    if (freezerOn)
        freezerState = 2;
    else if (previousFreezerSwitch)
        freezerState = 0;

    // 4. Bypass.
    if (in (kEnableInput) == 0.0f)
    {
        setOut (kGateOut, gate);
        writeSilence (info);
        return;
    }

    // 5. Step gate countdown.
    float trigger = stepCountdown > 0 ? 1.0f : 0.0f;
    stepCountdown -= info->m_blockLength;

    bool retrigger = false;
    std::int32_t track = currentTrack;
    const float songTicks = static_cast<float> (info->m_songPhase * kTicksPerBeat);
    bool stepPath = false;

    // 6. Rising gate.
    const bool rising = gate > previousGate;
    if (rising)
    {
        tick = truncToInt (songTicks);
        previousClock = 0.0f;
    }
    if (rising && loopMode)
    {
        position = -1.0f;
        retrigger = true;
        previousGate = gate;
    }
    else
    {
        // 7. Step mode.
        previousGate = gate;
        stepPath = gate > 0.5f && ! loopMode;
    }

    if (stepPath)
    {
        if (clock > previousClock)
        {
            StepPattern* pattern = node.CurrentPattern (patternSlot);
            if (pattern == nullptr)
            {
                writeSilence (info);
                return;
            }
            const float swing = SourceMath::Clamp (in (kSwingInput) * 0.5f, -0.98f, 0.98f);
            const std::int32_t H = clocksPerSixteenth (pattern->GetPatternResolutionFloatingPoint());
            if (H <= 0)
            {
                writeSilence (info); // never installed; kept safe all the same
                return;
            }
            const std::int32_t D = kTicksPerBeat / H;
            for (unsigned int t = 0; t < static_cast<unsigned int> (StepPattern::kTrackCount); ++t)
            {
                Track* trackPtr = pattern->GetTrackPtr (t);
                const std::int32_t steps = trackPtr != nullptr ? static_cast<std::int32_t> (trackPtr->GetNumberOfSteps()) : 0;
                if (trackPtr == nullptr || steps <= 0 || static_cast<unsigned int> (steps) > trackPtr->AllocatedSteps())
                {
                    writeSilence (info);
                    return;
                }
                const std::int32_t stepIndex = wrapIndex (tick / D, steps);
                const std::int32_t K = (stepIndex & 1) != 0 ? truncToInt (static_cast<float> (D) * swing) : 0;
                if (wrapIndex (tick, D) != K)
                    continue;
                tick = truncToInt (songTicks);
                const Step* step = trackPtr->GetStep (stepIndex);
                if (! step->IsStepOn())
                    continue;
                if (VMidiInRoot* root = node.GetMidiInRoot())
                    if (VMidiInRoot::Voice* midiVoice = root->GetVoice (v))
                        midiVoice->TickRand (1.0f);
                const float fraction = static_cast<float> (D - K) / static_cast<float> (D);
                stepCountdown = truncToInt (fraction * (0.75f / static_cast<float> (H)) * info->m_secondsPerQuarterNote
                                            * info->m_internalSampleRate);
                setOut (kVelOut, step->GetGraphValue (Step::Volume));
                setOut (kStepOut, step->GetGraphValue (Step::Send1));
                setOut (kPitchOut, step->GetGraphValue (Step::PitchCoarse));
                setOut (kSelectOut, static_cast<float> (t) / 63.0f);
                trigger = 1.0f;
                track = static_cast<std::int32_t> (t);
            }
            tick += 1;
            setOut (kGateOut, wrapIndex (tick, 6144) == 0 ? 1.0f : 0.0f);
        }
        previousClock = clock;
    }
    else
    {
        // 8. Loop path.
        if (clock > previousClock)
            tick += 1;
        previousClock = clock;
        // I = trunc(6 * 2^n) ticks; at least 1 (no modulo by zero) and at most 6 * 2^24.
        const std::int32_t n = SourceMath::FloorToInt (SourceMath::Clamp (in (kFreezerLengthInput), -126.0f, 24.0f));
        std::int32_t cycle = n >= 0 ? (6 << n) : truncToInt (6.0f * SourceMath::Pow2Int (n));
        if (cycle < 1)
            cycle = 1;
        if (wrapIndex (tick, 6144) == 0 && gate >= 0.5f)
        {
            setOut (kGateOut, 1.0f);
            position = 0.0f;
            trigger = 1.0f;
        }
        track = 0;
        if (wrapIndex (tick, cycle) == 0 && gate >= 0.5f)
        {
            if (freezerState == 0)
                freezerState = 1;
            if (freezerState == 0 || freezerState == 1)
            {
                freezePlayBuffer = (freezePlayBuffer + 1) % kFreezeBufferCount;
                freezeRecordBuffer = (freezeRecordBuffer + 1) % kFreezeBufferCount;
            }
            freezeWritePosition = 0;
            freezeReadPosition = 0;
        }
    }

    // 9. Wave choice.
    std::int32_t W = SourceMath::RoundToInt (SourceMath::Clamp (in (kWaveIndexInput), 0.0f, 32.0f));
    if (trigger > previousTrigger && ! loopMode)
    {
        position = 0.0f;
        if (cachedWave != nullptr)
            retrigger = true;
    }
    previousTrigger = static_cast<float> (SourceMath::RoundToInt (trigger));
    if (W != currentWaveSlot || retrigger || track != currentTrack)
    {
        cachedWave = nullptr;
        if (W >= 1 && W <= kSlotCount - 1 && track >= 0 && track < kEntryCount)
        {
            cachedWave = node.CurrentWave (W, track);
            if (cachedWave == nullptr)
                node.m_waveLoad[W].store (1, std::memory_order_release);
        }
        currentWaveSlot = W;
        currentTrack = track;
    }

    // 10. Audio.
    renderAudio (info, pitchFactor, loopMode);

    // 11.
    previousFreezerSwitch = freezerOn;
}

void VLoopPlayer::Voice::renderAudio (const SongInfo* info, float pitchFactor, bool loopMode)
{
    VLoopPlayer& node = *m_node;
    float* out = node.m_out.m_buffer;
    if (out == nullptr)
        return;
    const int stride = node.AllocatedVoiceCount();
    const int frames = info->m_blockLength;
    const float rate = info->m_internalSampleRate;
    VWave* wave = cachedWave;
    if (wave == nullptr || ! (rate > 0.0f))
    {
        writeSilence (info);
        return;
    }

    const float length = static_cast<float> (wave->GetLengthInSamples());
    const float* c0 = wave->GetBuffer (0);
    const std::int32_t mask = wave->GetLengthInSamplesPow2() - 1;
    const auto read = [c0, mask] (float p) {
        const std::int32_t i = static_cast<std::int32_t> (p); // truncation
        const float f = p - static_cast<float> (i);
        const std::int32_t k = i & mask;
        return c0[k] + (c0[k + 1] - c0[k]) * f;
    };
    const float stopperRate = SourceMath::Clamp (node.m_in[kStopperRateInput].GetVoiceValue (m_voiceIndex), -4.0f, 4.0f);
    const float shape = stopperRate * stopperRate * stopperRate * 16.0f;
    const float dt = 1.0f / rate;
    const bool stopping = node.m_in[kStopperEnableInput].GetVoiceValue (m_voiceIndex) >= 0.5f;
    const auto stepStopper = [this, shape, dt, stopping] {
        if (stopping)
            stopperGain = stopperGain > 0.0f ? stopperGain * (1.0f - dt * shape) : 0.0f;
        else
            stopperGain = stopperGain < 1.0f ? stopperGain + dt * shape : 1.0f;
    };

    if (! loopMode)
    {
        if (position > length)
        {
            cachedWave = nullptr;
            currentWaveSlot = -1;
            writeSilence (info);
            return;
        }
        const float increment = (wave->GetSampleRate() / rate) * pitchFactor;
        for (int s = 0; s < frames; ++s)
        {
            stepStopper();
            out[s * stride + m_voiceIndex] = read (position);
            position += increment * stopperGain;
        }
        return;
    }

    // Loop mode: fitted to whole bars.
    float L = rate * info->m_secondsPerQuarterNote * 4.0f;
    if (! (L > 0.0f))
    {
        writeSilence (info);
        return;
    }
    while (L < length)
        L *= 2.0f;
    const float a = length / (L / 2.0f);
    const float b = length / L;
    const float r = std::fabs (1.0f - a) < std::fabs (1.0f - b) ? a : b;
    const float increment = wave->GetSampleRate() * r / rate;
    if (position < 0.0f)
    {
        const float beats = (length / r / wave->GetSampleRate()) * info->m_quarterNotesPerSecond;
        const std::int32_t wholeBeats = truncToInt (beats);
        if (wholeBeats <= 0)
            position = 0.0f; // a loop under one beat locks to its start
        else
        {
            const float t = static_cast<float> (tick) / static_cast<float> (kTicksPerBeat);
            const float barStart = static_cast<float> (SourceMath::FloorToInt (t - static_cast<float> (truncToInt (t) % wholeBeats)));
            position = length * (t - barStart) / beats;
        }
    }

    // The freeze buffers are made by the timer side the first time a voice loops.
    const bool buffersReady = freezeReady.load (std::memory_order_acquire) != 0;
    if (! buffersReady)
        freezeWanted.store (1, std::memory_order_release);
    float* play = buffersReady ? freezeBuffers[freezePlayBuffer].Data() : nullptr;
    float* record = buffersReady ? freezeBuffers[freezeRecordBuffer].Data() : nullptr;
    for (int s = 0; s < frames; ++s)
    {
        stepStopper();
        float sample = read (position);
        if (freezerState == 2)
            sample = play != nullptr ? play[freezeReadPosition] : 0.0f;
        else if (freezerState == 1 && record != nullptr)
            record[freezeWritePosition] = sample;
        // Positions stay inside the buffers when a cycle is longer than they are.
        freezeWritePosition = freezeWritePosition + 1 < kFreezeBufferLength ? freezeWritePosition + 1 : 0;
        freezeReadPosition = freezeReadPosition + 1 < kFreezeBufferLength ? freezeReadPosition + 1 : 0;
        out[s * stride + m_voiceIndex] = sample;
        position += increment * stopperGain;
        if (position > length)
            position = 0.0f;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kLoopPlayerClasses[] = { &VLoopPlayer::TheClass };
    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterLoopPlayerClasses);
} // namespace

int RegisterLoopPlayerClasses()
{
    return RegisterClassList (kLoopPlayerClasses, static_cast<int> (sizeof (kLoopPlayerClasses) / sizeof (kLoopPlayerClasses[0])));
}
} // namespace VDSP
