#include "dsp/nodes/VLFOGate.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFile.h"
#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** floor(x + 0.5) within lo..hi, whatever the rounding mode (lo for a
        value that is not a number). */
    int nearestIn (double x, int lo, int hi)
    {
        if (! (x >= lo))
            return lo;
        if (x > hi)
            return hi;
        return static_cast<int> (std::floor (x + 0.5));
    }

    /** trunc(x) held inside what the counters can hold. */
    std::int32_t truncCounter (double x)
    {
        constexpr double limit = 1073741824.0;
        if (! (x > -limit))
            return x < 0.0 ? -1073741824 : 0;
        if (x > limit)
            return 1073741824;
        return static_cast<std::int32_t> (x);
    }

    template <class T>
    T clampTo (T x, T lo, T hi)
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    /** 2^x by a cubic on the fraction, the integer part added to the exponent. */
    float fastPow2 (float x)
    {
        x = clampTo (x, -126.0f, 126.0f);
        const float i = std::floor (x);
        const float f = x - i;
        const float m = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &m, sizeof (bits));
        bits = static_cast<std::uint32_t> (static_cast<std::int32_t> (bits) + (static_cast<std::int32_t> (i) << 23));
        float result;
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    }

    /** Steps per beat of a pattern for the 96-tick clock (0 when coarser than a beat). */
    int stepsPerBeat (const StepPattern& pattern)
    {
        return static_cast<int> (96.0f / (24.0f / pattern.GetPatternResolutionFloatingPoint()));
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VLFOGate::ConvertContext, VConvertEnum, "VLFOGate::ConvertContext")
VLFOGate::ConvertContext* VLFOGate::ConvertContext::New() { return new ConvertContext(); }
void VLFOGate::ConvertContext::InitializeClass() {}
void VLFOGate::ConvertContext::UninitializeClass() {}

std::atomic<VObject*> VLFOGate::ConvertContext::s_ConvertContext { nullptr };

VLFOGate::ConvertContext::ConvertContext() : VConvertEnum (TheClass())
{
    AppendItem ("Factory");
    AppendItem ("KitFolder");
}

VLFOGate::ConvertContext* VLFOGate::ConvertContext::GetConvertor()
{
    return GetSharedConverter<ConvertContext> (s_ConvertContext);
}

//==============================================================================
V_IMPLEMENT_CLASS (VLFOGate, VDSPNode)

VLFOGate::VLFOGate() : VDSPNodeTmpl (TheClass())
{
    m_in[kGate] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kClock] = SPortControlIn ("Clock", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kEnable] = SPortControlIn ("Enable", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kSync] = SPortControlIn ("Sync", 1, VConvertFrequencyBeat::ConvertMode::GetConvertor());
    // 0 is one step per quarter note; -6 .. 5 are "16 note" .. "1/128 note".
    m_in[kFreq] = SPortControlIn ("Freq", 0.0f, -6.0f, 5.0f, &m_freqConvert);
    m_in[kFreq].SetModePtr (&m_in[kSync]);
    m_in[kSwing] = SPortControlIn ("Swing", 0.0f, -1.0f, 1.0f, sc_percentage);
    m_in[kPhase] = SPortControlIn ("Phase", 0.0f, 0.0f, 1.0f, sc_angle);
    m_in[kPatternGroup] = SPortControlIn ("PatternGroup", 0.0f, 0.0f, 32.0f, sc_int);
    m_in[kPatternIndex] = SPortControlIn ("PatternIndex", 0.0f, -1.0f, 64.0f, sc_int);
    m_in[kAccent] = SPortControlIn ("Accent", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kSequencerMode] = SPortControlIn ("SequencerMode", 1.0f, 0.0f, 1.0f, sc_switch);
    m_in[kPatternContext] = SPortControlIn ("PatternContext", 0, ConvertContext::GetConvertor());
    const char* const outs[kOutputCount] = { "GateOut", "VelOut", "StepOut", "SelectOut", "PitchOut" };
    for (int i = 0; i < kOutputCount; ++i)
        m_out[i].SetName (outs[i]);
}

VLFOGate::~VLFOGate() { releaseAll(); }

VLFOGate& VLFOGate::operator= (const VLFOGate& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < kInputCount; ++i)
        m_in[i] = other.m_in[i];
    m_in[kFreq].SetConvert (&m_freqConvert);
    for (int i = 0; i < kOutputCount; ++i)
        m_out[i].SetName (other.m_out[i].GetName());
    std::memcpy (m_loadRequests, other.m_loadRequests, sizeof (m_loadRequests));
    for (int k = 0; k < kContexts; ++k)
        for (int g = 0; g < kSlots; ++g)
        {
            StepPattern* p = other.m_current[k][g].load (std::memory_order_acquire);
            if (p != nullptr)
                p->Retain();
            replaceSlot (k, g, p);
            if (p != nullptr)
                p->Release(); // the slot holds its own reference now
        }
    m_publishEpoch.fetch_add (1, std::memory_order_acq_rel);
    return *this;
}

const VDSPPortTable<VLFOGate>& VLFOGate::GetPortTable()
{
    static const auto table = VDSPPortTable<VLFOGate>().In (&VLFOGate::m_in).Out (&VLFOGate::m_out);
    return table;
}

const StepPattern* VLFOGate::CurrentPattern (int context, int group) const
{
    if (context < 0 || context >= kContexts || group < 0 || group >= kSlots)
        return nullptr;
    return m_current[context][group].load (std::memory_order_acquire);
}

//==============================================================================
void VLFOGate::replaceSlot (int context, int group, StepPattern* pattern)
{
    if (pattern != nullptr)
        pattern->Retain();
    StepPattern* old = m_current[context][group].exchange (pattern, std::memory_order_acq_rel);
    if (old != nullptr)
        // Released once the audio side acknowledges the epoch after this change.
        m_retired.emplace_back (old, m_publishEpoch.load (std::memory_order_relaxed) + 1u);
}

void VLFOGate::releaseAcknowledged()
{
    const std::uint32_t seen = m_audioEpoch.load (std::memory_order_acquire);
    size_t kept = 0;
    for (size_t i = 0; i < m_retired.size(); ++i)
    {
        if (static_cast<std::int32_t> (seen - m_retired[i].second) >= 0)
            m_retired[i].first->Release();
        else
            m_retired[kept++] = m_retired[i];
    }
    m_retired.resize (kept);
}

void VLFOGate::releaseAll()
{
    for (auto& context : m_current)
        for (auto& slot : context)
            if (StepPattern* p = slot.exchange (nullptr))
                p->Release();
    for (auto& entry : m_retired)
        entry.first->Release();
    m_retired.clear();
}

void VLFOGate::ResourcePathsChanged()
{
    for (auto& context : m_loadRequests)
        for (auto& request : context)
            request = 1;

    if (GetMidiInRoot() == nullptr)
    {
        // No folders to read from: nothing stays loaded, and the requests
        // wait for a root.
        for (int k = 0; k < kContexts; ++k)
            for (int g = 0; g < kGroups; ++g)
                replaceSlot (k, g, nullptr);
        m_publishEpoch.fetch_add (1, std::memory_order_acq_rel);
        return;
    }

    // Read now, on the editing thread that changed the folders (the timer's
    // thread), so that the new patterns are in place when the change returns
    // rather than one idle tick later; each slot keeps its pattern until its
    // replacement is published, so the sequencer never meets an empty slot
    // in between.
    loadRequestedPatterns();
}

void VLFOGate::PrepareForSequencer (StepPattern& pattern)
{
    if (stepsPerBeat (pattern) < 1)
    {
        VLog::Trace ("VLFOGate: pattern resolution %d is coarser than a quarter note; played as 1/4\n",
                     pattern.GetResolution());
        pattern.SetResolution (StepPattern::Fourth);
    }
    // Lengths are brought into 1..allocated steps when the pattern is read;
    // a track that still has none is left for the player to skip.
    for (unsigned int t = 0; t < StepPattern::kTrackCount; ++t)
        if (Track* track = pattern.GetTrackPtr (t))
            if (track->GetTrackLength() > track->AllocatedSteps())
            {
                VLog::Trace ("VLFOGate: track %u length %u beyond its %u steps\n", t, track->GetTrackLength(),
                             track->AllocatedSteps());
                track->SetTrackLength (track->AllocatedSteps());
            }
}

void VLFOGate::Idle()
{
    if (GetMidiInRoot() == nullptr)
        return;
    releaseAcknowledged();
    loadRequestedPatterns();
}

void VLFOGate::loadRequestedPatterns()
{
    VMidiInRoot* root = GetMidiInRoot();
    if (root == nullptr)
        return;

    bool changed = false;
    for (int k = 0; k < kContexts; ++k)
        for (int g = 0; g < kGroups; ++g)
        {
            if (m_loadRequests[k][g] == 0)
                continue;
            m_loadRequests[k][g] = 0;

            // The pattern is read and made playable here, off the audio
            // thread, and published whole by one atomic exchange; the one it
            // replaces is released once the audio side has moved on.
            VObjectRef<StepPattern> pattern;
            const VString* folder = root->GetResourcePath (k);
            char prefix[8];
            std::snprintf (prefix, sizeof (prefix), "%03d", g);
            VObjectRef<VFileInfoArray> files;
            if (folder != nullptr && folder->Length() > 0)
                files = VFileManager::DirectoryContentsAtPathEx (folder->CString(), prefix, "vrellpattern", true, true);
            if (files && files->Count() > 0)
            {
                pattern = MakeRef<StepPattern>();
                VXMLFile file (IXMLFileIO::kModeRead, files->TypedObjectAtIndex (0)->filename.CString(), "root", nullptr);
                if (! file.IsValid() || ! file.SerializeObject ("StepPattern", *pattern))
                    VLog::Trace ("VLFOGate: no pattern read from %s\n", files->TypedObjectAtIndex (0)->filename.CString());
                PrepareForSequencer (*pattern);
            }
            if (pattern.get() == nullptr && m_current[k][g].load (std::memory_order_acquire) == nullptr)
                continue;
            replaceSlot (k, g, pattern.get());
            changed = true;
        }
    if (changed)
        m_publishEpoch.fetch_add (1, std::memory_order_acq_rel);
}

//==============================================================================
void VLFOGate::Voice::Reset()
{
    m_lastGate = 0.0f;
    m_swing = -2.0f;
    m_swingUp = m_swingDown = 0.0f;
    m_lastHalf = 0.0f;
    m_lastCandidate = 0.0f;
    m_phase = 0.0;
    m_phaseOffset = 0.0;
    m_phaseIncrement = 1.0;
    m_lastClock = 0.0f;
    m_ticks = 0;
    m_gateCountdown = 0;
}

void VLFOGate::Voice::PrepareStream (const SongInfo* info)
{
    m_inverseMaxBlockLength = info != nullptr && info->m_blockLengthMax > 0 ? 1.0f / static_cast<float> (info->m_blockLengthMax) : 0.0f;
}

void VLFOGate::Voice::write (int output, float value)
{
    if (m_voiceIndex < m_node->AllocatedVoiceCount())
        m_node->ControlOutValues (output)[m_voiceIndex] = value;
}

void VLFOGate::Voice::tickRand()
{
    if (VMidiInRoot* root = m_node->GetMidiInRoot())
        if (VMidiInRoot::Voice* voice = root->GetVoice (m_voiceIndex))
            voice->TickRand (1.0f);
}

void VLFOGate::Voice::ProcessBuffer (const SongInfo* info)
{
    VLFOGate& node = *m_node;
    node.acknowledge();
    const int v = m_voiceIndex;
    const auto in = [&node, v] (int i) { return node.m_in[i].GetVoiceValue (v); };

    const float gate = in (kGate);
    const float enable = in (kEnable);
    const int track = nearestIn (in (kPatternIndex), -1, 63);
    const int group = nearestIn (in (kPatternGroup), 0, kGroups - 1);
    const int context = nearestIn (in (kPatternContext), 0, kContexts - 1);

    if (enable == 0.0f)
    {
        write (kGateOut, gate);
        return;
    }
    const float swing = clampTo (0.5f * in (kSwing), -0.98f, 0.98f);
    if (in (kSequencerMode) > 0.5f)
        processSequencer (info, track, group, context, gate, in (kClock), swing);
    else
        processGateLFO (info, gate, enable, swing);
}

void VLFOGate::Voice::processSequencer (const SongInfo* info, int trackIndex, int group, int context, float gate,
                                        float clock, float swing)
{
    write (kGateOut, m_gateCountdown >= 1 ? 1.0f : 0.0f);
    m_gateCountdown -= info->m_blockLength;
    if (gate > m_lastGate)
    {
        m_ticks = truncCounter (info->m_songPhase * 96.0);
        m_lastClock = 0.0f;
    }
    m_lastGate = gate;
    if (gate < 0.5f)
        return;
    if (clock > m_lastClock)
    {
        const StepPattern* pattern = m_node->m_current[context][group].load (std::memory_order_acquire);
        if (pattern == nullptr)
            return;
        const bool allTracks = trackIndex < 0;
        const int first = allTracks ? 0 : trackIndex;
        const int last = allTracks ? StepPattern::kTrackCount - 1 : trackIndex;
        const int n = stepsPerBeat (*pattern);
        if (n < 1) // never published so; nothing to time
            return;
        const int tps = 96 / n;
        for (int t = first; t <= last; ++t)
        {
            const Track* track = pattern->GetTrackPtr (static_cast<unsigned int> (t));
            if (track == nullptr)
                return;
            const unsigned int length = track->GetTrackLength();
            if (length == 0)
                continue;
            const unsigned int i = static_cast<unsigned int> (m_ticks / tps) % length;
            if (i >= track->AllocatedSteps())
                continue;
            const int offset = (i & 1u) != 0 ? static_cast<int> (static_cast<float> (tps) * swing) : 0;
            if (m_ticks % tps != offset)
                continue;
            m_ticks = truncCounter (info->m_songPhase * 96.0);
            const Step* step = track->GetStep (static_cast<int> (i));
            if (! step->IsStepOn())
                continue;
            write (kGateOut, 1.0f);
            tickRand();
            const double length01 = (static_cast<float> (tps - offset) / static_cast<float> (tps))
                                   * (1.0f / static_cast<float> (n)) * 0.75f * info->m_secondsPerQuarterNote
                                   * info->m_internalSampleRate;
            m_gateCountdown = truncCounter (length01);
            write (kVelOut, step->GetGraphValue (Step::Volume));
            write (kStepOut, step->GetGraphValue (Step::Send1));
            write (kPitchOut, step->GetGraphValue (Step::PitchCoarse));
            write (kSelectOut, allTracks ? static_cast<float> (t) / 63.0f : 0.0f);
        }
        ++m_ticks;
    }
    m_lastClock = clock;
}

void VLFOGate::Voice::processGateLFO (const SongInfo* info, float gate, float enable, float swing)
{
    VLFOGate& node = *m_node;
    const int v = m_voiceIndex;
    if (swing != m_swing)
    {
        m_swing = swing;
        m_swingUp = 1.0f / (1.0f + swing);
        m_swingDown = 1.0f / (1.0f - swing);
    }

    const float freq = node.m_in[kFreq].GetVoiceValue (v);
    const int mode = nearestIn (node.m_in[kSync].GetVoiceValue (v), 0, 1);
    const float rate = info->m_internalSampleRate;
    float r;
    if (mode == 0)
        r = fastPow2 (freq + 1.0f);
    else
    {
        const float b = info->m_quarterNotesPerSecond;
        if (std::fabs (freq) < 12.0f)
        {
            const float k = std::floor (0.5f - freq);
            const float j = std::floor (3.0f * (-freq - k) + 0.5f);
            r = b * fastPow2 (-k - 0.41503751f * j);
        }
        else if (freq >= 12.0f)
            r = b * 1e10f;
        else
            r = b * 1e-10f;
    }
    if (r > 10.0f && info->m_blockLengthMax > 0)
    {
        const float blocksPerSecond = rate / static_cast<float> (info->m_blockLengthMax);
        const int blocks = nearestIn (blocksPerSecond / r, 1, 1 << 30);
        r = blocksPerSecond / static_cast<float> (blocks);
    }
    const double increment = rate > 0.0f ? static_cast<double> (r) * 0.5 * info->m_blockLength / rate : 0.0;
    m_phaseIncrement = clampTo (increment, 0.0, 0.249);
    m_phaseOffset = clampTo (0.5 * static_cast<double> (node.m_in[kPhase].GetVoiceValue (v)), 0.0, 1.0);

    bool restart = false;
    if (gate >= 0.5f && m_lastGate < 0.5f)
    {
        m_phase = m_phaseOffset;
        restart = true;
    }
    else
    {
        m_phase += m_phaseIncrement;
        m_phase -= std::floor (m_phase);
    }
    const float half = 2.0 * m_phase < 1.0 + static_cast<double> (swing) ? 1.0f : 0.0f;
    m_lastGate = gate;
    float candidate = 1.0f;
    if (m_lastCandidate == 1.0f && half != m_lastHalf)
        candidate = 0.0f;
    float out;
    if (gate <= 0.5f || enable <= 0.25f)
        out = gate;
    else
        out = restart && m_lastCandidate > 0.5f ? 0.0f : candidate;
    write (kGateOut, out);
    if (enable > 0.25f && candidate > m_lastCandidate)
        tickRand();
    m_lastHalf = half;
    m_lastCandidate = candidate;
}

//==============================================================================
namespace
{
    VClass* (*const kStepPatternNodeClasses[])() = { &Step::TheClass, &Track::TheClass, &StepPattern::TheClass,
                                                     &VLFOGate::TheClass };

    [[maybe_unused]] const bool g_stepPatternNodesAdded = (AddStepPatternNodeClasses(), true);
} // namespace

int RegisterStepPatternNodeClasses()
{
    return RegisterClassList (kStepPatternNodeClasses,
                              static_cast<int> (sizeof (kStepPatternNodeClasses) / sizeof (kStepPatternNodeClasses[0])));
}

void AddStepPatternNodeClasses() { AddLibraryClassProvider (&RegisterStepPatternNodeClasses); }
} // namespace VDSP
