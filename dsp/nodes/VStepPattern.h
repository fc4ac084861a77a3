#pragma once

// Step patterns: up to 64 tracks of steps, each step an on flag and 93 lane
// values (velocity, pitch, filter, envelopes, effects of a drum hit), with
// per-track randomisation depths and pattern-wide settings. Patterns are
// stored one per XML file ("vrellpattern"); the readers of this system only
// load them, the write direction gives the canonical file form.

#include "foundation/VObject.h"
#include "foundation/VString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VDSP
{
/** One step: on flag, lane values and a transient mark that files never hold. */
class Step : public VFoundation::VObject
{
    V_DECLARE_CLASS (Step)

    enum StepGraphItems
    {
        Volume = 0,
        Pan,
        Repeats,
        Shift,
        Reverse,
        Octave,
        PitchCoarse,
        PitchFine,
        StartPoint,
        Duration,
        Link,
        FilterCutoff,
        FilterResonance,
        FilterAlgorithm,
        FilterDrive,
        ForcedLayer,
        Probability,
        LoopStart,
        LoopEnd,
        Send1,
        Send2,
        Send3,
        Send4,
        AmpEnvelopeAttack = 23,
        FreeEnvelopeAttack = 31,
        Fx1Active = 39,
        Fx6Param6 = 92,
        kLaneCount = 93
    };

    Step();
    Step (const Step& other);
    Step& operator= (const Step& other);

    VFoundation::VObject* Copy() const override { return new Step (*this); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    virtual void CopyFrom (const Step& other, bool full);
    virtual void SwapWith (Step& other, bool full);
    virtual void ResetState (bool full);

    bool IsStepOn() const { return m_on; }
    void SetStepOn (bool on) { m_on = on; }
    void SetStepOff();
    void RevertGraphsToDefault();
    void Initialize();
    bool IsEmpty (bool checkLanes) const;

    float GetGraphValue (int lane) const { return m_lanes[lane]; }
    void SetGraphValue (int lane, float value) { m_lanes[lane] = value; }
    bool GetMark() const { return m_mark; }
    void SetMark (bool mark) { m_mark = mark; }

    /** Lane to name, the display names once the class is registered. */
    static const std::map<int, std::string>& StepGraphItemsMap();
    static bool CanGraphItemBeRandomised (int lane);
    static const float ms_defaultGraphValue[kLaneCount];
    /** XML attribute name of a lane: its name without white space. */
    static const char* LaneKey (int lane);

private:
    bool m_on = false;
    float m_lanes[kLaneCount];
    bool m_mark = false;
};

/** One track: its edited and played lengths, the step storage and one
    randomisation depth per lane (0.5 = none). */
class Track : public VFoundation::VObject
{
    V_DECLARE_CLASS (Track)

    explicit Track (unsigned int n = 0);
    Track (const Track& other);

    VFoundation::VObject* Copy() const override { return new Track (*this); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    virtual void CopyStateFrom (const Track& src);
    virtual void CopyFrom (const Track& src, bool full);
    virtual void SwapWith (Track& other, bool full);
    virtual void ResetState (bool full);
    virtual void SerializeToData (VFoundation::VXMLFile& file);
    virtual void SerializeFromData (VFoundation::VXMLFile& file);

    Step* GetStep (int i) { return &m_steps[static_cast<size_t> (i)]; }
    const Step* GetStep (int i) const { return &m_steps[static_cast<size_t> (i)]; }
    unsigned int AllocatedSteps() const { return static_cast<unsigned int> (m_steps.size()); }
    unsigned int GetNumberOfSteps() const { return m_numberOfSteps; }
    void SetNumberOfSteps (unsigned int n);
    unsigned int GetTrackLength() const { return m_trackLength; }
    void SetTrackLength (unsigned int n) { m_trackLength = n; }
    float GetDepth (int lane) const { return m_depths[lane]; }
    void SetDepth (int lane, float depth) { m_depths[lane] = depth; }

    void AllocateSteps (unsigned int n);
    void TurnOffAllSteps();
    bool IsEmpty (bool checkLanes) const;

    static const char* DepthKey (int lane);

private:
    std::uint32_t m_numberOfSteps = 0;
    std::uint32_t m_trackLength = 0;
    std::vector<Step> m_steps;
    float m_depths[Step::kLaneCount];
};

/** A pattern: 64 track slots and the pattern-wide settings. */
class StepPattern : public VFoundation::VObject
{
    V_DECLARE_CLASS (StepPattern)

    static constexpr int kTrackCount = 64;
    /** The largest step count a file may ask for; larger counts are clamped
        when read (a file must not make the reader allocate without bound). */
    static constexpr unsigned int kMaxPatternSteps = 256;

    enum SyncMode
    {
        Sync = 0,
        Trigger,
        Gate,
        Shot,
        kSyncModeCount
    };
    enum Resolution
    {
        One = 0,
        OneTriplet,
        Two,
        TwoTriplet,
        Fourth,
        FourthTriplet,
        Eighth,
        EighthTriplet,
        Sixteenth,
        SixteenthTriplet,
        ThirtyTwoth,
        ThirtyTwothTriplet,
        SixtyFourth,
        SixtyFourthTriplet,
        kResolutionCount
    };

    StepPattern();
    StepPattern (const StepPattern& other);

    VFoundation::VObject* Copy() const override { return new StepPattern (*this); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    virtual void CopyFrom (const StepPattern& src, bool full);
    virtual void CopyStateFrom (const StepPattern& src);
    virtual void SwapWith (StepPattern& other, bool full);
    virtual void ResetState (bool full);

    Track* GetTrackPtr (unsigned int i) const { return m_tracks[i].get(); }
    void SetTrack (unsigned int i, Track* track) { m_tracks[i] = track; }
    float GetPatternResolutionFloatingPoint() const;
    void Initialize();

    int GetSyncMode() const { return m_syncMode; }
    void SetSyncMode (int mode) { m_syncMode = mode; }
    int GetResolution() const { return m_resolution; }
    void SetResolution (int r) { m_resolution = r; }
    unsigned int GetPatternSteps() const { return m_patternSteps; }
    void SetPatternSteps (unsigned int n) { m_patternSteps = n; }
    bool GetMonoModeActive() const { return m_monoModeActive; }
    void SetMonoModeActive (bool on) { m_monoModeActive = on; }
    const VFoundation::VString& GetName() const { return m_name; }
    void SetName (const char* name) { m_name = name; }
    int GetPatternNumber() const { return m_patternNumber; }
    void SetPatternNumber (int n) { m_patternNumber = n; }

    static const std::map<int, std::string>& SyncModeMap();
    static const std::map<int, std::string>& ResolutionMap();
    /** First enumerator whose current name is exactly the text, else 4. */
    static int StringToSyncMode (const char* text);
    /** First enumerator whose current name is exactly the text, else 14. */
    static int StringToResolution (const char* text);

private:
    void setDefaultName();

    VFoundation::VObjectRef<Track> m_tracks[kTrackCount];
    std::int32_t m_patternNumber = 0;
    VFoundation::VString m_name;
    std::int32_t m_syncMode = Sync;
    std::int32_t m_resolution = Sixteenth;
    std::uint32_t m_patternSteps = 16;
    bool m_monoModeActive = false;
};

/** Registers Step, Track and StepPattern (in that order) with the class
    registry; answers how many have no record. */
int RegisterStepPatternClasses();
} // namespace VDSP
