#include "kavi_core_framework/mpe/MPEConfigurationState.h"
#include "tests/support/FixedMPEConfigurationState.h"

#include <gtest/gtest.h>

using kavi::MPEConfiguration;

TEST (MPEConfiguration, ActiveZoneFollowsTheZoneType)
{
    MPEConfiguration config;
    config.mpeNumNoteChannels = 7;
    config.mpePerNotePitchBendRange = 24;
    config.mpeMasterPitchBendRange = 3;

    config.zoneType = MPEConfiguration::ZoneType::upper;
    const auto upper = config.getActiveZone();
    EXPECT_TRUE (upper.isUpperZone());
    EXPECT_EQ (upper.numMemberChannels, 7);
    EXPECT_EQ (upper.perNotePitchbendRange, 24);
    EXPECT_EQ (upper.masterPitchbendRange, 3);

    config.zoneType = MPEConfiguration::ZoneType::lower;
    EXPECT_TRUE (config.getActiveZone().isLowerZone());

    EXPECT_EQ (MPEConfiguration::zoneTypeAsString (MPEConfiguration::ZoneType::lower), "Lower");
    EXPECT_EQ (MPEConfiguration::zoneTypeAsString (MPEConfiguration::ZoneType::upper), "Upper");
    EXPECT_EQ (MPEConfiguration::zoneTypeAsString (static_cast<MPEConfiguration::ZoneType> (2)), "");
}

TEST (MPEConfiguration, ListenersGetTheirOwnCopyOfTheRecord)
{
    kavi::test::FixedMPEConfigurationState state;

    std::vector<int> seen;
    state.configurationChanged.connect ([&] (MPEConfiguration c) { seen.push_back (c.legacyChannelRange.getStart()); c.legacyChannelRange = { 9, 10 }; });
    state.configurationChanged.connect ([&] (MPEConfiguration c) { seen.push_back (c.legacyChannelRange.getStart()); });

    state.config.legacyChannelRange = { 5, 6 };
    state.configurationChanged (state.getCurrentConfig());
    EXPECT_EQ (seen, (std::vector<int> { 5, 5 }));
}
