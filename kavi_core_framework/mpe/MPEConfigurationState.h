#pragma once

// An instance's MPE settings: either MPE within one zone, or plain MIDI over a
// range of channels with one pitch-bend range (legacy mode).

#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi
{
/** The settings as a plain value record. */
struct MPEConfiguration
{
    enum class ZoneType : std::int32_t
    {
        lower = 0,
        upper = 1
    };

    /** "Lower", "Upper", or empty for any other value. */
    static juce::String zoneTypeAsString (ZoneType type)
    {
        switch (type)
        {
            case ZoneType::lower: return "Lower";
            case ZoneType::upper: return "Upper";
        }
        return {};
    }

    /** The zone named by zoneType, set up with this record's channel count and
        pitch-bend ranges. Does not look at mpeEnabled. */
    juce::MPEZoneLayout::Zone getActiveZone() const
    {
        juce::MPEZoneLayout layout;
        if (zoneType == ZoneType::lower)
        {
            layout.setLowerZone (mpeNumNoteChannels, mpePerNotePitchBendRange, mpeMasterPitchBendRange);
            return layout.getLowerZone();
        }

        layout.setUpperZone (mpeNumNoteChannels, mpePerNotePitchBendRange, mpeMasterPitchBendRange);
        return layout.getUpperZone();
    }

    bool mpeEnabled = true;
    ZoneType zoneType = ZoneType::lower;
    int mpeNumNoteChannels = 15;
    int mpePerNotePitchBendRange = 48;
    int mpeMasterPitchBendRange = 2;
    /** First channel (1 ... 16) to one past the last channel. */
    juce::Range<int> legacyChannelRange { 1, 17 };
    int legacyPitchBendRange = 2;
};

/** The interface through which views, controllers and MIDI hooks read,
    change and hear about an instance's MPE settings. Message thread only.
    After a change, configurationChanged fires later (never from within the
    setter) with the whole current record; changes in a row may arrive as one. */
class MPEConfigurationState
{
public:
    enum class PitchBendRangeType : std::int32_t
    {
        legacy = 0,
        mpePerNote = 1,
        mpeMaster = 2
    };

    virtual ~MPEConfigurationState() = default;

    virtual MPEConfiguration getCurrentConfig() const = 0;
    virtual void setMPEEnabled (bool enabled) = 0;
    virtual void setMPEZoneType (MPEConfiguration::ZoneType type) = 0;
    virtual void setLegacyFirstAndLastChannel (int first, int last) = 0;
    virtual void setLegacyFirstChannel (int first) = 0;
    virtual void setLegacyLastChannel (int last) = 0;
    virtual void setMPENumChannels (int numChannels) = 0;
    virtual void setPitchBendRange (PitchBendRangeType type, int semitones) = 0;
    virtual void resetToDefault() = 0;

    PolicyMulticallback<detail::NoLockingPolicy, MPEConfiguration> configurationChanged;
};
} // namespace kavi
