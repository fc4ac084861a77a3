#include "dsp/nodes/VStepPattern.h"

#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** The lane enumerators, as one comma-separated text. */
    const char* const kStepGraphItemsText =
        "Volume, Pan, Repeats, Shift, Reverse, Octave, PitchCoarse, PitchFine, StartPoint, Duration, Link, "
        "FilterCutoff, FilterResonance, FilterAlgorithm, FilterDrive, ForcedLayer, Probability, LoopStart, LoopEnd, "
        "Send1, Send2, Send3, Send4, AmpEnvelopeAttack, AmpEnvelopeDecay, AmpEnvelopeSustain, AmpEnvelopeHold, "
        "AmpEnvelopeRelease, AmpEnvelopeAttackCurve, AmpEnvelopeDecayCurve, AmpEnvelopeReleaseCurve, "
        "FreeEnvelopeAttack, FreeEnvelopeDecay, FreeEnvelopeSustain, FreeEnvelopeHold, FreeEnvelopeRelease, "
        "FreeEnvelopeAttackCurve, FreeEnvelopeDecayCurve, FreeEnvelopeReleaseCurve, "
        "Fx1Active, Fx1Mix, Fx1OutputLevel, Fx1Param1, Fx1Param2, Fx1Param3, Fx1Param4, Fx1Param5, Fx1Param6, "
        "Fx2Active, Fx2Mix, Fx2OutputLevel, Fx2Param1, Fx2Param2, Fx2Param3, Fx2Param4, Fx2Param5, Fx2Param6, "
        "Fx3Active, Fx3Mix, Fx3OutputLevel, Fx3Param1, Fx3Param2, Fx3Param3, Fx3Param4, Fx3Param5, Fx3Param6, "
        "Fx4Active, Fx4Mix, Fx4OutputLevel, Fx4Param1, Fx4Param2, Fx4Param3, Fx4Param4, Fx4Param5, Fx4Param6, "
        "Fx5Active, Fx5Mix, Fx5OutputLevel, Fx5Param1, Fx5Param2, Fx5Param3, Fx5Param4, Fx5Param5, Fx5Param6, "
        "Fx6Active, Fx6Mix, Fx6OutputLevel, Fx6Param1, Fx6Param2, Fx6Param3, Fx6Param4, Fx6Param5, Fx6Param6";

    /** Enumerator n of a comma-separated list becomes the name of entry n
        (white space skipped). */
    std::map<int, std::string> splitNames (const char* text)
    {
        std::map<int, std::string> names;
        std::string token;
        int index = 0;
        for (const char* p = text;; ++p)
        {
            if (*p == ',' || *p == '\0')
            {
                names[index++] = token;
                token.clear();
                if (*p == '\0')
                    break;
            }
            else if (! std::isspace (static_cast<unsigned char> (*p)))
                token += *p;
        }
        return names;
    }

    std::string withoutWhiteSpace (const std::string& text)
    {
        std::string out;
        for (const char c : text)
            if (! std::isspace (static_cast<unsigned char> (c)))
                out += c;
        return out;
    }

    std::map<int, std::string>& laneNames()
    {
        static std::map<int, std::string> names = splitNames (kStepGraphItemsText);
        return names;
    }

    std::map<int, std::string>& syncModeNames()
    {
        static std::map<int, std::string> names = splitNames ("Sync, Trigger, Gate, Shot");
        return names;
    }

    std::map<int, std::string>& resolutionNames()
    {
        static std::map<int, std::string> names = splitNames (
            "One, OneTriplet, Two, TwoTriplet, Fourth, FourthTriplet, Eighth, EighthTriplet, Sixteenth, "
            "SixteenthTriplet, ThirtyTwoth, ThirtyTwothTriplet, SixtyFourth, SixtyFourthTriplet");
        return names;
    }

    /** Lane keys and depth keys, built once from the display names. */
    struct LaneKeys
    {
        std::string lane[Step::kLaneCount];
        std::string depth[Step::kLaneCount];

        LaneKeys()
        {
            Step::TheClass(); // the display names are in place once the class is registered
            const auto& names = Step::StepGraphItemsMap();
            for (int i = 0; i < Step::kLaneCount; ++i)
            {
                lane[i] = withoutWhiteSpace (names.at (i));
                depth[i] = lane[i] + "Rand";
            }
        }
    };

    const LaneKeys& laneKeys()
    {
        static const LaneKeys keys;
        return keys;
    }

    bool differs (float a, float b) { return ! (std::fabs (a - b) < 1e-6f); }

    std::string indexedName (const char* format, int i)
    {
        char name[32];
        std::snprintf (name, sizeof (name), format, i);
        return name;
    }
} // namespace

//==============================================================================
const float Step::ms_defaultGraphValue[Step::kLaneCount] = {
    1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, // Volume .. Duration
    0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f,       // Link .. LoopEnd
    0.5f, 0.5f, 0.5f, 0.5f,                                     // Send1 .. Send4
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,             // amp envelope
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,             // free envelope
    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,       // FX1
    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,       // FX2
    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,       // FX3
    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,       // FX4
    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,       // FX5
    0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,       // FX6
};

V_IMPLEMENT_CLASS_RECORD (Step, VObject, "Step")
Step* Step::New() { return new Step(); }
void Step::UninitializeClass() {}

void Step::InitializeClass()
{
    auto& names = laneNames();
    const char* const display[39] = { "Velocity",
                                      "Pan",
                                      "Repeats",
                                      "Shift",
                                      "Reverse",
                                      "Octave",
                                      "Coarse Pitch",
                                      "Fine Pitch",
                                      "Start Point",
                                      "Duration",
                                      "Link To Previous",
                                      "Filter Cutoff",
                                      "Filter Resonance",
                                      "Filter Type",
                                      "Filter Drive",
                                      "Force Layer",
                                      "Probability",
                                      "Loop Start",
                                      "Loop End",
                                      "Send 1",
                                      "Send 2",
                                      "Send 3",
                                      "Send 4",
                                      "Amp Env Attack",
                                      "Amp Env Decay",
                                      "Amp Env Sustain",
                                      "Amp Env Hold",
                                      "Amp Env Release",
                                      "Amp Env Attack Curve",
                                      "Amp Env Decay Curve",
                                      "Amp Env Release Curve",
                                      "Free Env Attack",
                                      "Free Env Decay",
                                      "Free Env Sustain",
                                      "Free Env Hold",
                                      "Free Env Release",
                                      "Free Env Attack Curve",
                                      "Free Env Decay Curve",
                                      "Free Env Release Curve" };
    for (int i = 0; i < 39; ++i)
        names.at (i) = display[i];
    char name[32];
    for (int k = 1; k <= 6; ++k)
    {
        const int first = Fx1Active + 9 * (k - 1);
        std::snprintf (name, sizeof (name), "FX%d Active", k);
        names.at (first) = name;
        std::snprintf (name, sizeof (name), "FX%d Mix", k);
        names.at (first + 1) = name;
        std::snprintf (name, sizeof (name), "FX%d Output Level", k);
        names.at (first + 2) = name;
        for (int j = 1; j <= 6; ++j)
        {
            std::snprintf (name, sizeof (name), "FX%d Param %d", k, j);
            names.at (first + 2 + j) = name;
        }
    }
    CanGraphItemBeRandomised (0); // builds the list
}

const std::map<int, std::string>& Step::StepGraphItemsMap() { return laneNames(); }

bool Step::CanGraphItemBeRandomised (int lane)
{
    static const std::vector<bool> randomisable = [] {
        std::vector<bool> list (kLaneCount, true);
        list[Shift] = list[Duration] = list[Link] = false;
        for (int k = 0; k < 6; ++k)
            list[static_cast<size_t> (Fx1Active + 9 * k)] = false;
        return list;
    }();
    return lane >= 0 && lane < kLaneCount && randomisable[static_cast<size_t> (lane)];
}

const char* Step::LaneKey (int lane) { return laneKeys().lane[lane].c_str(); }

Step::Step() : VObject (TheClass()) { RevertGraphsToDefault(); }

Step::Step (const Step& other) : VObject (other) { CopyFrom (other, true); }

Step& Step::operator= (const Step& other)
{
    CopyFrom (other, true);
    return *this;
}

void Step::CopyFrom (const Step& other, bool)
{
    if (&other == this)
        return;
    m_on = other.m_on;
    m_mark = other.m_mark;
    std::memcpy (m_lanes, other.m_lanes, sizeof (m_lanes));
}

void Step::SwapWith (Step& other, bool)
{
    std::swap (m_on, other.m_on);
    std::swap (m_mark, other.m_mark);
    for (int i = 0; i < kLaneCount; ++i)
        std::swap (m_lanes[i], other.m_lanes[i]);
}

void Step::ResetState (bool) { Initialize(); }

void Step::SetStepOff()
{
    m_on = false;
    m_mark = false;
    m_lanes[Link] = 0.0f;
}

void Step::RevertGraphsToDefault() { std::memcpy (m_lanes, ms_defaultGraphValue, sizeof (m_lanes)); }

void Step::Initialize()
{
    m_on = false;
    m_mark = false;
    RevertGraphsToDefault();
}

bool Step::IsEmpty (bool checkLanes) const
{
    if (m_on)
        return false;
    if (! checkLanes)
        return true;
    for (int i = 0; i < kLaneCount; ++i)
        if (! (m_lanes[i] == ms_defaultGraphValue[i]))
            return false;
    return true;
}

void Step::SerializeAsXML (VXMLFile& file)
{
    const LaneKeys& keys = laneKeys();
    if (file.IsLoading())
    {
        file.ReadAttribute ("State", m_on);
        RevertGraphsToDefault();
        for (int i = 0; i < kLaneCount; ++i)
            file.ReadAttribute (keys.lane[i].c_str(), m_lanes[i]);
    }
    else
    {
        file.WriteAttribute ("State", m_on);
        for (int i = 0; i < kLaneCount; ++i)
            if (differs (m_lanes[i], ms_defaultGraphValue[i]))
                file.WriteAttribute (keys.lane[i].c_str(), m_lanes[i]);
    }
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (Track, VObject, "Track")
Track* Track::New() { return nullptr; } // tracks are made by their pattern
void Track::InitializeClass() {}
void Track::UninitializeClass() {}

const char* Track::DepthKey (int lane) { return laneKeys().depth[lane].c_str(); }

Track::Track (unsigned int n) : VObject (TheClass())
{
    std::fill (std::begin (m_depths), std::end (m_depths), 0.5f);
    if (n > 0)
    {
        m_numberOfSteps = n;
        m_steps.resize (n);
    }
    m_trackLength = n;
}

Track::Track (const Track& other)
    : VObject (other), m_numberOfSteps (other.m_numberOfSteps), m_trackLength (other.m_trackLength),
      m_steps (other.m_steps)
{
    std::memcpy (m_depths, other.m_depths, sizeof (m_depths));
}

void Track::SetNumberOfSteps (unsigned int n)
{
    if (static_cast<int> (n) >= 8 && n <= AllocatedSteps())
        m_numberOfSteps = n;
}

void Track::AllocateSteps (unsigned int n)
{
    if (m_numberOfSteps == n && AllocatedSteps() == n)
        return;
    m_numberOfSteps = n;
    m_steps.resize (n);
}

void Track::TurnOffAllSteps()
{
    for (Step& step : m_steps)
    {
        step.SetStepOff();
        step.RevertGraphsToDefault();
    }
}

bool Track::IsEmpty (bool checkLanes) const
{
    for (const Step& step : m_steps)
        if (! step.IsEmpty (checkLanes))
            return false;
    return true;
}

void Track::ResetState (bool)
{
    for (Step& step : m_steps)
        step.Initialize();
    std::fill (std::begin (m_depths), std::end (m_depths), 0.5f);
}

void Track::CopyStateFrom (const Track& src) { std::memcpy (m_depths, src.m_depths, sizeof (m_depths)); }

void Track::CopyFrom (const Track& src, bool full)
{
    if (&src == this)
        return;
    CopyStateFrom (src);
    m_trackLength = src.m_trackLength;
    if (full)
    {
        m_numberOfSteps = src.m_numberOfSteps;
        m_steps = src.m_steps;
        return;
    }
    const unsigned int n = src.m_numberOfSteps;
    unsigned int count = m_numberOfSteps;
    if (AllocatedSteps() > n || n <= m_numberOfSteps)
    {
        m_numberOfSteps = n;
        count = n;
    }
    count = std::min ({ count, AllocatedSteps(), src.AllocatedSteps() });
    for (unsigned int i = 0; i < count; ++i)
        m_steps[i] = src.m_steps[i];
}

void Track::SwapWith (Track& other, bool)
{
    std::swap (m_numberOfSteps, other.m_numberOfSteps);
    std::swap (m_trackLength, other.m_trackLength);
    m_steps.swap (other.m_steps);
    for (int i = 0; i < Step::kLaneCount; ++i)
        std::swap (m_depths[i], other.m_depths[i]);
}

void Track::SerializeAsXML (VXMLFile& file)
{
    if (file.IsLoading())
    {
        file.ReadAttribute ("NumberOfSteps", m_numberOfSteps);
        file.ReadAttribute ("TrackLength", m_trackLength);
    }
    else
    {
        file.WriteAttribute ("Version", 2200);
        file.WriteAttribute ("NumberOfSteps", m_numberOfSteps);
        file.WriteAttribute ("TrackLength", m_trackLength);
    }
    if (file.IsLoading())
        SerializeFromData (file);
    else
        SerializeToData (file);
}

void Track::SerializeToData (VXMLFile& file)
{
    file.WriteAttribute ("Version", 3000);
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].IsStepOn())
            file.SerializeObject (indexedName ("S%d", static_cast<int> (i)).c_str(), m_steps[i]);
    const LaneKeys& keys = laneKeys();
    for (int i = 0; i < Step::kLaneCount; ++i)
        if (differs (m_depths[i], 0.5f))
            file.WriteAttribute (keys.depth[i].c_str(), m_depths[i]);
}

void Track::SerializeFromData (VXMLFile& file)
{
    for (size_t i = 0; i < m_steps.size(); ++i)
        file.SerializeObject (indexedName ("S%d", static_cast<int> (i)).c_str(), m_steps[i]);
    const LaneKeys& keys = laneKeys();
    for (int i = 0; i < Step::kLaneCount; ++i)
    {
        float depth = 0.5f;
        file.ReadAttribute (keys.depth[i].c_str(), depth);
        m_depths[i] = depth;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (StepPattern, VObject, "StepPattern")
StepPattern* StepPattern::New() { return new StepPattern(); }
void StepPattern::UninitializeClass() {}

void StepPattern::InitializeClass()
{
    auto& sync = syncModeNames();
    sync.at (Sync) = "Slave";
    sync.at (Trigger) = "Slave restart";
    sync.at (Gate) = "Gate";
    sync.at (Shot) = "Gate restart";
    const char* const labels[kResolutionCount] = { "1",    "1T",    "1/2",  "1/2T",  "1/4",  "1/4T",  "1/8",
                                                   "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T" };
    auto& resolution = resolutionNames();
    for (int i = 0; i < kResolutionCount; ++i)
        resolution.at (i) = labels[i];
}

const std::map<int, std::string>& StepPattern::SyncModeMap()
{
    TheClass();
    return syncModeNames();
}

const std::map<int, std::string>& StepPattern::ResolutionMap()
{
    TheClass();
    return resolutionNames();
}

int StepPattern::StringToSyncMode (const char* text)
{
    const auto& names = SyncModeMap();
    for (int i = 0; i < kSyncModeCount; ++i)
        if (text != nullptr && names.at (i) == text)
            return i;
    return kSyncModeCount;
}

int StepPattern::StringToResolution (const char* text)
{
    const auto& names = ResolutionMap();
    for (int i = 0; i < kResolutionCount; ++i)
        if (text != nullptr && names.at (i) == text)
            return i;
    return kResolutionCount;
}

StepPattern::StepPattern() : VObject (TheClass()) { setDefaultName(); }

StepPattern::StepPattern (const StepPattern& other)
    : VObject (other), m_patternNumber (other.m_patternNumber), m_name (other.m_name),
      m_syncMode (other.m_syncMode), m_resolution (other.m_resolution), m_patternSteps (other.m_patternSteps),
      m_monoModeActive (other.m_monoModeActive)
{
    for (int i = 0; i < kTrackCount; ++i)
        if (other.m_tracks[i])
            m_tracks[i].adopt (new Track (*other.m_tracks[i]));
}

void StepPattern::setDefaultName()
{
    char name[32];
    std::snprintf (name, sizeof (name), "Pattern %d", m_patternNumber + 1);
    m_name = name;
}

float StepPattern::GetPatternResolutionFloatingPoint() const
{
    static const float stepsPerSixteenth[kResolutionCount] = { 0.0625f, 0.09375f, 0.125f, 0.1875f, 0.25f,
                                                               0.375f,  0.5f,      0.75f,  1.0f,    1.5f,
                                                               2.0f,    3.0f,      4.0f,   6.0f };
    const auto r = static_cast<std::uint32_t> (m_resolution);
    return r < static_cast<std::uint32_t> (kResolutionCount) ? stepsPerSixteenth[r] : 1.0f;
}

void StepPattern::Initialize()
{
    m_syncMode = Sync;
    m_resolution = Sixteenth;
    if (m_patternNumber == 0)
        for (auto& track : m_tracks)
            if (track)
                track->SetNumberOfSteps (16);
    m_patternSteps = 16;
    setDefaultName();
    for (auto& track : m_tracks)
        if (track)
        {
            track->ResetState (false);
            track->SetTrackLength (16);
        }
}

void StepPattern::ResetState (bool) { Initialize(); }

void StepPattern::CopyFrom (const StepPattern& src, bool full)
{
    if (&src == this)
        return;
    const unsigned int oldSteps = m_patternSteps;
    m_patternSteps = src.m_patternSteps;
    m_resolution = src.m_resolution;
    m_syncMode = src.m_syncMode;
    m_monoModeActive = src.m_monoModeActive;
    m_name = src.m_name;
    for (int i = 0; i < kTrackCount; ++i)
    {
        Track* from = src.m_tracks[i].get();
        if (full)
        {
            if (from == nullptr)
            {
                m_tracks[i].reset();
                continue;
            }
            if (! m_tracks[i])
            {
                m_tracks[i] = MakeRef<Track> (16u);
                m_tracks[i]->AllocateSteps (src.m_patternSteps);
            }
            else if (oldSteps < src.m_patternSteps || m_tracks[i]->GetNumberOfSteps() < m_patternSteps)
                m_tracks[i]->AllocateSteps (src.m_patternSteps);
            m_tracks[i]->CopyFrom (*from, true);
        }
        else if (from != nullptr && m_tracks[i])
            m_tracks[i]->CopyFrom (*from, false);
    }
}

void StepPattern::CopyStateFrom (const StepPattern& src)
{
    m_patternSteps = src.m_patternSteps;
    m_resolution = src.m_resolution;
    m_syncMode = src.m_syncMode;
    m_monoModeActive = src.m_monoModeActive;
    m_name = src.m_name;
    for (int i = 0; i < kTrackCount; ++i)
        if (m_tracks[i] && src.m_tracks[i])
            m_tracks[i]->CopyStateFrom (*src.m_tracks[i]);
}

void StepPattern::SwapWith (StepPattern& other, bool full)
{
    std::swap (m_patternSteps, other.m_patternSteps);
    std::swap (m_resolution, other.m_resolution);
    std::swap (m_syncMode, other.m_syncMode);
    std::swap (m_monoModeActive, other.m_monoModeActive);
    VString name = m_name;
    m_name = other.m_name;
    other.m_name = name;
    for (int i = 0; i < kTrackCount; ++i)
        if (m_tracks[i] && other.m_tracks[i])
            m_tracks[i]->SwapWith (*other.m_tracks[i], full);
}

void StepPattern::SerializeAsXML (VXMLFile& file)
{
    if (file.IsSaving())
    {
        file.WriteAttribute ("Version", 2);
        file.SerializeObject ("PatternName", m_name);
        file.WriteAttribute ("PatternSteps", m_patternSteps);
        file.WriteAttribute ("MonoModeActive", m_monoModeActive);
        for (int i = 0; i < kTrackCount; ++i)
            if (m_tracks[i] && ! m_tracks[i]->IsEmpty (true))
                file.SerializeObject (indexedName ("Track%d", i).c_str(), *m_tracks[i]);
        file.WriteAttribute ("SyncMode", SyncModeMap().at (m_syncMode).c_str());
        file.WriteAttribute ("Resolution", ResolutionMap().at (m_resolution).c_str());
        return;
    }

    file.SerializeObject ("PatternName", m_name);
    file.ReadAttribute ("PatternSteps", m_patternSteps);
    file.ReadAttribute ("MonoModeActive", m_monoModeActive);
    // The readers index steps within the allocated steps: a file asking for
    // none, or for more than a pattern may hold, is brought into range.
    if (m_patternSteps == 0 || m_patternSteps > kMaxPatternSteps)
    {
        const unsigned int clamped = m_patternSteps == 0 ? 16u : kMaxPatternSteps;
        VLog::Trace ("StepPattern: PatternSteps %u out of range, using %u\n", m_patternSteps, clamped);
        m_patternSteps = clamped;
    }

    for (int i = 0; i < kTrackCount; ++i)
    {
        if (m_tracks[i])
            m_tracks[i]->AllocateSteps (m_patternSteps);
        else
            m_tracks[i] = MakeRef<Track> (m_patternSteps);
        Track& track = *m_tracks[i];
        track.SetTrackLength (m_patternSteps);
        if (! file.SerializeObject (indexedName ("Track%d", i).c_str(), track))
            track.TurnOffAllSteps();
        const unsigned int length = track.GetTrackLength();
        if (length == 0 || length > m_patternSteps)
        {
            VLog::Trace ("StepPattern: track %d TrackLength %u out of range 1..%u, using %u\n", i, length,
                         m_patternSteps, m_patternSteps);
            track.SetTrackLength (m_patternSteps);
        }
    }

    VString text;
    m_syncMode = kSyncModeCount;
    if (file.ReadAttribute ("SyncMode", text))
    {
        static const char* const enumerators[kSyncModeCount] = { "Sync", "Trigger", "Gate", "Shot" };
        for (int i = 0; i < kSyncModeCount; ++i)
            if (text == enumerators[i])
            {
                m_syncMode = i;
                break;
            }
        if (m_syncMode == kSyncModeCount)
            m_syncMode = StringToSyncMode (text.CString());
    }
    m_resolution = kResolutionCount;
    if (file.ReadAttribute ("Resolution", text))
        m_resolution = StringToResolution (text.CString());
}

//==============================================================================
int RegisterStepPatternClasses()
{
    static VClass* (*const classes[])() = { &Step::TheClass, &Track::TheClass, &StepPattern::TheClass };
    return RegisterClassList (classes, 3);
}
} // namespace VDSP
